'use strict';
// clang-tidy (.clang-tidy) over every product source (utils/ and modules/)
// in the compile databases of two configurations: the Linux clang build
// (linux-clang-v3: the support library and the Apple sources on GNUstep) and
// the Microsoft-mode compile (windows-ms-compile: ostrel and the support
// library as MSVC sees them). Prints each finding and exits 1 if there is one.
//   node scripts/tidy.js            (npm run tidy)
// The configurations go to build/tidy-<preset>; nothing is built.
const os = require('os');
const path = require('path');
const fs = require('fs');
const { execFileSync, spawn } = require('child_process');

const ROOT = path.join(__dirname, '..');
const PRESETS = ['linux-clang-v3', 'windows-ms-compile'];
const PRODUCT = /^(utils|modules)\//;
const MAJOR = 14; // the clang the presets compile with

function tool() {
  for (const name of [`clang-tidy-${MAJOR}`, 'clang-tidy']) {
    try {
      if (execFileSync(name, ['--version'], { encoding: 'utf8' }).includes(`version ${MAJOR}.`)) return name;
    } catch {
      // not this name
    }
  }
  throw new Error(`tidy: clang-tidy ${MAJOR} is missing (bash scripts/setup.sh installs it)`);
}

// [{ preset, dir, files }] with the product sources of each database.
function databases() {
  return PRESETS.map((preset) => {
    const dir = path.join(ROOT, 'build', `tidy-${preset}`);
    execFileSync('cmake', ['--preset', preset, '-B', dir, '-DCMAKE_EXPORT_COMPILE_COMMANDS=ON'], { cwd: ROOT, stdio: 'pipe' });
    const entries = JSON.parse(fs.readFileSync(path.join(dir, 'compile_commands.json'), 'utf8'));
    const files = [...new Set(entries.map((e) => path.relative(ROOT, path.resolve(e.directory, e.file)).split(path.sep).join('/')))];
    return { preset, dir, files: files.filter((f) => PRODUCT.test(f)).sort() };
  });
}

// Runs `jobs` at most `limit` at a time; answers their results in order.
async function pool(jobs, limit) {
  const results = new Array(jobs.length);
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) {
      const i = next++;
      results[i] = await jobs[i]();
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, jobs.length) }, worker));
  return results;
}

const run = (file, args) =>
  new Promise((resolve) => {
    const child = spawn(file, args, { cwd: ROOT });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', () => {}); // its summary ("N warnings generated") only
    child.on('close', (status) => resolve({ status, out }));
  });

// The findings in one clang-tidy output that lie in our own files, as
// "file:line:col: warning: text [check]" relative to the repository.
function findings(out) {
  const found = [];
  for (const m of out.matchAll(/^(\/[^\n:]+):(\d+):(\d+): (warning|error): ([^\n]*)$/gm)) {
    const file = path.relative(ROOT, m[1]).split(path.sep).join('/');
    if (!PRODUCT.test(file)) continue;
    found.push(`${file}:${m[2]}:${m[3]}: ${m[4]}: ${m[5]}`);
  }
  return found;
}

async function main() {
  const clangTidy = tool();
  const dbs = databases();
  const jobs = dbs.flatMap(({ preset, dir, files }) =>
    files.map((file) => async () => {
      const r = await run(clangTidy, ['-p', dir, '--quiet', file]);
      const found = findings(r.out);
      if (r.status !== 0 && !found.length) found.push(`${file}: clang-tidy exited ${r.status} (${preset})\n${r.out}`);
      return found.map((f) => `${f} (${preset})`);
    }),
  );
  const all = [...new Set((await pool(jobs, Math.max(1, os.cpus().length - 1))).flat())];
  for (const { preset, files } of dbs) process.stdout.write(`tidy: ${preset}: ${files.length} product sources\n`);
  for (const line of all) process.stdout.write(`${line}\n`);
  process.stdout.write(all.length ? `tidy: ${all.length} finding(s)\n` : 'tidy: no findings\n');
  return all.length ? 1 : 0;
}

main().then(
  (code) => (process.exitCode = code),
  (error) => {
    process.stderr.write(`${error.stack || error}\n`);
    process.exitCode = 2;
  },
);
