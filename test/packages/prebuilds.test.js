'use strict';
// Gathering prebuilds and the packages' loader: only a binary of the
// target's own format reaches a prebuilds/<platform>-<arch>/ slot (the
// Linux stand-ins of the macOS addons never do), and the loader picks the
// checkout's fixed build path, then the prebuild, or throws naming the
// builds the package has.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { ROOT } = require('../harness');
const { binaryTargets } = require('../../scripts/pack-targets');
const { gather } = require('../../scripts/gather-prebuilds');
const { ARM64, X86_64, macho, universal } = require('./binaries');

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

test('gather takes what this machine built, never the stand-ins', { skip: linuxLane }, (t) => {
  const to = scratch(t);
  const copied = gather({ to }).map((c) => [c.package, c.target, path.relative(ROOT, c.from)]);
  assert.deepStrictEqual(copied, [
    ['@desktop-addons/ostrel', 'win32-x64', 'build/windows-x64/ostrel.node'],
    ['@desktop-addons/pomerine', 'linux-x64', 'build/linux-v3/pomerine.node'],
  ]);
  assert.deepStrictEqual(fs.readFileSync(path.join(to, 'pomerine', 'prebuilds', 'linux-x64', 'pomerine.node')),
    fs.readFileSync(build('linux-v3', 'pomerine')));
  assert.deepStrictEqual(fs.readdirSync(to).sort(), ['ostrel', 'pomerine']);
});

test('gather keeps the prebuilds other machines built and refuses a binary of the wrong format', async (t) => {
  await t.test('a Mac checkout: both darwin slots, a prebuild placed earlier stays', (t) => {
    const from = scratch(t);
    const to = scratch(t);
    put(path.join(from, 'build', 'macos-arm64', 'quietude.node'), macho(ARM64));
    put(path.join(to, 'screenshot', 'prebuilds', 'darwin-x64', 'screenshot.node'), macho(X86_64));
    put(path.join(from, 'build', 'macos-arm64', 'screenshot.node'), macho(ARM64));
    const copied = gather({ from, to }).map((c) => `${c.package} ${c.target}`);
    assert.deepStrictEqual(copied, ['@desktop-addons/quietude darwin-arm64', '@desktop-addons/screenshot darwin-arm64']);
    assert.deepStrictEqual(fs.readdirSync(path.join(to, 'screenshot', 'prebuilds')).sort(), ['darwin-arm64', 'darwin-x64']);
  });
  await t.test('a stand-in where the x86-64 Mac build belongs', { skip: built(build('linux-v3', 'quietude')) }, (t) => {
    const from = scratch(t);
    const to = scratch(t);
    put(path.join(from, 'build', 'macos-x64', 'quietude.node'), fs.readFileSync(build('linux-v3', 'quietude')));
    assert.throws(() => gather({ from, to }), {
      message: `${path.join(from, 'build', 'macos-x64', 'quietude.node')} is a binary for linux-x64, not one for darwin-x64`,
    });
    assert.deepStrictEqual(fs.readdirSync(to), []);
  });
  await t.test('an arm64 build where the x86-64 one belongs', (t) => {
    const from = scratch(t);
    put(path.join(from, 'build', 'macos-x64', 'pomerine.node'), macho(ARM64));
    assert.throws(() => gather({ from, to: scratch(t) }), /is a binary for darwin-arm64, not one for darwin-x64$/);
  });
});

// A package directory as npm installs it: the shared loader, the package's
// own index.js and package.json, and the given prebuilds.
function installed(root, name, prebuilds = {}) {
  const dir = path.join(root, 'node_modules', '@desktop-addons', name);
  fs.mkdirSync(dir, { recursive: true });
  fs.copyFileSync(path.join(ROOT, 'packages', 'loader.js'), path.join(dir, 'loader.js'));
  for (const file of ['index.js', 'package.json']) fs.copyFileSync(path.join(ROOT, 'packages', name, file), path.join(dir, file));
  for (const [target, bytes] of Object.entries(prebuilds)) put(path.join(dir, 'prebuilds', target, `${name}.node`), bytes);
  return dir;
}

test('loader', { skip: process.platform === 'linux' && process.arch === 'x64' ? false : 'cases written for linux-x64' }, async (t) => {
  const pomerine = () => fs.readFileSync(build('linux-v3', 'pomerine'));
  const broken = Buffer.from('not a binary');
  await t.test('no build for this target: the error names the builds the package has', (t) => {
    const root = scratch(t);
    const cases = [
      ['quietude', {}, 'quietude has no build for linux-x64 (built for none)'],
      ['quietude', { 'darwin-x64': macho(X86_64), 'darwin-arm64': macho(ARM64) }, 'quietude has no build for linux-x64 (built for darwin-arm64, darwin-x64)'],
      ['screenshot', { 'darwin-arm64': macho(ARM64) }, 'screenshot has no build for linux-x64 (built for darwin-arm64)'],
      ['ostrel', { 'win32-x64': broken }, 'ostrel has no build for linux-x64 (built for win32-x64)'],
    ];
    for (const [name, prebuilds, message] of cases) {
      const dir = installed(path.join(root, `${name}-${Object.keys(prebuilds).length}`), name, prebuilds);
      assert.throws(() => require(dir), (error) => error instanceof Error && error.message === message);
    }
  });
  await t.test('the prebuild of this target, the native exports unchanged', (t) => {
    const dir = installed(scratch(t), 'pomerine', { 'linux-x64': pomerine() });
    const addon = require(dir);
    assert.deepStrictEqual(Object.keys(addon), ['SetPriority']);
    assert.strictEqual(addon.SetPriority(2 ** 31 - 1), 'getpriority ERROR: No such process');
  });
  await t.test('in a source checkout the fixed build path comes first', (t) => {
    const checkout = scratch(t);
    put(path.join(checkout, 'modules', 'pomerine', 'CMakeLists.txt'), '');
    put(path.join(checkout, 'build', 'linux-v3', 'pomerine.node'), pomerine());
    const dir = path.join(checkout, 'packages', 'pomerine');
    fs.mkdirSync(path.dirname(dir), { recursive: true });
    fs.renameSync(installed(checkout, 'pomerine', { 'linux-x64': broken }), dir);
    assert.deepStrictEqual(Object.keys(require(dir)), ['SetPriority']);
  });
  await t.test('installed in an application, a build/ directory beside it is not taken', (t) => {
    const app = scratch(t);
    put(path.join(app, 'node_modules', 'build', 'linux-v3', 'pomerine.node'), pomerine());
    put(path.join(app, 'build', 'linux-v3', 'pomerine.node'), pomerine());
    const dir = installed(app, 'pomerine');
    assert.throws(() => require(dir), { message: 'pomerine has no build for linux-x64 (built for none)' });
  });
});
