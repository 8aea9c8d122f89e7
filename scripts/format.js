'use strict';
// One formatting for the tree: clang-format (.clang-format) for the C, C++
// and Objective-C(++) sources, Prettier (.prettierrc.json, pinned in the lock
// file) for the JavaScript and TypeScript.
//   node scripts/format.js              rewrite every tracked source (npm run format)
//   node scripts/format.js --check      rewrite nothing; name each file that is
//                                       not formatted and exit 1
//   node scripts/format.js [--check] FILE...   only those files
// clang-format's output differs between major versions: the tree is kept
// in the form of Debian 12's clang-format 14, the one set-up installs.
const fs = require('fs');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');

const ROOT = path.join(__dirname, '..');
const NATIVE = /\.(c|cc|cpp|h|hpp|m|mm)$/;
const SCRIPT = /\.(js|cjs|mjs|ts|cts|mts)$/;
const CLANG_FORMAT_MAJOR = 14;

function tracked() {
  return execFileSync('git', ['ls-files', '-z'], { cwd: ROOT, encoding: 'utf8' }).split('\0').filter(Boolean);
}

function clangFormat() {
  for (const name of [`clang-format-${CLANG_FORMAT_MAJOR}`, 'clang-format']) {
    const r = spawnSync(name, ['--version'], { encoding: 'utf8' });
    if (r.status === 0) {
      const major = Number((r.stdout.match(/version (\d+)/) || [])[1]);
      if (major === CLANG_FORMAT_MAJOR) return name;
    }
  }
  throw new Error(`format: clang-format ${CLANG_FORMAT_MAJOR} is missing (bash scripts/setup.sh installs it)`);
}

// The files of `files` whose formatted form differs from what is on disk;
// with `write`, rewrites them instead.
function unformattedNative(files, write) {
  if (!files.length) return [];
  const tool = clangFormat();
  const unformatted = [];
  for (const file of files) {
    const formatted = execFileSync(tool, ['--style=file', file], { cwd: ROOT, maxBuffer: 64 << 20 });
    if (Buffer.compare(formatted, fs.readFileSync(path.resolve(ROOT, file))) === 0) continue;
    unformatted.push(file);
    if (write) fs.writeFileSync(path.resolve(ROOT, file), formatted);
  }
  return unformatted;
}

function unformattedScripts(files, write) {
  if (!files.length) return [];
  const prettier = require.resolve('prettier/bin/prettier.cjs', { paths: [ROOT] });
  // --list-different names what --write would change.
  const r = spawnSync(process.execPath, [prettier, '--list-different', ...(write ? ['--write'] : []), '--', ...files], {
    cwd: ROOT,
    encoding: 'utf8',
    maxBuffer: 64 << 20,
  });
  if (r.status !== 0 && r.status !== 1) throw new Error(`format: prettier failed:\n${r.stderr}`);
  return r.stdout.split('\n').filter(Boolean);
}

function main(argv) {
  const check = argv.includes('--check');
  const named = argv.filter((a) => a !== '--check');
  const files = named.length ? named : tracked();
  const native = files.filter((f) => NATIVE.test(f));
  const scripts = files.filter((f) => SCRIPT.test(f));
  const unformatted = [...unformattedNative(native, !check), ...unformattedScripts(scripts, !check)];
  if (check && unformatted.length) {
    process.stderr.write(`format: ${unformatted.length} file(s) not formatted (npm run format rewrites them):\n`);
    for (const file of unformatted) process.stderr.write(`  ${file}\n`);
    return 1;
  }
  if (!check) for (const file of unformatted) process.stdout.write(`formatted ${file}\n`);
  return 0;
}

process.exitCode = main(process.argv.slice(2));
