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
//
// The user's settings must outlive any end of the run:
// - The real domains are saved once per child, complete, in one fixed place
//   (BACKUP, in the user's own Library, which outlives a reboot and the
//   temporary directory), before anything is imported; the saved copy goes
//   only after the domains were put back from it.
// - A run that finds a saved copy there (its process ended before putting it
//   back: SIGKILL, a crash, a power cut) puts the domains back from it first,
//   before it saves anything of its own: saving then would keep the fixture
//   as the user's settings.
// - SIGINT and SIGTERM put the domains back before the process ends.
// - From macOS 13 on the system reads neither suite (Focus keeps its state in
//   its database): nothing is imported there, and the cases that need a suite
//   are left out (leftOutOnThisMac).
// - Every touch of a real domain is announced on standard error, which the
//   test runner shows in its output.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const SUITES = ['com.apple.notificationcenterui', 'com.apple.ncprefs'];
const UID = process.getuid ? process.getuid() : 0;
const LOCK = path.join(os.tmpdir(), `quietude-system-prefs-${UID}.lock`);
const BACKUP = path.join(os.homedir(), 'Library', 'Application Support', 'quietude-tests', 'real-preferences');
const MANIFEST = 'suites.json'; // { suites: { suite: file name, or null when the domain did not exist }, pid }

// The first major version whose system reads neither suite.
const UNREAD_FROM_MAJOR = 13;

const sleep = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
const say = (line) => fs.writeSync(2, `quietude: ${line}\n`);

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
};

let machine;
const machineVersion = () => {
  if (machine === undefined) {
    machine = process.platform === 'darwin' ? spawnSync('sw_vers', ['-productVersion'], { encoding: 'utf8' }).stdout.trim() : null;
  }
  return machine;
};
const major = (version) => Number(String(version).split('.')[0]);

// Whether the system of `version` reads the suites at all.
const systemReadsSuites = (version = machineVersion()) => major(version) < UNREAD_FROM_MAJOR;

// Why a home's preference suites cannot be arranged on this Mac, or null.
function leftOutOnThisMac(prefs, version = machineVersion()) {
  if (!prefs || Object.keys(prefs).length === 0 || systemReadsSuites(version)) return null;
  return `macOS ${version} reads neither preference suite, so the user's real domains are left alone`;
}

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

// The `defaults` tool on the real domains: never the fixture home's.
function tool(command, env) {
  const toolEnv = { ...env };
  delete toolEnv.CFFIXED_USER_HOME;
  const defaults = (...args) => spawnSync(command[0], [...command.slice(1), ...args], { env: toolEnv, encoding: 'utf8', maxBuffer: 64 << 20 });
  const must = (what, ...args) => {
    const r = defaults(...args);
    if (r.error || r.status !== 0) throw new Error(`${what}: defaults ${args.join(' ')}: ${r.error ? r.error.message : r.stderr.trim()}`);
  };
  return { defaults, must };
}

// Puts the domains back from the saved copy in `dir`, then removes it; the
// copy stays while anything of it is not back. Nothing when there is none.
function putBack(dir, { defaults, must }) {
  let manifest;
  try {
    manifest = JSON.parse(fs.readFileSync(path.join(dir, MANIFEST), 'utf8'));
  } catch (error) {
    if (error.code === 'ENOENT') return null;
    throw new Error(`the saved real preferences in ${dir} are unreadable (${error.message}): put them back by hand, then remove it`);
  }
  for (const [suite, file] of Object.entries(manifest.suites)) {
    if (file) must(`restoring the real ${suite} from ${dir}`, 'import', suite, path.join(dir, file));
    else defaults('delete', suite); // fails only when the domain is absent already
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return manifest;
}

// Saves the domains of `suites` in `dir`, whole or not at all: the copy is
// made beside it and renamed into place with its manifest.
function save(dir, suites, { defaults, must }) {
  const partial = `${dir}.partial-${process.pid}`;
  fs.rmSync(partial, { recursive: true, force: true });
  fs.mkdirSync(partial, { recursive: true });
  const manifest = { suites: {}, pid: process.pid };
  for (const suite of suites) {
    manifest.suites[suite] = null;
    if (defaults('read', suite).status !== 0) continue;
    must(`saving the real ${suite}`, 'export', suite, path.join(partial, `${suite}.plist`));
    manifest.suites[suite] = `${suite}.plist`;
  }
  fs.writeFileSync(path.join(partial, MANIFEST), JSON.stringify(manifest));
  fs.renameSync(partial, dir);
}

// The arrangement in progress in this process, put back by a signal or an
// exit that comes while it holds the domains.
let holding = null;
function onSignal(signal) {
  if (holding) holding();
  // Then end as the signal would have: the default action, once this
  // process's own handlers are gone.
  process.removeListener('SIGINT', onSignal);
  process.removeListener('SIGTERM', onSignal);
  process.kill(process.pid, signal);
}
let watching = false;
function watch() {
  if (watching) return;
  watching = true;
  // Kept for the life of the process: a signal that arrives while a child
  // runs is handled only once the child is done, after this arrangement let
  // go; without a listener then, it would be lost.
  process.prependListener('SIGINT', onSignal);
  process.prependListener('SIGTERM', onSignal);
  process.on('exit', () => holding && holding());
}

const announced = new Set();

// withSystemPrefs(home, reads, fn, { tool, env, lockDir, backupDir, version }) -> what fn returns
//   home:    the fixture home (Library/Preferences/<suite>.plist)
//   reads:   the suites the machine's reader reads
//   tool:    the command and its leading arguments ([ 'defaults' ])
//   version: the running macOS (the machine's own)
function withSystemPrefs(home, reads, fn, options = {}) {
  const { tool: command = ['defaults'], env = process.env, lockDir = LOCK, backupDir = BACKUP, version = machineVersion() } = options;
  const fileOf = (suite) => path.join(home, 'Library', 'Preferences', `${suite}.plist`);
  const touched = SUITES.filter((suite) => reads.includes(suite) || fs.existsSync(fileOf(suite)));
  if (touched.length === 0) return fn();
  if (!systemReadsSuites(version)) {
    throw new Error(
      `${touched.join(', ')}: macOS ${version} reads neither preference suite; the user's real domains are left alone (the case holds before macOS ${UNREAD_FROM_MAJOR} only)`,
    );
  }
  const real = tool(command, env);
  const fresh = touched.filter((suite) => !announced.has(suite));
  if (fresh.length) {
    fresh.forEach((suite) => announced.add(suite));
    say(
      `macOS ${version}: writing fixture preferences into this user's real domains ${fresh.join(', ')}, one case at a time; ` +
        `the real ones are saved in ${backupDir} first and put back after each case (also on SIGINT and SIGTERM; after a kill, by the next run first)`,
    );
  }
  watch();
  const release = lock(lockDir);
  try {
    const left = putBack(backupDir, real);
    if (left) say(`put back the real ${Object.keys(left.suites).join(', ')} from ${backupDir}, left by process ${left.pid}, which ended before it could`);
    // Copies left half made by ended processes (they had imported nothing).
    const parent = path.dirname(backupDir);
    const partials = fs.existsSync(parent) ? fs.readdirSync(parent).filter((f) => f.startsWith(`${path.basename(backupDir)}.partial-`)) : [];
    partials.forEach((f) => fs.rmSync(path.join(parent, f), { recursive: true, force: true }));
    save(backupDir, touched, real);
    holding = () => {
      holding = null;
      try {
        putBack(backupDir, real);
      } finally {
        release();
      }
    };
    for (const suite of touched) {
      if (fs.existsSync(fileOf(suite))) {
        real.must(`the home's ${suite} cannot be stored where this Mac reads preferences; the case holds off macOS only`, 'import', suite, fileOf(suite));
      } else {
        real.defaults('delete', suite); // fails only when the domain is absent already
      }
    }
    return fn();
  } finally {
    if (holding) holding();
    else release();
    // A signal that came while the child ran waits in the event loop, which
    // a process with nothing else to do would leave unread at its exit (the
    // signal lost): one more turn of the loop reads it.
    setImmediate(() => {});
  }
}

module.exports = { withSystemPrefs, leftOutOnThisMac, systemReadsSuites, SUITES, BACKUP };
