'use strict';
// Cost of `require('@desktop-addons/<name>')` in a fresh host, for every
// package, against a minimal loader: the same package (the same
// package.json, so the same resolution through its "exports" map) whose
// index.js only reads its package.json and process.dlopen()s the same
// binary. Beside them, for scale, the minimal loader in a package with no
// "exports" map (Node loads its ES-module resolver for the first package
// that has one: about 2 ms that any such package costs a host once). All
// are installed side by side in a scratch application (the package as
// packing stages it: index.js with the loader joined in, the record of what
// it shipped, the stripped binary); each sample is one fresh node process
// timing only its require (resolution, the loader, the check, dlopen and the
// addon's start-up), the sides interleaved round by round. Also the same
// inside a fresh worker thread of a host that already loaded the addon on
// its main thread.
//
// The packages: pomerine, and the Linux stand-ins of quietude and screenshot
// (in the slot of their macOS builds, which this machine cannot make), in
// Linux node; ostrel's Windows build in the Windows node.exe under Wine.
//
// Then the loader's check itself, against the sound alternatives, on each
// of those binaries: its fingerprint, zlib.crc32 and crypto's SHA-256, each
// timed in a fresh process (and a fresh worker) from loading what it needs
// to its answer, the file's read included; in Linux node, and for ostrel in
// the Windows node.exe under Wine (where the loader takes zlib.crc32).
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { interleave, ratios, ratioText, samplesText } = require('./stats');
const { record } = require('../packages/loader');
const { shippedIndex } = require('../scripts/pack-targets');

const ROOT = path.resolve(__dirname, '..');
const ROUNDS = 40;
const WINE_ROUNDS = 12;
const CHECK_ROUNDS = 15;

// [package, its build, the target slot it is installed in, the host, how to strip it]
const PACKAGES = [
  ['pomerine', 'linux-v3', 'linux-x64-glibc', 'linux', 'strip'],
  ['quietude', 'linux-v3', 'linux-x64-glibc', 'linux', 'strip'],
  ['screenshot', 'linux-v3', 'linux-x64-glibc', 'linux', 'strip'],
  ['ostrel', 'windows-x64', 'win32-x64', 'wine', 'x86_64-w64-mingw32-strip'],
];

const MINIMAL = (TARGET) => `'use strict';
const fs = require('fs');
const path = require('path');
const { binary } = JSON.parse(fs.readFileSync(path.join(__dirname, 'package.json'), 'utf8')).desktopAddon;
process.dlopen(module, path.join(__dirname, 'prebuilds', '${TARGET}', binary + '.node'));
`;

// Prints the milliseconds one require of argv[2] takes, on the main thread
// or (argv[3] "worker") in a worker started after the main thread loaded it.
const PROBE = `'use strict';
const { Worker, isMainThread, parentPort, workerData } = require('worker_threads');
const timed = (name) => { const start = process.hrtime.bigint(); require(name); return Number(process.hrtime.bigint() - start) / 1e6; };
if (!isMainThread) {
  parentPort.postMessage(timed(workerData));
} else if (process.argv[3] === 'worker') {
  require(process.argv[2]);
  new Worker(__filename, { workerData: process.argv[2] }).once('message', (ms) => console.log(ms));
} else {
  console.log(timed(process.argv[2]));
}
`;

// Prints the milliseconds one check of argv[3] by way argv[2] takes, from
// loading what it needs to its answer, on the main thread or (argv[4]
// "worker") in a fresh worker.
// (The loader's own code is part of the package's index.js, compiled with
// it: it is loaded before the clock starts, its fingerprint compiled on first
// use inside it. The other ways load their module inside it. Each reads the
// file as it would: the fingerprint straight into the room it takes, the
// others with readFileSync; the same system calls. The loader lies beside
// this script.)
const CHECK = `'use strict';
const { Worker, isMainThread, parentPort, workerData } = require('worker_threads');
const { readFingerprint } = require('./loader.js');
const fs = require('fs');
const read = (file, take) => take(fs.readFileSync(file));
const ways = {
  'the fingerprint': (file) => {
    const fd = fs.openSync(file, 'r');
    try {
      return readFingerprint(fd, fs.fstatSync(fd).size);
    } finally {
      fs.closeSync(fd);
    }
  },
  'zlib.crc32': (file) => read(file, require('zlib').crc32),
  'SHA-256': (file) => read(file, (b) => require('crypto').createHash('sha256').update(b).digest('hex')),
};
const timed = ([way, file]) => {
  const start = process.hrtime.bigint();
  ways[way](file);
  return Number(process.hrtime.bigint() - start) / 1e6;
};
if (!isMainThread) parentPort.postMessage(timed(workerData));
else if (process.argv[4] === 'worker') new Worker(__filename, { workerData: process.argv.slice(2, 4) }).once('message', (ms) => console.log(ms));
else console.log(timed(process.argv.slice(2, 4)));
`;
const WAYS = ['the fingerprint', 'zlib.crc32', 'SHA-256'];

// A scratch application holding the package as packing stages it and the
// two minimal loaders, for one package.
function stage(dir, [name, buildDir, target, , strip]) {
  const app = path.join(dir, name);
  const modules = path.join(app, 'node_modules');
  const pkg = path.join(modules, '@desktop-addons', name);
  fs.mkdirSync(path.join(pkg, 'prebuilds', target), { recursive: true });
  const prebuild = path.join(pkg, 'prebuilds', target, `${name}.node`);
  execFileSync(strip, ['--strip-all', '-o', prebuild, path.join(ROOT, 'build', buildDir, `${name}.node`)]);
  fs.copyFileSync(path.join(ROOT, 'packages', name, 'constants.js'), path.join(pkg, 'constants.js'));
  const manifest = JSON.parse(fs.readFileSync(path.join(ROOT, 'packages', name, 'package.json'), 'utf8'));
  const bytes = fs.readFileSync(prebuild);
  // (A stand-in takes the slot of the build it stands in for.)
  manifest.desktopAddon.builds = { ...manifest.desktopAddon.builds, [target]: `build/${buildDir}` };
  manifest.desktopAddon.shipped = { [target]: record(bytes) };
  fs.writeFileSync(path.join(pkg, 'package.json'), JSON.stringify(manifest, null, 2));
  fs.writeFileSync(path.join(pkg, 'index.js'), shippedIndex(name, manifest.desktopAddon));
  for (const [minimal, exportsMap] of [
    ['minimal-loader', true],
    ['minimal-no-exports', false],
  ]) {
    // In the package's scope: resolving a scoped name walks one folder more.
    const copy = path.join(modules, '@desktop-addons', minimal);
    fs.cpSync(pkg, copy, { recursive: true });
    fs.writeFileSync(path.join(copy, 'index.js'), MINIMAL(target));
    const own = { ...manifest, name: `@desktop-addons/${minimal}` };
    if (!exportsMap) delete own.exports;
    fs.writeFileSync(path.join(copy, 'package.json'), JSON.stringify(own, null, 2));
  }
  fs.writeFileSync(path.join(app, 'package.json'), '{"name":"host-app","private":true}');
  fs.writeFileSync(path.join(app, 'probe.js'), PROBE);
  return { app, prebuild, size: bytes.length };
}

// The number a probe printed, or a clear failure.
function printed(out, what) {
  const ms = Number(String(out).trim());
  if (!Number.isFinite(ms)) throw new Error(`${what} printed no time: ${String(out).slice(0, 400)}`);
  return ms;
}

// The sampler of a host: (script, args, cwd) => milliseconds.
function linuxSampler() {
  return (script, args, cwd) =>
    printed(
      execFileSync(process.execPath, [script, ...args], { cwd, encoding: 'utf8', env: { ...process.env, DESKTOP_ADDON_BUILDS: '' } }),
      `${path.basename(script)} ${args.join(' ')}`,
    );
}
function wineSampler(wine) {
  return (script, args, cwd) => {
    const r = wine.runProgram(wine.NODE_EXE, [wine.toHostPath(script), ...args], { cwd, env: { DESKTOP_ADDON_BUILDS: '' } });
    if (r.status !== 0) throw new Error(`node.exe ${path.basename(script)} ${args.join(' ')} failed (${r.status}): ${r.stderr.slice(-400)}`);
    return printed(r.stdout, `node.exe ${path.basename(script)}`);
  };
}

const WHERE = [
  ['main', 'main thread'],
  ['worker', 'fresh worker'],
];
// One line of a table: the first three cells (name, size, thread), then the
// figures, each in a column of its own.
const row = ([name, size, where, ...figures]) =>
  `  ${name.padEnd(14)}${size.padStart(9)}  ${where.padEnd(13)}${figures
    .map((c) => c.padEnd(26))
    .join('')
    .trimEnd()}`;

// The require rows of one staged package.
function requireRows(name, label, { app, size }, sample, rounds) {
  const sides = { package: `@desktop-addons/${name}`, minimal: '@desktop-addons/minimal-loader', bare: '@desktop-addons/minimal-no-exports' };
  const rows = [];
  for (const [where] of WHERE) {
    const s = interleave(Object.keys(sides), rounds, (side) => sample(path.join(app, 'probe.js'), [sides[side], where], app));
    rows.push(
      row([
        label,
        `${size} B`,
        where === 'main' ? 'main thread' : 'fresh worker',
        samplesText(s.package, 'ms', 2),
        samplesText(s.minimal, 'ms', 2),
        ratioText(ratios(s.package, s.minimal)),
        samplesText(s.bare, 'ms', 2),
      ]),
    );
  }
  return rows;
}

// The check script in `dir`, with the loader beside it.
function writeCheck(dir) {
  fs.writeFileSync(path.join(dir, 'check.js'), CHECK);
  fs.copyFileSync(path.join(ROOT, 'packages', 'loader.js'), path.join(dir, 'loader.js'));
}

// The check rows of one binary (`file`, as the host names it), by `sample`,
// with the check script in `dir` (writeCheck).
function checkRows(label, { prebuild, size }, dir, sample, file = prebuild, rounds = CHECK_ROUNDS) {
  const script = path.join(dir, 'check.js');
  const rows = [];
  for (const [where, thread] of WHERE) {
    const s = interleave(WAYS, rounds, (way) => sample(script, [way, file, where], dir));
    // The cheaper alternative of each round is the baseline of that round.
    const cheapest = s['zlib.crc32'].map((crc, i) => Math.min(crc, s['SHA-256'][i]));
    rows.push(row([label, `${size} B`, thread, ...WAYS.map((w) => samplesText(s[w], 'ms', 2)), ratioText(ratios(s['the fingerprint'], cheapest))]));
  }
  return rows;
}

async function run() {
  if (process.platform !== 'linux' || process.arch !== 'x64') {
    console.log('skipped: needs linux-x64');
    return;
  }
  const missing = PACKAGES.filter(([name, buildDir]) => !fs.existsSync(path.join(ROOT, 'build', buildDir, `${name}.node`)));
  if (missing.length) {
    console.log(`skipped: ${missing.map(([name, buildDir]) => `build/${buildDir}/${name}.node`).join(', ')} not built (npm run build)`);
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-require-'));
  try {
    const staged = PACKAGES.map((p) => [p, stage(dir, p)]);
    writeCheck(dir);
    console.log(
      `require of each package in a fresh host (Linux ${process.version}; ostrel in the Windows node.exe under Wine), interleaved rounds, median ms (spread):`,
    );
    console.log(row(['package', 'stripped', 'where', 'package', 'minimal loader', 'package / minimal', 'minimal, no exports map']));
    const linux = linuxSampler();
    for (const [[name, , , host], s] of staged) {
      if (host === 'linux') console.log(requireRows(name, name, s, linux, ROUNDS).join('\n'));
    }
    const checks = [];
    const { withWineSession } = require('./wine-session');
    await withWineSession('require', async () => {
      const wine = require('../test/hosts/wine');
      for (const [[name, , , host], s] of staged) {
        if (host !== 'wine') continue;
        console.log(requireRows(name, `${name} (Wine)`, s, wineSampler(wine), WINE_ROUNDS).join('\n'));
        checks.push(...checkRows(`${name} (Wine)`, s, dir, wineSampler(wine), wine.toHostPath(s.prebuild), WINE_ROUNDS));
      }
    });
    console.log(
      `the check of each binary in Linux ${process.version} (ostrel also in node.exe under Wine), interleaved rounds, module load and the file's read included, median ms (spread); ` +
        'the loader takes the fingerprint on Linux and macOS, zlib.crc32 on Windows:',
    );
    console.log(row(['binary', 'stripped', 'where', ...WAYS, 'fingerprint / cheaper other']));
    for (const [[name], s] of staged) console.log(checkRows(name, s, dir, linuxSampler()).join('\n'));
    console.log(checks.join('\n'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { run };
