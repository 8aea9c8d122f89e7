'use strict';
// Gathering prebuilds and the packages' loader: only a binary of the
// target's own format reaches a prebuilds/<platform>-<arch>/ slot (the
// Linux stand-ins of the macOS addons never do), stripped, with the binary
// as built kept as the symbol set; the loader takes the local build folder
// DESKTOP_ADDON_BUILDS when it is set, else the prebuild that is exactly
// what the package shipped for the running target (its libc on Linux), or
// throws a coded Error naming the builds the package has (and the file, for
// a damaged one) without loading anything.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const crypto = require('crypto');
const { Worker } = require('worker_threads');
const { spawnSync, execFileSync } = require('child_process');
const { ROOT } = require('../harness');
const { binaryTargets } = require('../../scripts/pack-targets');
const { gather } = require('../../scripts/gather-prebuilds');
const { ARM64, X86_64, PE_ARM64, macho, universal, pe, elfSections, peSymbols } = require('./binaries');
const { installed, put, fingerprintOf, noBuildAdvice } = require('./installed');
const { libcOf, fingerprint } = require('../../packages/loader');
const { exportsOf } = require('../export-tables');

const build = (dir, name) => path.join(ROOT, 'build', dir, `${name}.node`);
const built = (file) => (fs.existsSync(file) ? false : `${path.relative(ROOT, file)} not built`);

function scratch(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'prebuilds-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

test('binary formats by target', async (t) => {
  const cases = [
    ['a Mach-O for arm64', () => macho(ARM64), ['darwin-arm64']],
    ['a Mach-O for x86-64', () => macho(X86_64), ['darwin-x64']],
    ['a Mach-O for another CPU', () => macho(0x12), []],
    ['a universal Mach-O', () => universal(X86_64, ARM64), ['darwin-x64', 'darwin-arm64']],
    ['a PE for Arm64', () => pe(PE_ARM64), ['win32-arm64']],
    ['a PE for 32-bit Arm', () => pe(0x1c4), []],
    ['text', () => Buffer.from('#!/bin/sh\necho not a binary\n'), []],
    ['nothing', () => Buffer.alloc(0), []],
  ];
  for (const [name, bytes, targets] of cases) {
    await t.test(name, () => assert.deepStrictEqual(binaryTargets(bytes()), targets));
  }
  // The builds of this lane, and each with its machine type changed.
  const real = [
    ['the mingw ostrel.node', build('windows-x64', 'ostrel'), ['win32-x64'], (b) => b.writeUInt16LE(0x14c, b.readUInt32LE(0x3c) + 4), 'as 32-bit PE'],
    [
      'the Linux pomerine.node',
      build('linux-v3', 'pomerine'),
      ['linux-x64-glibc'],
      (b) => {
        b[4] = 1;
      },
      'as 32-bit ELF',
    ],
    ['the GNUstep stand-in quietude.node', build('linux-v3', 'quietude'), ['linux-x64-glibc']],
    ['the X11 stand-in screenshot.node', build('linux-v3', 'screenshot'), ['linux-x64-glibc']],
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
const linuxLane =
  process.platform !== 'linux' ? 'expectations of the Linux lane' : built(build('windows-x64', 'ostrel')) || built(build('linux-v3', 'quietude'));

test('gather takes what this machine built, never the stand-ins, and strips it', { skip: linuxLane }, (t) => {
  const to = scratch(t);
  const symbols = scratch(t);
  const copied = gather({ to, symbols }).map((c) => [c.package, c.target, path.relative(ROOT, c.from), path.relative(symbols, c.symbols)]);
  assert.deepStrictEqual(copied, [
    ['@desktop-addons/ostrel', 'win32-x64', 'build/windows-x64/ostrel.node', path.join('ostrel', 'win32-x64', 'ostrel.node')],
    ['@desktop-addons/pomerine', 'linux-x64-glibc', 'build/linux-v3/pomerine.node', path.join('pomerine', 'linux-x64-glibc', 'pomerine.node')],
  ]);
  assert.deepStrictEqual(fs.readdirSync(to).sort(), ['ostrel', 'pomerine']);
  // The prebuilds carry no symbol table; the symbol set is the binary as built.
  const pomerine = fs.readFileSync(path.join(to, 'pomerine', 'prebuilds', 'linux-x64-glibc', 'pomerine.node'));
  const ostrel = fs.readFileSync(path.join(to, 'ostrel', 'prebuilds', 'win32-x64', 'ostrel.node'));
  assert.deepStrictEqual(
    elfSections(pomerine).filter((s) => s === '.symtab' || s.startsWith('.debug')),
    [],
  );
  assert.strictEqual(peSymbols(ostrel), 0);
  assert.deepStrictEqual(fs.readFileSync(path.join(symbols, 'pomerine', 'linux-x64-glibc', 'pomerine.node')), fs.readFileSync(build('linux-v3', 'pomerine')));
  assert.deepStrictEqual(fs.readFileSync(path.join(symbols, 'ostrel', 'win32-x64', 'ostrel.node')), fs.readFileSync(build('windows-x64', 'ostrel')));
  assert.ok(elfSections(fs.readFileSync(build('linux-v3', 'pomerine'))).includes('.symtab'), 'the build has symbols to strip');
  // --no-strip: the binaries as built, no symbol set.
  const plain = scratch(t);
  assert.deepStrictEqual(
    gather({ to: plain, strip: false }).map((c) => c.symbols),
    [null, null],
  );
  assert.deepStrictEqual(
    fs.readFileSync(path.join(plain, 'pomerine', 'prebuilds', 'linux-x64-glibc', 'pomerine.node')),
    fs.readFileSync(build('linux-v3', 'pomerine')),
  );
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
  await t.test(
    'a Mac build where no strip for it runs: refused, nothing placed',
    { skip: process.platform === 'darwin' && 'a Mac strips its own builds' },
    (t) => {
      const from = scratch(t);
      const to = scratch(t);
      put(path.join(from, 'build', 'macos-arm64', 'quietude.node'), macho(ARM64));
      assert.throws(() => gather({ from, to, symbols: scratch(t) }), {
        message: `darwin-arm64 binaries cannot be stripped on ${process.platform}: gather them where they are built, or pass --no-strip`,
      });
      assert.deepStrictEqual(fs.readdirSync(to), []);
    },
  );
  await t.test('a stand-in where the x86-64 Mac build belongs', { skip: built(build('linux-v3', 'quietude')) }, (t) => {
    const from = scratch(t);
    const to = scratch(t);
    put(path.join(from, 'build', 'macos-x64', 'quietude.node'), fs.readFileSync(build('linux-v3', 'quietude')));
    assert.throws(() => gather({ from, to, symbols: scratch(t) }), {
      message: `${path.join(from, 'build', 'macos-x64', 'quietude.node')} is a binary for linux-x64-glibc, not one for darwin-x64`,
    });
    assert.deepStrictEqual(fs.readdirSync(to), []);
  });
  await t.test('the Arm64 Windows build (MSVC: its symbols are in its PDB) ships as built', (t) => {
    const from = scratch(t);
    const to = scratch(t);
    const symbols = scratch(t);
    put(path.join(from, 'build', 'windows-msvc-arm64', 'ostrel.node'), pe(PE_ARM64));
    const copied = gather({ from, to, symbols }).map((c) => `${c.package} ${c.target}`);
    assert.deepStrictEqual(copied, ['@desktop-addons/ostrel win32-arm64']);
    assert.deepStrictEqual(fs.readFileSync(path.join(to, 'ostrel', 'prebuilds', 'win32-arm64', 'ostrel.node')), pe(PE_ARM64));
    assert.deepStrictEqual(fs.readFileSync(path.join(symbols, 'ostrel', 'win32-arm64', 'ostrel.node')), pe(PE_ARM64));
  });
  await t.test('an x86-64 Windows build where the Arm64 one belongs', { skip: built(build('windows-x64', 'ostrel')) }, (t) => {
    const from = scratch(t);
    const to = scratch(t);
    put(path.join(from, 'build', 'windows-msvc-arm64', 'ostrel.node'), fs.readFileSync(build('windows-x64', 'ostrel')));
    assert.throws(() => gather({ from, to, symbols: scratch(t) }), /is a binary for win32-x64, not one for win32-arm64$/);
    assert.deepStrictEqual(fs.readdirSync(to), []);
  });
  await t.test('an arm64 build where the x86-64 one belongs', (t) => {
    const from = scratch(t);
    put(path.join(from, 'build', 'macos-x64', 'pomerine.node'), macho(ARM64));
    assert.throws(() => gather({ from, to: scratch(t), symbols: scratch(t) }), /is a binary for darwin-arm64, not one for darwin-x64$/);
  });
});

// Prebuilds that are not what a package shipped (`good`), with what the
// loader says is wrong with each: [name, bytes or maker, problem].
// `posix`: also the special files of a POSIX file system (not for Wine,
// whose node.exe would see them through its own layer).
function damagedCases(good, other, { posix = false } = {}) {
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
    ['the same size, one byte changed', flipped, 'is not the file the package shipped (its fingerprint differs)'],
    ['a folder holding an index.js', folder, 'is not a regular file'],
    ['no file', () => {}, 'is missing'],
    ...(!posix
      ? []
      : [
          // Neither may block the host: a FIFO with no writer, a device that never ends.
          [
            'a FIFO',
            (file) => {
              fs.mkdirSync(path.dirname(file), { recursive: true });
              execFileSync('mkfifo', [file]);
            },
            'is not a regular file',
          ],
          [
            'a link to /dev/zero',
            (file) => {
              fs.mkdirSync(path.dirname(file), { recursive: true });
              fs.symlinkSync('/dev/zero', file);
            },
            'is not a regular file',
          ],
        ]),
  ];
}

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// The whole message of a damaged build of `addon` that shipped only `target`.
const damagedMessage = (addon, target, file, problem) =>
  new RegExp(
    `^${escape(
      `${addon}'s build for ${target} is damaged (built for ${target}): ${file} ${problem}; nothing was loaded. ` +
        `Reinstall the package, or set DESKTOP_ADDON_BUILDS to a folder that holds a ${addon}.node built for ${target}`,
    )}$`,
  );

const LINUX = 'linux-x64-glibc';
const linuxGlibc = { skip: process.platform === 'linux' && process.arch === 'x64' ? false : 'cases written for linux-x64 (glibc)' };

// Requires `dir` with DESKTOP_ADDON_BUILDS set to `builds` (unset when
// undefined), and puts the variable back.
function withBuilds(builds, fn) {
  const was = process.env.DESKTOP_ADDON_BUILDS;
  if (builds === undefined) delete process.env.DESKTOP_ADDON_BUILDS;
  else process.env.DESKTOP_ADDON_BUILDS = builds;
  try {
    return fn();
  } finally {
    if (was === undefined) delete process.env.DESKTOP_ADDON_BUILDS;
    else process.env.DESKTOP_ADDON_BUILDS = was;
  }
}
const requireFresh = (dir, builds) => withBuilds(builds, () => require(dir));

test('loader', linuxGlibc, async (t) => {
  const pomerine = () => fs.readFileSync(build('linux-v3', 'pomerine'));
  const broken = Buffer.from('not a binary');
  await t.test('no build for this target: ERR_ADDON_NO_BUILD naming the builds the package shipped', (t) => {
    const root = scratch(t);
    const cases = [
      ['quietude', {}, [], `quietude has no build for ${LINUX} (built for none)${noBuildAdvice('quietude', LINUX)}`],
      [
        'quietude',
        { 'darwin-x64': macho(X86_64), 'darwin-arm64': macho(ARM64) },
        ['darwin-arm64', 'darwin-x64'],
        `quietude has no build for ${LINUX} (built for darwin-arm64, darwin-x64)${noBuildAdvice('quietude', LINUX)}`,
      ],
      [
        'screenshot',
        { 'darwin-arm64': macho(ARM64) },
        ['darwin-arm64'],
        `screenshot has no build for ${LINUX} (built for darwin-arm64)${noBuildAdvice('screenshot', LINUX)}`,
      ],
      ['ostrel', { 'win32-x64': broken }, ['win32-x64'], `ostrel has no build for ${LINUX} (built for win32-x64)${noBuildAdvice('ostrel', LINUX)}`],
    ];
    for (const [name, shipped, builds, message] of cases) {
      const dir = installed(path.join(root, `${name}-${builds.length}`), name, shipped);
      assert.throws(
        () => requireFresh(dir),
        (error) => {
          assert.ok(error instanceof Error);
          assert.deepStrictEqual({ ...error, message: error.message }, { code: 'ERR_ADDON_NO_BUILD', addon: name, target: LINUX, builds, message });
          return true;
        },
      );
    }
  });
  await t.test('the prebuild of this target, the native exports unchanged', (t) => {
    const dir = installed(scratch(t), 'pomerine', { [LINUX]: pomerine() });
    const addon = requireFresh(dir);
    assert.deepStrictEqual(Object.keys(addon), ['SetPriority']);
    assert.strictEqual(addon.SetPriority(2 ** 31 - 1), 'getpriority ERROR: No such process');
  });
  await t.test('the C library is part of the target: a glibc host takes no musl build', (t) => {
    // A package that ships musl's Linux build only (the slot a musl host loads).
    const musl = (addon) => {
      addon.builds = { 'linux-x64-musl': 'build/linux-musl' };
      addon.shipped = { 'linux-x64-musl': { size: 12, fingerprint: '0' } };
    };
    const dir = installed(scratch(t), 'pomerine', {}, {}, { edit: musl });
    assert.throws(() => requireFresh(dir), {
      code: 'ERR_ADDON_NO_BUILD',
      target: LINUX,
      message: `pomerine has no build for ${LINUX} (built for linux-x64-musl)${noBuildAdvice('pomerine', LINUX)}`,
    });
  });
  await t.test("the host's C library, from its executable's program interpreter", () => {
    // The first page, as the loader reads it.
    const own = fs.readFileSync(process.execPath).subarray(0, 4096);
    const glibc = '/lib64/ld-linux-x86-64.so.2';
    const at = own.indexOf(glibc);
    assert.ok(at > 0 && at < 4096, "this node's interpreter lies in its first page");
    // The same header with musl's interpreter in its place (as Alpine's node has it).
    const musl = Buffer.from(own);
    musl.fill(0, at, at + glibc.length).write('/lib/ld-musl-x86_64.so.1', at, 'latin1');
    const cases = [
      [own, 'glibc'],
      [musl, 'musl'],
      [fs.readFileSync(build('linux-v3', 'pomerine')).subarray(0, 4096), 'glibc'],
      [Buffer.from('#!/bin/sh\n'), 'glibc'],
    ];
    assert.deepStrictEqual(
      cases.map(([head]) => libcOf(head)),
      cases.map(([, libc]) => libc),
    );
  });
  await t.test('the fingerprint: the same number whichever way the loader computes it', (t) => {
    // Below 80 KiB the loader's BigInt way, from there on its WebAssembly
    // routine (eight bytes a step from the last word, which may be partial;
    // a size of whole 64 KiB pages reads the page after them); with
    // --jitless (no WebAssembly) the BigInt way at every size.
    const sizes = [0, 1, 7, 8, 9, 81919, 81920, 81921, 81927, 81928, 81929, 131072, 196609];
    const inputs = sizes.flatMap((n) => [Buffer.alloc(n, 0xff), Buffer.alloc(n), crypto.randomBytes(n)]);
    const expected = inputs.map(fingerprintOf);
    assert.deepStrictEqual(inputs.map(fingerprint), expected);
    const dir = scratch(t);
    inputs.forEach((bytes, i) => fs.writeFileSync(path.join(dir, String(i)), bytes));
    const script = `const fp = require(${JSON.stringify(path.join(ROOT, 'packages', 'loader'))}).fingerprint;
      const fs = require('fs');
      console.log(JSON.stringify([typeof WebAssembly, ${inputs.length}].concat(Array.from({ length: ${inputs.length} }, (_, i) => fp(fs.readFileSync(require('path').join(${JSON.stringify(dir)}, String(i))))))));`;
    const out = execFileSync(process.execPath, ['--jitless', '-e', script], { encoding: 'utf8' });
    assert.deepStrictEqual(JSON.parse(out), ['undefined', inputs.length, ...expected]);
  });
  // A prebuild below 80 KiB (pomerine stripped, as it ships) and one above
  // (as built): each of the loader's two ways of taking the fingerprint.
  const sizes = [
    [
      'stripped',
      (t) => {
        const file = path.join(scratch(t), 'pomerine.node');
        execFileSync('strip', ['--strip-all', '-o', file, build('linux-v3', 'pomerine')]);
        return fs.readFileSync(file);
      },
    ],
    ['as built', pomerine],
  ];
  for (const [size, made] of sizes)
    await t.test(`a prebuild that is not what the package shipped (${size}): ERR_ADDON_BAD_BUILD naming the file, nothing loaded`, async (t) => {
      const good = made(t);
      for (const [name, bytes, problem] of damagedCases(good, fs.readFileSync(build('linux-v3', 'quietude')), { posix: true })) {
        await t.test(name, (t) => {
          const dir = installed(scratch(t), 'pomerine', { [LINUX]: good }, { [LINUX]: bytes });
          const file = path.join(dir, 'prebuilds', LINUX, 'pomerine.node');
          assert.throws(
            () => requireFresh(dir),
            (error) => {
              assert.deepStrictEqual(
                [error.code, error.addon, error.target, error.builds, error.file],
                ['ERR_ADDON_BAD_BUILD', 'pomerine', LINUX, [LINUX], file],
              );
              assert.match(error.message, damagedMessage('pomerine', LINUX, file, problem));
              return true;
            },
          );
          assert.strictEqual(fs.existsSync(path.join(file, 'ran')), false, "the folder's index.js ran");
        });
      }
    });
  await t.test('a packed package reads no package.json: its record travels in index.js', (t) => {
    const dir = installed(scratch(t), 'pomerine', { [LINUX]: pomerine() });
    const file = path.join(dir, 'package.json');
    const manifest = JSON.parse(fs.readFileSync(file, 'utf8'));
    delete manifest.desktopAddon;
    fs.writeFileSync(file, JSON.stringify(manifest));
    assert.deepStrictEqual(Object.keys(requireFresh(dir)), ['SetPriority']);
  });
  await t.test('without a packed record, a package.json without a valid desktopAddon field: ERR_ADDON_BAD_PACKAGE naming it', async (t) => {
    const cases = [
      // [case, change to the manifest] (a manifest that is not JSON is Node's
      // own error: require reads it first)
      [
        'no desktopAddon',
        (m) => {
          delete m.desktopAddon;
        },
      ],
      [
        'no builds',
        (m) => {
          delete m.desktopAddon.builds;
        },
      ],
      [
        'builds is a list',
        (m) => {
          m.desktopAddon.builds = ['linux-x64-glibc'];
        },
      ],
      [
        'no binary',
        (m) => {
          delete m.desktopAddon.binary;
        },
      ],
      [
        "another package's binary",
        (m) => {
          m.desktopAddon.binary = 'quietude';
        },
      ],
      [
        'shipped is not an object',
        (m) => {
          m.desktopAddon.shipped = 'yes';
        },
      ],
    ];
    for (const [name, change] of cases) {
      await t.test(name, (t) => {
        const dir = installed(scratch(t), 'pomerine', { [LINUX]: pomerine() }, undefined, { packed: false });
        const file = path.join(dir, 'package.json');
        const manifest = JSON.parse(fs.readFileSync(file, 'utf8'));
        change(manifest);
        fs.writeFileSync(file, JSON.stringify(manifest));
        assert.throws(
          () => requireFresh(dir),
          (error) => {
            assert.ok(error instanceof Error && !(error instanceof TypeError));
            assert.deepStrictEqual([error.code, error.addon, error.target, error.builds, error.file], ['ERR_ADDON_BAD_PACKAGE', 'pomerine', LINUX, [], file]);
            assert.strictEqual(error.message, `pomerine: ${file} has no valid "desktopAddon" field (binary, builds); the package is damaged, install it again`);
            return true;
          },
        );
      });
    }
  });
  await t.test('moved out of its package: ERR_ADDON_BUNDLED saying to keep the packages external', async (t) => {
    const tail = 'a bundler moved it; mark @desktop-addons/* as external, so that the packages stay in node_modules with their binaries';
    const cases = [
      // [case, the folder index.js hands the loader, what lies there]
      ["a folder with no package.json (the bundle's own)", (root) => root, () => {}],
      ["beside the application's package.json", (root) => root, (root) => put(path.join(root, 'package.json'), '{"name":"host-app","version":"1.0.0"}')],
    ];
    for (const [name, folder, make] of cases) {
      await t.test(name, (t) => {
        const root = scratch(t);
        make(root);
        const dir = installed(path.join(root, 'pkg'), 'pomerine', { [LINUX]: pomerine() });
        // index.js as a bundle inlines it: the same code, handed the bundle's folder.
        const index = path.join(dir, 'index.js');
        const shipped = fs.readFileSync(index, 'utf8');
        const moved = shipped.replace("(__dirname, 'pomerine')", `(${JSON.stringify(folder(root))}, 'pomerine')`);
        assert.notStrictEqual(moved, shipped);
        fs.writeFileSync(index, moved);
        assert.throws(() => requireFresh(dir), {
          code: 'ERR_ADDON_BUNDLED',
          addon: 'pomerine',
          target: LINUX,
          builds: [],
          message: `pomerine's loader runs outside its package (in ${root}): ${tail}`,
        });
      });
    }
    await t.test('the loader itself in a file of another name (the bundle)', (t) => {
      const dir = installed(scratch(t), 'pomerine', { [LINUX]: pomerine() });
      fs.renameSync(path.join(dir, 'index.js'), path.join(dir, 'bundle.js'));
      assert.throws(() => requireFresh(path.join(dir, 'bundle.js')), {
        code: 'ERR_ADDON_BUNDLED',
        message: `pomerine's loader runs outside its package (in ${dir}): ${tail}`,
      });
    });
  });
  await t.test('a worker takes what its parent checked, and checks again a prebuild changed since', (t) => {
    const dir = installed(scratch(t), 'pomerine', { [LINUX]: pomerine() });
    const file = path.join(dir, 'prebuilds', LINUX, 'pomerine.node');
    // The host loads the package on its main thread, then starts workers
    // that count the reads of the loader (the host's C library included).
    const host = `const fs = require('fs');
      const { Worker } = require('worker_threads');
      const [dir, file] = process.argv.slice(1);
      require(dir);
      const inWorker = () => new Promise((resolve, reject) => {
        new Worker(\`const fs = require('fs');
          const { parentPort, workerData } = require('worker_threads');
          let reads = 0;
          const read = fs.readSync;
          fs.readSync = (...args) => (reads++, read(...args));
          let answer;
          try { answer = Object.keys(require(workerData)); } catch (error) { answer = error.code; }
          parentPort.postMessage({ answer, reads });\`, { eval: true, workerData: dir }).once('message', resolve).once('error', reject);
      });
      (async () => {
        const taken = await inWorker();
        // The same size, its last byte changed in place (outside what the
        // system loader maps; never cut: the library is mapped), written
        // until the file's times move on.
        const last = fs.statSync(file).size - 1;
        const fd = fs.openSync(file, 'r+');
        const byte = Buffer.alloc(1);
        fs.readSync(fd, byte, 0, 1, last);
        byte[0] ^= 0xff;
        const before = fs.fstatSync(fd, { bigint: true }).ctimeNs;
        do fs.writeSync(fd, byte, 0, 1, last); while (fs.fstatSync(fd, { bigint: true }).ctimeNs === before);
        fs.closeSync(fd);
        console.log(JSON.stringify([taken, await inWorker()]));
      })();`;
    const out = execFileSync(process.execPath, ['-e', host, dir, file], { encoding: 'utf8', env: { ...process.env, DESKTOP_ADDON_BUILDS: '' } });
    const [taken, changed] = JSON.parse(out);
    assert.deepStrictEqual(taken, { answer: ['SetPriority'], reads: 0 });
    assert.strictEqual(changed.answer, 'ERR_ADDON_BAD_BUILD');
    assert.ok(changed.reads > 0, 'the changed prebuild was read again');
  });
  await t.test("another value under the loader's environment key: the loader checks as if it knew nothing", (t) => {
    const { setEnvironmentData } = require('worker_threads');
    const KEY = '@desktop-addons/loader checked';
    t.after(() => setEnvironmentData(KEY, undefined));
    const values = ['checked', [], { target: 7, files: {} }, { target: LINUX, files: null }, { target: LINUX, files: 'all' }];
    for (const value of values) {
      setEnvironmentData(KEY, value);
      const dir = installed(scratch(t), 'pomerine', { [LINUX]: pomerine() });
      assert.deepStrictEqual(Object.keys(requireFresh(dir)), ['SetPriority'], JSON.stringify(value));
    }
  });
  await t.test('in worker threads at once: each loads the checked prebuild or gets the coded error', async (t) => {
    const good = installed(path.join(scratch(t), 'good'), 'pomerine', { [LINUX]: pomerine() });
    const bad = installed(path.join(scratch(t), 'bad'), 'pomerine', { [LINUX]: pomerine() }, { [LINUX]: broken });
    const code = `const { parentPort, workerData } = require('worker_threads');
      try { parentPort.postMessage(require(workerData).SetPriority(2 ** 31 - 1)); } catch (e) { parentPort.postMessage(e.code); }`;
    const inWorker = (dir) =>
      new Promise((resolve, reject) => {
        const worker = new Worker(code, { eval: true, workerData: dir, env: { ...process.env, DESKTOP_ADDON_BUILDS: '' } });
        worker.once('message', resolve).once('error', reject);
      });
    const answers = await Promise.all([good, bad, good, bad, good].map(inWorker));
    const ok = 'getpriority ERROR: No such process';
    assert.deepStrictEqual(answers, [ok, 'ERR_ADDON_BAD_BUILD', ok, 'ERR_ADDON_BAD_BUILD', ok]);
    assert.strictEqual(requireFresh(good).SetPriority(2 ** 31 - 1), ok);
  });
  await t.test('a lookalike checkout inside node_modules is not taken, nor a build/ beside the application', (t) => {
    const app = scratch(t);
    put(path.join(app, 'node_modules', 'modules', 'pomerine', 'CMakeLists.txt'), '');
    put(path.join(app, 'node_modules', 'build', 'linux-v3', 'pomerine.node'), pomerine());
    put(path.join(app, 'build', 'linux-v3', 'pomerine.node'), pomerine());
    const dir = installed(app, 'pomerine');
    assert.throws(() => requireFresh(dir), {
      code: 'ERR_ADDON_NO_BUILD',
      message: `pomerine has no build for ${LINUX} (built for none)${noBuildAdvice('pomerine', LINUX)}`,
    });
  });
});

// DESKTOP_ADDON_BUILDS: every package loads <folder>/<binary>.node instead
// of its prebuilds (whatever they hold), with no record to check; anything
// that is not a regular file is refused with the coded error.
test('loader: the local build folder DESKTOP_ADDON_BUILDS', linuxGlibc, async (t) => {
  const local = path.join(ROOT, 'build', 'linux-v3');
  await t.test('each package loads its binary from the folder, prebuilds or none', { skip: built(build('linux-v3', 'quietude')) }, (t) => {
    const root = scratch(t);
    // A damaged prebuild, and a package with none for this target.
    const pomerine = installed(path.join(root, 'a'), 'pomerine', { [LINUX]: fs.readFileSync(build('linux-v3', 'pomerine')) }, { [LINUX]: Buffer.from('cut') });
    const quietude = installed(path.join(root, 'b'), 'quietude');
    const [p, q] = withBuilds(local, () => [require(pomerine), require(quietude)]);
    assert.deepStrictEqual([Object.keys(p), Object.keys(q)], [['SetPriority'], ['GetQuietude', 'focusState', 'requestFocusAccess']]);
    assert.strictEqual(p.SetPriority(2 ** 31 - 1), 'getpriority ERROR: No such process');
  });
  await t.test('a relative folder is taken from the working directory', (t) => {
    const dir = installed(scratch(t), 'pomerine');
    const r = spawnSync(process.execPath, ['-e', `console.log(Object.keys(require(${JSON.stringify(dir)})).join())`], {
      cwd: ROOT,
      env: { ...process.env, DESKTOP_ADDON_BUILDS: path.join('build', 'linux-v3') },
      encoding: 'utf8',
    });
    assert.deepStrictEqual([r.status, r.stdout, r.stderr], [0, 'SetPriority\n', '']);
  });
  await t.test('what is not a regular file there: ERR_ADDON_BAD_BUILD naming it, nothing loaded', async (t) => {
    const cases = [
      // [case, what is put at <folder>/pomerine.node, problem]
      ['no file', () => {}, 'is missing'],
      [
        'a folder holding an index.js',
        (file) => {
          put(path.join(file, 'index.js'), "require('fs').writeFileSync(require('path').join(__dirname, 'ran'), 'ran');");
          put(path.join(file, 'package.json'), '{"main":"index.js"}');
        },
        'is not a regular file',
      ],
      ['a FIFO', (file) => execFileSync('mkfifo', [file]), 'is not a regular file'],
      ['a link to /dev/zero', (file) => fs.symlinkSync('/dev/zero', file), 'is not a regular file'],
    ];
    for (const [name, make, problem] of cases) {
      await t.test(name, (t) => {
        const folder = scratch(t);
        const file = path.join(folder, 'pomerine.node');
        make(file);
        const dir = installed(scratch(t), 'pomerine', { [LINUX]: fs.readFileSync(build('linux-v3', 'pomerine')) });
        assert.throws(() => requireFresh(dir, folder), {
          code: 'ERR_ADDON_BAD_BUILD',
          addon: 'pomerine',
          target: LINUX,
          builds: [LINUX],
          file,
          message:
            `pomerine's local build (DESKTOP_ADDON_BUILDS=${folder}) is unusable: ${file} ${problem}; nothing was loaded. ` +
            "Build it into that folder, or unset DESKTOP_ADDON_BUILDS to load the package's own build",
        });
        assert.strictEqual(fs.existsSync(path.join(file, 'ran')), false, "the folder's index.js ran");
      });
    }
  });
  await t.test('set but empty: the prebuilds', (t) => {
    const dir = installed(scratch(t), 'pomerine', { [LINUX]: fs.readFileSync(build('linux-v3', 'pomerine')) });
    assert.deepStrictEqual(Object.keys(requireFresh(dir, '')), ['SetPriority']);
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
    if (!problem) return assert.deepStrictEqual(r.results[i], ['loaded', exportsOf('ostrel').length], name);
    const [code, message, named] = r.results[i];
    assert.deepStrictEqual([code, named], ['ERR_ADDON_BAD_BUILD', file], name);
    assert.match(message, damagedMessage('ostrel', 'win32-x64', file, problem), name);
    assert.strictEqual(fs.existsSync(path.join(dirs[i], 'prebuilds', 'win32-x64', 'ostrel.node', 'ran')), false, name);
  });
});
