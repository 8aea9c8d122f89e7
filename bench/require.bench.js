'use strict';
// Cost of `require('@desktop-addons/pomerine')` in a fresh host, against a
// minimal loader: the same package (the same package.json, so the same
// resolution through its "exports" map) whose index.js only reads its
// package.json and process.dlopen()s the same binary. Beside them, for
// scale, the minimal loader in a package with no "exports" map (Node loads
// its ES-module resolver for the first package that has one: about 2 ms
// that any such package costs a host once). All are installed side by side
// in a scratch application (the package as packing stages it: index.js with
// the loader joined in, the record of what it shipped, the stripped binary); each sample
// is one fresh node process timing only its require (resolution, the
// loader, the check, dlopen and the addon's start-up), the sides
// interleaved round by round. Also the same inside a fresh worker thread of
// a host that already loaded the addon on its main thread.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { interleave, ratios, ratioText, samplesText } = require('./stats');
const { fingerprint } = require('../packages/loader');
const { shippedIndex } = require('../scripts/pack-targets');

const ROOT = path.resolve(__dirname, '..');
const BINARY = path.join(ROOT, 'build', 'linux-v3', 'pomerine.node');
const TARGET = 'linux-x64-glibc';
const ROUNDS = 40;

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

function stage(dir) {
  const app = path.join(dir, 'app');
  const modules = path.join(app, 'node_modules');
  const pkg = path.join(modules, '@desktop-addons', 'pomerine');
  fs.mkdirSync(path.join(pkg, 'prebuilds', TARGET), { recursive: true });
  const prebuild = path.join(pkg, 'prebuilds', TARGET, 'pomerine.node');
  execFileSync('strip', ['--strip-all', '-o', prebuild, BINARY]);
  fs.writeFileSync(path.join(pkg, 'index.js'), shippedIndex('pomerine'));
  const manifest = JSON.parse(fs.readFileSync(path.join(ROOT, 'packages', 'pomerine', 'package.json'), 'utf8'));
  const bytes = fs.readFileSync(prebuild);
  manifest.desktopAddon.shipped = { [TARGET]: { size: bytes.length, fingerprint: fingerprint(bytes) } };
  fs.writeFileSync(path.join(pkg, 'package.json'), JSON.stringify(manifest, null, 2));
  // The minimal loaders: a copy of the package with the minimal index.js.
  for (const [name, exportsMap] of [
    ['minimal-loader', true],
    ['minimal-no-exports', false],
  ]) {
    const dir = path.join(modules, name);
    fs.cpSync(pkg, dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'index.js'), MINIMAL(TARGET));
    const own = { ...manifest, name };
    if (!exportsMap) delete own.exports;
    fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify(own, null, 2));
  }
  fs.writeFileSync(path.join(app, 'package.json'), '{"name":"host-app","private":true}');
  fs.writeFileSync(path.join(app, 'probe.js'), PROBE);
  return { app, size: bytes.length };
}

async function run() {
  if (process.platform !== 'linux' || process.arch !== 'x64' || !fs.existsSync(BINARY)) {
    console.log(`skipped: needs linux-x64 and ${path.relative(ROOT, BINARY)} (npm run build)`);
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-require-'));
  try {
    const { app, size } = stage(dir);
    const sample = (name, where) =>
      Number(
        execFileSync(process.execPath, [path.join(app, 'probe.js'), name, where], {
          cwd: app,
          encoding: 'utf8',
          env: { ...process.env, DESKTOP_ADDON_BUILDS: '' },
        }),
      );
    const sides = { package: '@desktop-addons/pomerine', minimal: 'minimal-loader', bare: 'minimal-no-exports' };
    console.log(`require of pomerine (${size} B stripped) in a fresh ${process.version} host, ${ROUNDS} interleaved rounds:`);
    for (const where of ['main', 'worker']) {
      const s = interleave(Object.keys(sides), ROUNDS, (side) => sample(sides[side], where));
      const label = where === 'main' ? 'main thread' : 'a fresh worker (the main thread loaded it)';
      console.log(
        `  ${label}: package ${samplesText(s.package, 'ms', 2)}, minimal loader ${samplesText(s.minimal, 'ms', 2)}, ` +
          `minimal loader without an exports map ${samplesText(s.bare, 'ms', 2)}`,
      );
      console.log(
        `    package / minimal loader: ${ratioText(ratios(s.package, s.minimal))}; ` +
          `package / minimal loader without an exports map: ${ratioText(ratios(s.package, s.bare))}`,
      );
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { run };
