'use strict';
// An application bundled with esbuild (--bundle --platform=node), as
// bundlers do it: the package's index.js and loader are copied into the
// bundle, where __dirname is the bundle's folder. Bundled as a whole, the
// require gets the coded error saying what to do; with the packages marked
// external (the README's setting), the bundle requires them from
// node_modules at run time and the addon loads and works.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const esbuild = require('esbuild');
const { ROOT } = require('../harness');
const { installed } = require('./installed');

const BINARY = path.join(ROOT, 'build', 'linux-v3', 'pomerine.node');
const lane = {
  skip:
    process.platform !== 'linux' || process.arch !== 'x64'
      ? 'written for linux-x64 (glibc)'
      : !fs.existsSync(BINARY)
        ? `${path.relative(ROOT, BINARY)} not built`
        : false,
};

// The application: raises the priority of the process it is given, or
// prints the loader's error.
const APP = `'use strict';
let pomerine;
try {
  pomerine = require('@desktop-addons/pomerine');
} catch (error) {
  console.log(JSON.stringify({ code: error.code, message: error.message }));
  process.exit(0);
}
console.log(JSON.stringify({ answer: pomerine.SetPriority(Number(process.argv[2])) }));
`;

test('a bundled application (esbuild)', lane, async (t) => {
  const app = fs.mkdtempSync(path.join(os.tmpdir(), 'bundled-app-'));
  t.after(() => fs.rmSync(app, { recursive: true, force: true }));
  fs.writeFileSync(path.join(app, 'package.json'), '{"name":"host-app","version":"1.0.0","private":true}');
  fs.writeFileSync(path.join(app, 'main.js'), APP);
  installed(app, 'pomerine', { 'linux-x64-glibc': fs.readFileSync(BINARY) });
  const bundle = (name, options) => {
    const outfile = path.join(app, 'dist', name, 'main.js');
    esbuild.buildSync({ entryPoints: [path.join(app, 'main.js')], bundle: true, platform: 'node', outfile, logLevel: 'silent', ...options });
    return outfile;
  };
  const run = (file, pid) => {
    const r = spawnSync(process.execPath, [file, String(pid)], { cwd: app, encoding: 'utf8', env: { ...process.env, DESKTOP_ADDON_BUILDS: '' } });
    assert.deepStrictEqual([r.status, r.stderr], [0, '']);
    return JSON.parse(r.stdout);
  };
  const child = spawn('sleep', ['60'], { stdio: 'ignore' });
  t.after(() => child.kill('SIGKILL'));
  await t.test('bundled whole: ERR_ADDON_BUNDLED, nothing loaded', () => {
    const file = bundle('whole', {});
    assert.ok(fs.readFileSync(file, 'utf8').includes('runs outside its package'), 'the loader is in the bundle');
    assert.deepStrictEqual(run(file, child.pid), {
      code: 'ERR_ADDON_BUNDLED',
      message:
        `pomerine's loader runs outside its package (in ${path.dirname(file)}): a bundler moved it; ` +
        'mark @desktop-addons/* as external, so that the packages stay in node_modules with their binaries',
    });
    assert.strictEqual(os.getPriority(child.pid), 0);
  });
  await t.test("with --external:@desktop-addons/*: loads from node_modules and raises the child's priority", () => {
    const file = bundle('external', { external: ['@desktop-addons/*'] });
    assert.ok(!fs.readFileSync(file, 'utf8').includes('runs outside its package'), 'the loader stays in its package');
    const isRoot = process.getuid() === 0;
    assert.deepStrictEqual(run(file, child.pid), { answer: isRoot ? '0 -> -20' : 'setpriority ERROR: Permission denied' });
    assert.strictEqual(os.getPriority(child.pid), isRoot ? -20 : 0);
  });
});
