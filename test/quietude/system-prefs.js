'use strict';
// On a Mac, NSUserDefaults reads through cfprefsd, which serves the user's
// own domains whatever HOME or CFFIXED_USER_HOME say: a fixture home's
// preference suites would go unread, and a case would pass or fail on the
// runner's real settings. So on a Mac a child runs with the real domains set
// from its home, through `defaults`: each suite the home holds is imported,
// each suite the machine's reader reads that the home lacks is deleted, and
// every domain touched is put back afterwards (exported before, imported
// again, or deleted when it did not exist). The domains are the user's, shared
// by every suite process of the run: a lock keeps one child at a time on them.
// Off macOS the stand-in reads the home's files, and nothing here runs.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const SUITES = ['com.apple.notificationcenterui', 'com.apple.ncprefs'];
const LOCK = path.join(os.tmpdir(), `quietude-system-prefs-${process.getuid ? process.getuid() : 0}.lock`);

const sleep = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
};

// Takes the lock directory (mkdir is atomic); one left by a process that has
// ended is taken over. Returns its release.
function lock(dir, timeoutMs = 300000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      fs.mkdirSync(dir);
      fs.writeFileSync(path.join(dir, 'pid'), String(process.pid));
      return () => fs.rmSync(dir, { recursive: true, force: true });
    } catch (error) {
      if (error.code !== 'EEXIST') throw error;
    }
    let owner = 0; // until the owner has written its pid, or after it let go
    try {
      owner = Number(fs.readFileSync(path.join(dir, 'pid'), 'utf8'));
    } catch (error) {
      if (error.code !== 'ENOENT') throw error;
    }
    if (owner && !alive(owner)) fs.rmSync(dir, { recursive: true, force: true });
    else if (Date.now() > until) throw new Error(`${dir} is held by process ${owner || '(starting)'}`);
    else sleep(25);
  }
}

// withSystemPrefs(home, reads, fn, { tool, env, lockDir }) -> what fn returns
//   home:  the fixture home (Library/Preferences/<suite>.plist)
//   reads: the suites the machine's reader reads
//   tool:  the command and its leading arguments ([ 'defaults' ])
function withSystemPrefs(home, reads, fn, { tool = ['defaults'], env = process.env, lockDir = LOCK } = {}) {
  const fileOf = (suite) => path.join(home, 'Library', 'Preferences', `${suite}.plist`);
  const touched = SUITES.filter((suite) => reads.includes(suite) || fs.existsSync(fileOf(suite)));
  if (touched.length === 0) return fn();
  // The real domains: never the fixture home's.
  const toolEnv = { ...env };
  delete toolEnv.CFFIXED_USER_HOME;
  const defaults = (...args) => spawnSync(tool[0], [...tool.slice(1), ...args], { env: toolEnv, encoding: 'utf8', maxBuffer: 64 << 20 });
  const must = (what, ...args) => {
    const r = defaults(...args);
    if (r.error || r.status !== 0) throw new Error(`${what}: defaults ${args.join(' ')}: ${r.error ? r.error.message : r.stderr.trim()}`);
  };

  const release = lock(lockDir);
  const backups = new Map(); // suite -> exported file, or null when the domain did not exist
  const saved = fs.mkdtempSync(path.join(os.tmpdir(), 'quietude-prefs-saved-'));
  try {
    for (const suite of touched) {
      backups.set(suite, null);
      if (defaults('read', suite).status !== 0) continue;
      const file = path.join(saved, `${suite}.plist`);
      must(`saving the real ${suite}`, 'export', suite, file);
      backups.set(suite, file);
    }
    for (const suite of touched) {
      if (fs.existsSync(fileOf(suite))) {
        must(`the home's ${suite} cannot be stored where this Mac reads preferences; the case holds off macOS only`, 'import', suite, fileOf(suite));
      } else {
        defaults('delete', suite); // fails only when the domain is absent already
      }
    }
    return fn();
  } finally {
    try {
      for (const [suite, file] of backups) {
        if (file) must(`restoring the real ${suite} from ${file}`, 'import', suite, file);
        else defaults('delete', suite);
      }
      fs.rmSync(saved, { recursive: true, force: true });
    } finally {
      release();
    }
  }
}

module.exports = { withSystemPrefs, SUITES };
