'use strict';
// Gathering prebuilds and the packages' loader: only a binary of the
// target's own format reaches a prebuilds/<platform>-<arch>/ slot (the
// Linux stand-ins of the macOS addons never do), stripped, with the binary
// as built kept as the symbol set; the loader picks the checkout's fixed
// build path, then the prebuild that is exactly what the package shipped,
// or throws a coded Error naming the builds the package has (and the file,
// for a damaged one) without loading anything.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Worker } = require('worker_threads');
const { ROOT } = require('../harness');
const { binaryTargets } = require('../../scripts/pack-targets');
const { gather } = require('../../scripts/gather-prebuilds');
const { ARM64, X86_64, macho, universal, elfSections, peSymbols } = require('./binaries');

const build = (dir, name) => path.join(ROOT, 'build', dir, `${name}.node`);
const built = (file) => (fs.existsSync(file) ? false : `${path.relative(ROOT, file)} not built`);

function scratch(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'prebuilds-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}
function put(file, bytes) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, bytes);
}

test('binary formats by target', async (t) => {
  const cases = [
    ['a Mach-O for arm64', () => macho(ARM64), ['darwin-arm64']],
    ['a Mach-O for x86-64', () => macho(X86_64), ['darwin-x64']],
    ['a Mach-O for another CPU', () => macho(0x12), []],
    ['a universal Mach-O', () => universal(X86_64, ARM64), ['darwin-x64', 'darwin-arm64']],
    ['text', () => Buffer.from('#!/bin/sh\necho not a binary\n'), []],
    ['nothing', () => Buffer.alloc(0), []],
  ];
  for (const [name, bytes, targets] of cases) {
    await t.test(name, () => assert.deepStrictEqual(binaryTargets(bytes()), targets));
  }
  // The builds of this lane, and each with its machine type changed.
  const real = [
    ['the mingw ostrel.node', build('windows-x64', 'ostrel'), ['win32-x64'], (b) => b.writeUInt16LE(0x14c, b.readUInt32LE(0x3c) + 4), 'as 32-bit PE'],
    ['the Linux pomerine.node', build('linux-v3', 'pomerine'), ['linux-x64'], (b) => { b[4] = 1; }, 'as 32-bit ELF'],
    ['the GNUstep stand-in quietude.node', build('linux-v3', 'quietude'), ['linux-x64']],
    ['the X11 stand-in screenshot.node', build('linux-v3', 'screenshot'), ['linux-x64']],
  ];
  for (const [name, file, targets, change, changed] of real) {
    await t.test(name, { skip: built(file) }, () => {
      const bytes = fs.readFileSync(file);
      assert.deepStrictEqual(binaryTargets(bytes), targets);
      if (!change) return;
      const head = Buffer.from(bytes.subarray(0, 4096));
      change(head);
      assert.deepStrictEqual(binaryTargets(head), [], changed);
    });
  }
});

// What this Linux lane builds (a Mac gathers its own darwin builds instead).
const linuxLane = process.platform !== 'linux' ? 'expectations of the Linux lane'
  : built(build('windows-x64', 'ostrel')) || built(build('linux-v3', 'quietude'));

test('gather takes what this machine built, never the stand-ins, and strips it', { skip: linuxLane }, (t) => {
  const to = scratch(t);
  const symbols = scratch(t);
  const copied = gather({ to, symbols }).map((c) => [c.package, c.target, path.relative(ROOT, c.from), path.relative(symbols, c.symbols)]);
  assert.deepStrictEqual(copied, [
    ['@desktop-addons/ostrel', 'win32-x64', 'build/windows-x64/ostrel.node', path.join('ostrel', 'win32-x64', 'ostrel.node')],
    ['@desktop-addons/pomerine', 'linux-x64', 'build/linux-v3/pomerine.node', path.join('pomerine', 'linux-x64', 'pomerine.node')],
  ]);
  assert.deepStrictEqual(fs.readdirSync(to).sort(), ['ostrel', 'pomerine']);
  // The prebuilds carry no symbol table; the symbol set is the binary as built.
  const pomerine = fs.readFileSync(path.join(to, 'pomerine', 'prebuilds', 'linux-x64', 'pomerine.node'));
  const ostrel = fs.readFileSync(path.join(to, 'ostrel', 'prebuilds', 'win32-x64', 'ostrel.node'));
  assert.deepStrictEqual(elfSections(pomerine).filter((s) => s === '.symtab' || s.startsWith('.debug')), []);
  assert.strictEqual(peSymbols(ostrel), 0);
  assert.deepStrictEqual(fs.readFileSync(path.join(symbols, 'pomerine', 'linux-x64', 'pomerine.node')), fs.readFileSync(build('linux-v3', 'pomerine')));
  assert.deepStrictEqual(fs.readFileSync(path.join(symbols, 'ostrel', 'win32-x64', 'ostrel.node')), fs.readFileSync(build('windows-x64', 'ostrel')));
  assert.ok(elfSections(fs.readFileSync(build('linux-v3', 'pomerine'))).includes('.symtab'), 'the build has symbols to strip');
  // --no-strip: the binaries as built, no symbol set.
  const plain = scratch(t);
  assert.deepStrictEqual(gather({ to: plain, strip: false }).map((c) => c.symbols), [null, null]);
  assert.deepStrictEqual(fs.readFileSync(path.join(plain, 'pomerine', 'prebuilds', 'linux-x64', 'pomerine.node')), fs.readFileSync(build('linux-v3', 'pomerine')));
});

test('gather keeps the prebuilds other machines built and refuses a binary of the wrong format', async (t) => {
  await t.test('a Mac checkout: both darwin slots, a prebuild placed earlier stays', (t) => {
    const from = scratch(t);
    const to = scratch(t);
    put(path.join(from, 'build', 'macos-arm64', 'quietude.node'), macho(ARM64));
    put(path.join(to, 'screenshot', 'prebuilds', 'darwin-x64', 'screenshot.node'), macho(X86_64));
    put(path.join(from, 'build', 'macos-arm64', 'screenshot.node'), macho(ARM64));
    const copied = gather({ from, to, strip: false }).map((c) => `${c.package} ${c.target}`);
    assert.deepStrictEqual(copied, ['@desktop-addons/quietude darwin-arm64', '@desktop-addons/screenshot darwin-arm64']);
    assert.deepStrictEqual(fs.readdirSync(path.join(to, 'screenshot', 'prebuilds')).sort(), ['darwin-arm64', 'darwin-x64']);
  });
  await t.test('a Mac build where no strip for it runs: refused, nothing placed', { skip: process.platform === 'darwin' && 'a Mac strips its own builds' }, (t) => {
    const from = scratch(t);
    const to = scratch(t);
    put(path.join(from, 'build', 'macos-arm64', 'quietude.node'), macho(ARM64));
    assert.throws(() => gather({ from, to, symbols: scratch(t) }), {
      message: `darwin-arm64 binaries cannot be stripped on ${process.platform}: gather them where they are built, or pass --no-strip`,
    });
    assert.deepStrictEqual(fs.readdirSync(to), []);
  });
  await t.test('a stand-in where the x86-64 Mac build belongs', { skip: built(build('linux-v3', 'quietude')) }, (t) => {
    const from = scratch(t);
    const to = scratch(t);
    put(path.join(from, 'build', 'macos-x64', 'quietude.node'), fs.readFileSync(build('linux-v3', 'quietude')));
    assert.throws(() => gather({ from, to, symbols: scratch(t) }), {
      message: `${path.join(from, 'build', 'macos-x64', 'quietude.node')} is a binary for linux-x64, not one for darwin-x64`,
    });
    assert.deepStrictEqual(fs.readdirSync(to), []);
  });
  await t.test('an arm64 build where the x86-64 one belongs', (t) => {
    const from = scratch(t);
    put(path.join(from, 'build', 'macos-x64', 'pomerine.node'), macho(ARM64));
    assert.throws(() => gather({ from, to: scratch(t), symbols: scratch(t) }), /is a binary for darwin-arm64, not one for darwin-x64$/);
  });
});

// A package directory as npm installs it: the shared loader, the package's
// own index.js, its package.json with the record of what it shipped (size
// and SHA-256 per target, as packing writes it), and the files given (by
// default the shipped ones; `files` puts others in their place).
function installed(root, name, shipped = {}, files = shipped) {
  const dir = path.join(root, 'node_modules', '@desktop-addons', name);
  fs.mkdirSync(dir, { recursive: true });
  fs.copyFileSync(path.join(ROOT, 'packages', 'loader.js'), path.join(dir, 'loader.js'));
  fs.copyFileSync(path.join(ROOT, 'packages', name, 'index.js'), path.join(dir, 'index.js'));
  const manifest = JSON.parse(fs.readFileSync(path.join(ROOT, 'packages', name, 'package.json'), 'utf8'));
  manifest.desktopAddon.shipped = Object.fromEntries(Object.entries(shipped).map(([target, bytes]) =>
    [target, { size: bytes.length, sha256: crypto.createHash('sha256').update(bytes).digest('hex') }]));
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify(manifest));
  for (const [target, make] of Object.entries(files)) {
    const file = path.join(dir, 'prebuilds', target, `${name}.node`);
    if (typeof make === 'function') make(file);
    else put(file, make);
  }
  return dir;
}

// Prebuilds that are not what a package shipped (`good`), with what the
// loader says is wrong with each: [name, bytes or maker, problem].
function damagedCases(good, other) {
  const flipped = Buffer.from(good);
  flipped[flipped.length >> 1] ^= 0xff;
  // A folder that require would take for a package: its JavaScript must never run.
  const folder = (file) => {
    put(path.join(file, 'index.js'), "require('fs').writeFileSync(require('path').join(__dirname, 'ran'), 'ran');");
    put(path.join(file, 'package.json'), '{"main":"index.js"}');
  };
  return [
    ['a truncated copy (an interrupted install)', good.subarray(0, 4096), `holds 4096 bytes, not the ${good.length} the package shipped`],
    ['the binary of another package', other, `holds ${other.length} bytes, not the ${good.length} the package shipped`],
    ['the same size, one byte changed', flipped, 'is not the file the package shipped (its SHA-256 differs)'],
    ['a folder holding an index.js', folder, 'is not a regular file'],
    ['no file', () => {}, 'is missing'],
  ];
}

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// The whole message of a damaged build of `addon` that shipped only `target`.
const damagedMessage = (addon, target, file, problem) => new RegExp(
  `^${escape(`${addon}'s build for ${target} is damaged (built for ${target}): ${file} ${problem}; nothing was loaded`)}$`);

test('loader', { skip: process.platform === 'linux' && process.arch === 'x64' ? false : 'cases written for linux-x64' }, async (t) => {
  const pomerine = () => fs.readFileSync(build('linux-v3', 'pomerine'));
  const broken = Buffer.from('not a binary');
  await t.test('no build for this target: ERR_ADDON_NO_BUILD naming the builds the package shipped', (t) => {
    const root = scratch(t);
    const cases = [
      ['quietude', {}, [], 'quietude has no build for linux-x64 (built for none)'],
      ['quietude', { 'darwin-x64': macho(X86_64), 'darwin-arm64': macho(ARM64) }, ['darwin-arm64', 'darwin-x64'],
        'quietude has no build for linux-x64 (built for darwin-arm64, darwin-x64)'],
      ['screenshot', { 'darwin-arm64': macho(ARM64) }, ['darwin-arm64'], 'screenshot has no build for linux-x64 (built for darwin-arm64)'],
      ['ostrel', { 'win32-x64': broken }, ['win32-x64'], 'ostrel has no build for linux-x64 (built for win32-x64)'],
    ];
    for (const [name, shipped, builds, message] of cases) {
      const dir = installed(path.join(root, `${name}-${builds.length}`), name, shipped);
      assert.throws(() => require(dir), (error) => {
        assert.ok(error instanceof Error);
        assert.deepStrictEqual({ ...error, message: error.message }, { code: 'ERR_ADDON_NO_BUILD', addon: name, target: 'linux-x64', builds, message });
        return true;
      });
    }
  });
  await t.test('the prebuild of this target, the native exports unchanged', (t) => {
    const dir = installed(scratch(t), 'pomerine', { 'linux-x64': pomerine() });
    const addon = require(dir);
    assert.deepStrictEqual(Object.keys(addon), ['SetPriority']);
    assert.strictEqual(addon.SetPriority(2 ** 31 - 1), 'getpriority ERROR: No such process');
  });
  await t.test('a prebuild that is not what the package shipped: ERR_ADDON_BAD_BUILD naming the file, nothing loaded', async (t) => {
    const good = pomerine();
    for (const [name, bytes, problem] of damagedCases(good, fs.readFileSync(build('linux-v3', 'quietude')))) {
      await t.test(name, (t) => {
        const dir = installed(scratch(t), 'pomerine', { 'linux-x64': good }, { 'linux-x64': bytes });
        const file = path.join(dir, 'prebuilds', 'linux-x64', 'pomerine.node');
        assert.throws(() => require(dir), (error) => {
          assert.deepStrictEqual([error.code, error.addon, error.target, error.builds, error.file], ['ERR_ADDON_BAD_BUILD', 'pomerine', 'linux-x64', ['linux-x64'], file]);
          assert.match(error.message, damagedMessage('pomerine', 'linux-x64', file, problem));
          return true;
        });
        assert.strictEqual(fs.existsSync(path.join(file, 'ran')), false, 'the folder\'s index.js ran');
      });
    }
  });
  await t.test('in worker threads at once: each loads the checked prebuild or gets the coded error', async (t) => {
    const good = installed(path.join(scratch(t), 'good'), 'pomerine', { 'linux-x64': pomerine() });
    const bad = installed(path.join(scratch(t), 'bad'), 'pomerine', { 'linux-x64': pomerine() }, { 'linux-x64': broken });
    const code = `const { parentPort, workerData } = require('worker_threads');
      try { parentPort.postMessage(require(workerData).SetPriority(2 ** 31 - 1)); } catch (e) { parentPort.postMessage(e.code); }`;
    const inWorker = (dir) => new Promise((resolve, reject) => {
      const worker = new Worker(code, { eval: true, workerData: dir });
      worker.once('message', resolve).once('error', reject);
    });
    const answers = await Promise.all([good, bad, good, bad, good].map(inWorker));
    const ok = 'getpriority ERROR: No such process';
    assert.deepStrictEqual(answers, [ok, 'ERR_ADDON_BAD_BUILD', ok, 'ERR_ADDON_BAD_BUILD', ok]);
    assert.strictEqual(require(good).SetPriority(2 ** 31 - 1), ok);
  });
  await t.test('in a source checkout the fixed build path comes first', (t) => {
    const checkout = scratch(t);
    put(path.join(checkout, 'modules', 'pomerine', 'CMakeLists.txt'), '');
    put(path.join(checkout, 'build', 'linux-v3', 'pomerine.node'), pomerine());
    const dir = path.join(checkout, 'packages', 'pomerine');
    fs.mkdirSync(path.dirname(dir), { recursive: true });
    fs.renameSync(installed(checkout, 'pomerine', { 'linux-x64': pomerine() }, { 'linux-x64': broken }), dir);
    assert.deepStrictEqual(Object.keys(require(dir)), ['SetPriority']);
  });
  await t.test('installed in an application, a build/ directory beside it is not taken', (t) => {
    const app = scratch(t);
    put(path.join(app, 'node_modules', 'build', 'linux-v3', 'pomerine.node'), pomerine());
    put(path.join(app, 'build', 'linux-v3', 'pomerine.node'), pomerine());
    const dir = installed(app, 'pomerine');
    assert.throws(() => require(dir), { code: 'ERR_ADDON_NO_BUILD', message: 'pomerine has no build for linux-x64 (built for none)' });
  });
});

// The Windows package in the Windows node.exe: the same checks on Windows
// paths (a folder cannot even be opened there).
const wineLane = process.platform !== 'linux' ? 'the Wine lane runs on Linux' : built(build('windows-x64', 'ostrel'));
test('loader in the Windows node.exe under Wine: the checked prebuild loads, damaged ones are refused', { skip: wineLane }, (t) => {
  const { runScenario } = require('../harness');
  const wine = require('../hosts/wine');
  const good = fs.readFileSync(build('windows-x64', 'ostrel'));
  const cases = [['the shipped binary', good, null], ...damagedCases(good, fs.readFileSync(build('windows-x64', 'winprobe')))];
  const root = scratch(t);
  const dirs = cases.map(([, bytes], i) => installed(path.join(root, String(i)), 'ostrel', { 'win32-x64': good }, { 'win32-x64': bytes }));
  const r = runScenario({
    host: 'wine',
    env: { DIRS: JSON.stringify(dirs.map(wine.toHostPath)) },
    scenario: `(addon, record, require) => {
      for (const dir of JSON.parse(process.env.DIRS)) {
        try {
          record(['loaded', Object.keys(require(dir)).length]);
        } catch (e) {
          record([e.code, e.message, e.file]);
        }
      }
    }`,
  });
  assert.strictEqual(r.failure, null);
  cases.forEach(([name, , problem], i) => {
    const file = `${wine.toHostPath(dirs[i])}\\prebuilds\\win32-x64\\ostrel.node`;
    if (!problem) return assert.deepStrictEqual(r.results[i], ['loaded', 20], name);
    const [code, message, named] = r.results[i];
    assert.deepStrictEqual([code, named], ['ERR_ADDON_BAD_BUILD', file], name);
    assert.match(message, damagedMessage('ostrel', 'win32-x64', file, problem), name);
    assert.strictEqual(fs.existsSync(path.join(dirs[i], 'prebuilds', 'win32-x64', 'ostrel.node', 'ran')), false, name);
  });
});
