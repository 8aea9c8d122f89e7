'use strict';
// The package check: a release pack (`npm run pack -- --require-all`) of
// stripped prebuilds, the tarballs installed into a scratch application
// with `npm install --offline` (no registry: the packages have no
// dependencies), and there each package required by name, as a host
// application does: pomerine in Linux node of every supported line and
// this machine's (SetPriority on a child the scenario starts), quietude and
// screenshot there (the coded error naming their builds), ostrel in the
// Windows node.exe under Wine (registry reads), every constants module in
// both; the hosts' page's examples run and type-checked. The release's darwin
// binaries come from Macs; here Mach-O headers stand in for them, so the
// tarballs carry every slot a release fills (never loaded on this platform).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { ROOT, runScenario } = require('../harness');
const { EXPORTS, OSTREL } = require('../ostrel/common');
const { listPackages } = require('../../scripts/pack-targets');
const { gather } = require('../../scripts/gather-prebuilds');
const { section } = require('../../scripts/pack');
const { typecheck } = require('./tsc');
const { CPU, PE_ARM64, macho, pe, elfSections, peSymbols } = require('./binaries');
const { nodeLines } = require('./node-lines');
const { recordOf, noBuildAdvice } = require('./installed');

const lane = {
  skip: process.platform !== 'linux' || process.arch !== 'x64' ? 'the package check runs on linux-x64' : !fs.existsSync(OSTREL) ? `${OSTREL} not built` : false,
};

// What a release holds: this machine's builds (stripped, their symbols in
// `symbols`), and the Mac builds (headers standing in for them).
// The Arm64 Windows build is a PE header standing in, as the Mac builds' are.
const STAND_INS = { ...Object.fromEntries(Object.entries(CPU).map(([t, cpu]) => [t, () => macho(cpu)])), 'win32-arm64': () => pe(PE_ARM64) };
function releasePrebuilds(dir, symbols) {
  gather({ to: dir, symbols });
  for (const pkg of listPackages()) {
    for (const target of Object.keys(pkg.builds).filter((t) => STAND_INS[t])) {
      const file = path.join(dir, pkg.dir, 'prebuilds', target, `${pkg.binary}.node`);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, STAND_INS[target]());
    }
  }
}

let made;
// Packs once and installs the tarballs into a fresh application directory.
function release() {
  if (made) return made;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'package-check-'));
  const prebuilds = path.join(dir, 'prebuilds');
  const dist = path.join(dir, 'dist');
  const app = path.join(dir, 'app');
  const symbols = path.join(dir, 'symbols');
  releasePrebuilds(prebuilds, symbols);
  const said = execFileSync('npm', ['run', 'pack', '--silent', '--', '--prebuilds', prebuilds, '--out', dist, '--require-all'], {
    cwd: ROOT,
    encoding: 'utf8',
  });
  const tarballs = fs
    .readdirSync(dist)
    .sort()
    .map((f) => path.join(dist, f));
  fs.mkdirSync(app);
  fs.writeFileSync(path.join(app, 'package.json'), JSON.stringify({ name: 'host-app', version: '1.0.0', private: true }));
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--ignore-scripts', '--cache', path.join(dir, 'npm-cache'), ...tarballs], {
    cwd: app,
    stdio: 'pipe',
  });
  made = { dir, dist, app, tarballs, symbols, said };
  return made;
}

test.after(() => made && fs.rmSync(made.dir, { recursive: true, force: true }));

const PACKAGES = listPackages();

// The export names an index.js gives ES module importers.
const esNames = (index) =>
  index
    .match(/0 &&\s*\(module\.exports = \{([^}]*)\}\)/)[1]
    .split(',')
    .map((s) => s.trim())
    .filter(Boolean);

// What a manifest must say for the registry page and npm's engine check.
function checkManifest(manifest, pkg) {
  assert.strictEqual(manifest.name, pkg.name);
  assert.strictEqual(manifest.license, 'MIT');
  assert.deepStrictEqual(manifest.engines, { node: '>=22' });
  assert.strictEqual(manifest.repository.type, 'git');
  assert.match(manifest.repository.url, /^git\+https:\/\/\S+\.git$/);
  assert.strictEqual(manifest.repository.directory, `packages/${pkg.dir}`);
  assert.match(manifest.bugs.url, /^https:\/\//);
  assert.match(manifest.homepage, /^https:\/\//);
  assert.ok(manifest.keywords.includes(pkg.binary === 'ostrel' ? 'windows' : 'macos'));
  // No os or cpu: npm refuses a direct dependency whose os or cpu does not
  // match (EBADPLATFORM), and every package must install everywhere so that
  // a cross-platform application lists all four; the loader answers
  // ERR_ADDON_NO_BUILD where a package has no binary.
  for (const field of ['os', 'cpu', 'dependencies', 'scripts']) assert.strictEqual(manifest[field], undefined, field);
}

test('npm run pack: one tarball per package, each holding exactly the package files', lane, async (t) => {
  const { tarballs, said } = release();
  assert.deepStrictEqual(
    tarballs.map((f) => path.basename(f)),
    PACKAGES.map((p) => `desktop-addons-${p.dir}-${p.version}.tgz`),
  );
  assert.deepStrictEqual(
    said.trim().split('\n'),
    PACKAGES.map((p, i) => `pack: ${tarballs[i]} holds ${Object.keys(p.builds).join(', ')}`),
  );
  // One version for the four, and the changelog says what it holds.
  assert.deepStrictEqual(new Set(PACKAGES.map((p) => p.version)).size, 1);
  assert.match(fs.readFileSync(path.join(ROOT, 'CHANGELOG.md'), 'utf8'), new RegExp(`^## ${PACKAGES[0].version.replace(/\./g, '\\.')} `, 'm'));
  for (const [i, pkg] of PACKAGES.entries()) {
    await t.test(pkg.name, () => {
      const listed = execFileSync('tar', ['-tzf', tarballs[i]], { encoding: 'utf8' }).trim().split('\n').sort();
      const expected = [
        'LICENSE',
        'README.md',
        'constants.d.ts',
        'constants.js',
        'index.d.ts',
        'index.js',
        'loader.d.ts',
        'package.json',
        ...Object.keys(pkg.builds).map((target) => `prebuilds/${target}/${pkg.binary}.node`),
      ]
        .map((f) => `package/${f}`)
        .sort();
      assert.deepStrictEqual(listed, expected);
      const read = (file) => execFileSync('tar', ['-xzOf', tarballs[i], `package/${file}`]);
      // The real loader, not the source tree's forwarder to it: its
      // declarations, and its code joined into index.js.
      const shared = (file) => fs.readFileSync(path.join(ROOT, 'packages', file), 'utf8');
      assert.strictEqual(read('loader.d.ts').toString(), shared('loader.d.ts'));
      const index = read('index.js').toString();
      const manifest = JSON.parse(read('package.json'));
      // ... carrying the package's record, the same as its package.json's.
      const carried = shared('loader.js').replace('const PACKED = null;', `const PACKED = ${JSON.stringify(manifest.desktopAddon)};`);
      assert.ok(index.includes(carried) && !index.includes("require('./loader')"), 'index.js holds the loader and the record');
      assert.deepStrictEqual(read('LICENSE'), fs.readFileSync(path.join(ROOT, 'LICENSE')));
      checkManifest(manifest, pkg);
      // The record the loader checks: each shipped binary's size and sums.
      const shipped = Object.fromEntries(
        Object.keys(pkg.builds).map((target) => {
          const bytes = read(`prebuilds/${target}/${pkg.binary}.node`);
          return [target, recordOf(bytes)];
        }),
      );
      assert.deepStrictEqual(manifest.desktopAddon.shipped, shipped);
      const readme = read('README.md').toString();
      assert.ok(readme.startsWith(`# ${pkg.name}\n`));
      for (const name of esNames(read('index.js').toString())) assert.ok(readme.includes(`| \`${name}\` |`), name);
    });
  }
});

test('the release ships stripped binaries and keeps their symbols apart', lane, () => {
  const { tarballs, symbols } = release();
  const read = (pkg, target) =>
    execFileSync('tar', ['-xzOf', tarballs[PACKAGES.indexOf(pkg)], `package/prebuilds/${target}/${pkg.binary}.node`], { maxBuffer: 1 << 26 });
  const byDir = Object.fromEntries(PACKAGES.map((p) => [p.dir, p]));
  const pomerine = read(byDir.pomerine, 'linux-x64-glibc');
  assert.deepStrictEqual(
    elfSections(pomerine).filter((s) => s === '.symtab' || s.startsWith('.debug')),
    [],
  );
  assert.strictEqual(peSymbols(read(byDir.ostrel, 'win32-x64')), 0);
  const kept = fs.readFileSync(path.join(symbols, 'pomerine', 'linux-x64-glibc', 'pomerine.node'));
  assert.ok(elfSections(kept).includes('.symtab') && kept.length > pomerine.length);
  assert.ok(peSymbols(fs.readFileSync(path.join(symbols, 'ostrel', 'win32-x64', 'ostrel.node'))) > 0);
});

test('a pack with gaps: --require-all fails naming each package and target, a plain pack warns', lane, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'package-gaps-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // This machine's builds only: no macOS binary.
  const prebuilds = path.join(dir, 'prebuilds');
  gather({ to: prebuilds, symbols: path.join(dir, 'symbols') });
  const packTo = (out, ...args) =>
    spawnSync(process.execPath, [path.join(ROOT, 'scripts', 'pack.js'), '--prebuilds', prebuilds, '--out', out, ...args], { encoding: 'utf8' });
  await t.test('--require-all', () => {
    const out = path.join(dir, 'release');
    const r = packTo(out, '--require-all');
    assert.deepStrictEqual([r.status, r.stdout], [1, '']);
    assert.strictEqual(
      r.stderr,
      'pack: --require-all: no binary for @desktop-addons/ostrel (win32-arm64); @desktop-addons/pomerine (darwin-arm64, darwin-x64); ' +
        '@desktop-addons/quietude (darwin-arm64, darwin-x64); @desktop-addons/screenshot (darwin-arm64, darwin-x64); nothing was packed\n',
    );
    assert.strictEqual(fs.existsSync(out), false);
  });
  await t.test('a mistyped option packs nothing', () => {
    const out = path.join(dir, 'typo');
    const r = packTo(out, '--require-al');
    assert.deepStrictEqual(
      [r.status, r.stdout, r.stderr, fs.existsSync(out)],
      [1, '', 'pack: unknown option --require-al (options: --prebuilds, --out, --require-all)\n', false],
    );
  });
  await t.test('plain', () => {
    const out = path.join(dir, 'plain');
    const r = packTo(out);
    const tarball = (name) => path.join(out, `desktop-addons-${name}-${PACKAGES[0].version}.tgz`);
    assert.deepStrictEqual(
      [r.status, r.stdout.split('\n'), r.stderr.split('\n')],
      [
        0,
        [
          `pack: ${tarball('ostrel')} holds win32-x64`,
          `pack: ${tarball('pomerine')} holds linux-x64-glibc`,
          `pack: ${tarball('quietude')} holds no binary`,
          `pack: ${tarball('screenshot')} holds no binary`,
          '',
        ],
        [
          'pack: WARNING: @desktop-addons/ostrel lacks win32-arm64: require throws ERR_ADDON_NO_BUILD there',
          'pack: WARNING: @desktop-addons/pomerine lacks darwin-arm64, darwin-x64: require throws ERR_ADDON_NO_BUILD there',
          'pack: WARNING: @desktop-addons/quietude lacks darwin-arm64, darwin-x64: require throws ERR_ADDON_NO_BUILD there',
          'pack: WARNING: @desktop-addons/screenshot lacks darwin-arm64, darwin-x64: require throws ERR_ADDON_NO_BUILD there',
          '',
        ],
      ],
    );
  });
});

// The constants every host sees, whatever its platform.
const CONSTANTS = {
  '@desktop-addons/ostrel/constants': {
    HKEY_CLASSES_ROOT: 2147483648,
    HKEY_CURRENT_USER: 2147483649,
    HKEY_LOCAL_MACHINE: 2147483650,
    HKEY_USERS: 2147483651,
    HKEY_CURRENT_CONFIG: 2147483653,
    REG_NONE: 0,
    REG_SZ: 1,
    REG_EXPAND_SZ: 2,
    REG_BINARY: 3,
    REG_DWORD: 4,
    REG_MULTI_SZ: 7,
    REG_QWORD: 11,
    KEY_WOW64_64KEY: 256,
    KEY_WOW64_32KEY: 512,
    GWL_EXSTYLE: -20,
    GWL_STYLE: -16,
    GWLP_USERDATA: -21,
    WM_CLOSE: 16,
    WM_SYSCOMMAND: 274,
    PRIORITY_NORMAL: 'NORMAL',
    PRIORITY_BELOW_NORMAL: 'BELOW',
  },
  '@desktop-addons/quietude/constants': { DETECT_FAILURE_LOG: 'Failed to detect Quietude status: ' },
  '@desktop-addons/pomerine/constants': { HIGHEST_PRIORITY: -20, GETPRIORITY_ERROR: 'getpriority ERROR: ', SETPRIORITY_ERROR: 'setpriority ERROR: ' },
  '@desktop-addons/screenshot/constants': { DISPLAY_SIZE: 0, WRITE_FAILURE_LOG: 'Failed to write image to ' },
};
const constantsSeen = (results) =>
  Object.fromEntries(Object.entries(CONSTANTS).map(([id, want], i) => [id, Object.fromEntries(Object.keys(want).map((k) => [k, results[i][k]]))]));

// Runs in the child: requires the packages by name from the application.
const loadConstants = `(app) => ${JSON.stringify(Object.keys(CONSTANTS))}.map((id) => ({ ...app(id) }))`;
const errorOf = `(app, id) => { try { app(id); return 'loaded'; } catch (e) { return [e instanceof Error, e.code, e.message]; } }`;

test('installed by name in Linux node, in every supported line', lane, async (t) => {
  const { app } = release();
  for (const line of nodeLines()) {
    await t.test(line.name, () => {
      if (line.missing) assert.fail(line.missing);
      const r = runScenario({
        host: line.host,
        env: { APP: app },
        scenario: `(addon, record, require) => {
          const app = require('module').createRequire(require('path').join(process.env.APP, 'package.json'));
          const os = require('os');
          record(process.version);
          const constants = (${loadConstants})(app);
          const errorOf = ${errorOf};
          record(['quietude', 'screenshot', 'ostrel'].map((name) => errorOf(app, '@desktop-addons/' + name)));
          const pomerine = app('@desktop-addons/pomerine');
          record(Object.keys(pomerine));
          const child = require('child_process').spawn('sleep', ['30'], { stdio: 'ignore' });
          try {
            const before = os.getPriority(child.pid);
            record([before, pomerine.SetPriority(child.pid), os.getPriority(child.pid)]);
          } finally {
            child.kill('SIGKILL');
          }
          record(constants);
        }`,
      });
      assert.strictEqual(r.failure, null);
      const [version, errors, keys, [before, answer, after], constants] = r.results;
      assert.strictEqual(version, `v${line.version}`);
      assert.deepStrictEqual(errors, [
        [
          true,
          'ERR_ADDON_NO_BUILD',
          `quietude has no build for linux-x64-glibc (built for darwin-arm64, darwin-x64)${noBuildAdvice('quietude', 'linux-x64-glibc')}`,
        ],
        [
          true,
          'ERR_ADDON_NO_BUILD',
          `screenshot has no build for linux-x64-glibc (built for darwin-arm64, darwin-x64)${noBuildAdvice('screenshot', 'linux-x64-glibc')}`,
        ],
        [true, 'ERR_ADDON_NO_BUILD', `ostrel has no build for linux-x64-glibc (built for win32-arm64, win32-x64)${noBuildAdvice('ostrel', 'linux-x64-glibc')}`],
      ]);
      assert.deepStrictEqual(keys, ['SetPriority']);
      if (process.getuid() === 0) {
        assert.deepStrictEqual([answer, after], [before === -20 ? '-20' : `${before} -> -20`, -20]);
      } else {
        assert.deepStrictEqual([answer, after], ['setpriority ERROR: Permission denied', before]);
      }
      assert.deepStrictEqual(constantsSeen(constants), CONSTANTS);
      assert.strictEqual(r.stdout, '');
    });
  }
});

test('installed by name in the Windows node.exe under Wine', lane, () => {
  const { app } = release();
  const wine = require('../hosts/wine');
  const r = runScenario({
    host: 'wine',
    env: { APP: wine.toHostPath(app) },
    scenario: `(addon, record, require) => {
      const app = require('module').createRequire(require('path').join(process.env.APP, 'package.json'));
      const constants = (${loadConstants})(app);
      const errorOf = ${errorOf};
      record(process.version);
      record(['quietude', 'screenshot', 'pomerine'].map((name) => errorOf(app, '@desktop-addons/' + name)));
      const ostrel = app('@desktop-addons/ostrel');
      const { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, REG_SZ, REG_DWORD } = app('@desktop-addons/ostrel/constants');
      record(Object.keys(ostrel));
      const key = 'Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion';
      const values = ostrel.GetRegistryKeyValues(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY);
      record([ostrel.IsRegistryKeyExists(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY), typeof values.ProductName, typeof values.CurrentVersion]);
      const own = 'Software\\\\desktop-addons-package-check-' + process.pid;
      record([
        ostrel.CreateRegistryKey(HKEY_CURRENT_USER, own, 0),
        ostrel.SetRegistryKeyValue(HKEY_CURRENT_USER, own, 0, 'Theme', 'dark', REG_SZ),
        ostrel.SetRegistryKeyValue(HKEY_CURRENT_USER, own, 0, 'Count', 300, REG_DWORD),
        ostrel.GetRegistryKeyValues(HKEY_CURRENT_USER, own, 0),
        ostrel.DeleteRegistryKeyTree(HKEY_CURRENT_USER, own),
      ].map((v) => (v === undefined ? 'undefined' : v)));
      record(constants);
    }`,
  });
  assert.strictEqual(r.failure, null);
  const [version, errors, keys, system, own, constants] = r.results;
  assert.strictEqual(version, `v${require('../hosts/wine').NODE_EXE.split(path.sep).at(-2)}`);
  assert.match(version, /^v22\./);
  assert.deepStrictEqual(errors, [
    [true, 'ERR_ADDON_NO_BUILD', `quietude has no build for win32-x64 (built for darwin-arm64, darwin-x64)${noBuildAdvice('quietude', 'win32-x64')}`],
    [true, 'ERR_ADDON_NO_BUILD', `screenshot has no build for win32-x64 (built for darwin-arm64, darwin-x64)${noBuildAdvice('screenshot', 'win32-x64')}`],
    [
      true,
      'ERR_ADDON_NO_BUILD',
      `pomerine has no build for win32-x64 (built for darwin-arm64, darwin-x64, linux-x64-glibc)${noBuildAdvice('pomerine', 'win32-x64')}`,
    ],
  ]);
  assert.deepStrictEqual(keys, EXPORTS);
  assert.deepStrictEqual(system, [true, 'string', 'string']);
  assert.deepStrictEqual(own, ['undefined', 'undefined', 'undefined', { Theme: 'dark', Count: 300 }, true]);
  assert.deepStrictEqual(constantsSeen(constants), CONSTANTS);
  assert.strictEqual(r.stdout, '');
});

test('ES module hosts import the exports and constants by name, in every line', lane, async (t) => {
  const { app } = release();
  const probe = path.join(app, 'probe.mjs');
  fs.writeFileSync(
    probe,
    [
      "import { SetPriority } from '@desktop-addons/pomerine';",
      "import * as ostrel from '@desktop-addons/ostrel/constants';",
      "import { HKEY_CURRENT_USER } from '@desktop-addons/ostrel/constants';",
      'console.log(JSON.stringify([typeof SetPriority, HKEY_CURRENT_USER, ostrel.REG_DWORD]));',
    ].join('\n'),
  );
  // The names come from each line's own reading of index.js.
  for (const line of nodeLines()) {
    await t.test(line.name, () => {
      if (line.missing) assert.fail(line.missing);
      assert.strictEqual(execFileSync(line.exe, [probe], { encoding: 'utf8', cwd: app }), '["function",2147483649,4]\n');
    });
  }
  // Every export of the Windows addon is an ES name too (read from index.js,
  // as Node does, without loading the binary).
  const index = fs.readFileSync(path.join(app, 'node_modules', '@desktop-addons', 'ostrel', 'index.js'), 'utf8');
  assert.deepStrictEqual(esNames(index), EXPORTS);
});

// The code block under `heading` of the hosts' page.
function example(heading, lang) {
  const page = fs.readFileSync(path.join(ROOT, 'docs', 'hosts.md'), 'utf8');
  const m = section(page, heading).match(new RegExp('```' + lang + '\\n([^]*?)```'));
  assert.ok(m, `docs/hosts.md ${heading} has a ${lang} block`);
  return m[1];
}

test("the hosts' page's JavaScript and TypeScript examples compile against the installed packages and Node's types", lane, () => {
  const { app } = release();
  fs.writeFileSync(path.join(app, 'example.js'), example('## JavaScript', 'js'));
  fs.writeFileSync(path.join(app, 'example.ts'), example('## TypeScript', 'ts'));
  // @types/node as docs/hosts.md asks the application to install it.
  fs.writeFileSync(
    path.join(app, 'tsconfig.json'),
    JSON.stringify({
      compilerOptions: {
        strict: true,
        noEmit: true,
        module: 'nodenext',
        moduleResolution: 'nodenext',
        allowJs: true,
        checkJs: true,
        types: ['node'],
        typeRoots: [path.join(ROOT, 'node_modules', '@types')],
      },
      files: ['example.js', 'example.ts'],
    }),
  );
  typecheck(path.join(app, 'tsconfig.json'));
});

test("the hosts' page's JavaScript example, as written, in Wine's node.exe on a fresh profile", lane, (t) => {
  const { app } = release();
  const wine = require('../hosts/wine');
  const file = path.join(app, 'readme-example.js');
  fs.writeFileSync(file, example('## JavaScript', 'js'));
  // A prefix of its own: nothing of the lane's other tests is in its registry.
  const own = wine.privatePrefix('readme-example');
  t.after(() => own.close());
  const r = wine.runProgram(wine.NODE_EXE, [wine.toHostPath(file)], { timeout: 120000 });
  assert.deepStrictEqual([r.status, r.stdout.toString('utf8'), r.stderr], [0, 'theme dark\n', '']);
});

// The hosts' page's TypeScript example as written, in a CommonJS and in an
// ES-module application, each with the tsconfig.json of the pinned
// TypeScript's `tsc --init` and `"types": ["node"]` (the page's one
// change), compiled and run in this machine's node.
test("the hosts' page's TypeScript example compiles with tsc --init's settings and runs, in CommonJS and ES-module apps", lane, async (t) => {
  const { app } = release();
  const tsc = path.join(ROOT, 'node_modules', 'typescript', 'bin', 'tsc');
  // @types/node as docs/hosts.md asks the application to install it.
  const types = path.join(app, 'node_modules', '@types');
  if (!fs.existsSync(types)) fs.symlinkSync(path.join(ROOT, 'node_modules', '@types'), types);
  const isRoot = process.getuid() === 0;
  for (const type of ['commonjs', 'module']) {
    await t.test(type, () => {
      const dir = path.join(app, `ts-${type}`);
      fs.mkdirSync(dir);
      fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({ name: `ts-${type}`, private: true, type }));
      execFileSync(process.execPath, [tsc, '--init'], { cwd: dir, stdio: 'pipe' });
      const config = path.join(dir, 'tsconfig.json');
      const settings = fs.readFileSync(config, 'utf8');
      assert.match(settings, /^ {4}"types": \[\],$/m, "tsc --init's types default");
      fs.writeFileSync(config, settings.replace(/^ {4}"types": \[\],$/m, '    "types": ["node"],'));
      fs.writeFileSync(path.join(dir, 'example.ts'), example('## TypeScript', 'ts'));
      try {
        execFileSync(process.execPath, [tsc, '-p', dir], { cwd: dir, encoding: 'utf8' });
      } catch (error) {
        assert.fail(`tsc reported:\n${error.stdout}${error.stderr}`);
      }
      // Run in a child of its own: the example raises its own priority.
      const r = spawnSync(process.execPath, [path.join(dir, 'example.js')], { cwd: dir, encoding: 'utf8', env: { ...process.env, DESKTOP_ADDON_BUILDS: '' } });
      const raised = isRoot ? '0 -> -20' : 'refused: setpriority ERROR: Permission denied';
      assert.deepStrictEqual([r.status, r.stdout, r.stderr], [0, `${raised} not on this platform\n`, '']);
    });
  }
});
