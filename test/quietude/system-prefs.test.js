'use strict';
// The Mac's arrangement of preference suites (system-prefs.js), against a
// stand-in `defaults` that keeps each domain as a file: what the child sees
// while it runs, and that every real domain is as before afterwards, on
// every path out.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { withSystemPrefs } = require('./system-prefs');
const h = require('./fixtures/homes');

const OLD = 'com.apple.notificationcenterui';
const NC = 'com.apple.ncprefs';

// read | export D P | import D P | delete: as macOS's tool answers them; an
// import takes binary plists only (the real one: dictionaries only). It
// fails if it is ever given the fixture home as CFFIXED_USER_HOME.
const FAKE = `
const fs = require('fs');
const [verb, domain, file] = process.argv.slice(2);
const at = require('path').join(process.env.FAKE_DEFAULTS, domain + '.plist');
if (process.env.CFFIXED_USER_HOME) { console.error('reads the fixture home'); process.exit(2); }
const missing = () => { console.error('Domain ' + domain + ' does not exist'); process.exit(1); };
if (verb === 'read') { if (!fs.existsSync(at)) missing(); }
else if (verb === 'export') { if (!fs.existsSync(at)) missing(); fs.copyFileSync(at, file); }
else if (verb === 'import') {
  const bytes = fs.readFileSync(file);
  if (!bytes.subarray(0, 8).equals(Buffer.from('bplist00'))) { console.error('not a dictionary'); process.exit(1); }
  fs.writeFileSync(at, bytes);
} else if (verb === 'delete') { if (!fs.existsSync(at)) missing(); fs.rmSync(at); }
else process.exit(3);
`;

test('preference suites where a Mac reads them', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quietude-fake-defaults-'));
  const store = path.join(dir, 'domains');
  fs.mkdirSync(store);
  fs.writeFileSync(path.join(dir, 'defaults.js'), FAKE);
  const options = {
    tool: [process.execPath, path.join(dir, 'defaults.js')],
    env: { ...process.env, FAKE_DEFAULTS: store, CFFIXED_USER_HOME: '/fixture' },
    lockDir: path.join(dir, 'lock'),
  };
  const REAL = { [OLD]: Buffer.from(h.bplist({ doNotDisturb: false, real: 1 })), [NC]: Buffer.from(h.bplist({ real: 2 })) };
  const domains = () => Object.fromEntries(fs.readdirSync(store).map((f) => [f.replace(/\.plist$/, ''), fs.readFileSync(path.join(store, f))]));
  const arrange = (real, files, reads, fn) => {
    fs.readdirSync(store).forEach((f) => fs.rmSync(path.join(store, f)));
    for (const [domain, bytes] of Object.entries(real)) fs.writeFileSync(path.join(store, `${domain}.plist`), bytes);
    const home = h.makeHome(files);
    try {
      return withSystemPrefs(home, reads, () => fn(home), options);
    } finally {
      h.removeHome(home);
    }
  };
  const own = (home, suite) => fs.readFileSync(path.join(home, 'Library', 'Preferences', `${suite}.plist`));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));

  await t.test('while the child runs: the home\'s suites, none of the suites read that it lacks; others untouched', () => {
    // [name, real domains, home, suites read, what the child sees]
    const cases = [
      ['the home\'s flag replaces the real one', REAL, { prefs: h.oldPrefs(true) }, [OLD], (home) => ({ [OLD]: own(home, OLD), [NC]: REAL[NC] })],
      ['a suite read that the home lacks is gone', REAL, {}, [NC], () => ({ [OLD]: REAL[OLD] })],
      ['a suite the home holds is there, though nothing reads it', {}, { prefs: h.bigSurPrefs({}) }, [], (home) => ({ [NC]: own(home, NC) })],
    ];
    for (const [name, real, files, reads, sees] of cases) {
      const seen = arrange(real, files, reads, (home) => [domains(), sees(home)]);
      assert.deepStrictEqual(seen[0], seen[1], name);
      assert.deepStrictEqual(domains(), real, `${name}: put back`);
      assert.ok(!fs.existsSync(options.lockDir), `${name}: the lock is let go`);
    }
  });

  await t.test('put back on every path out; nothing run when nothing is read or held', () => {
    const boom = () => arrange(REAL, { prefs: h.oldPrefs(true) }, [OLD], () => { throw new Error('child failed'); });
    assert.throws(boom, /child failed/);
    assert.deepStrictEqual(domains(), REAL);
    // A suite the tool refuses: the case cannot be arranged, and says so.
    let ran = false;
    const refused = () => arrange(REAL, { prefs: { [OLD]: 'doNotDisturb = (' } }, [OLD], () => { ran = true; });
    assert.throws(refused, new RegExp(`the home's ${OLD} cannot be stored where this Mac reads preferences.*not a dictionary`));
    assert.strictEqual(ran, false);
    assert.deepStrictEqual(domains(), REAL);
    // The Focus reader reads no suite: a home without any touches nothing
    // (a tool that does not exist would fail).
    const none = withSystemPrefs(dir, [], () => 'ran', { ...options, tool: [path.join(dir, 'no-such-tool')] });
    assert.strictEqual(none, 'ran');
  });

  await t.test('a lock left by an ended process is taken over', () => {
    fs.mkdirSync(options.lockDir);
    fs.writeFileSync(path.join(options.lockDir, 'pid'), '2147483646');
    assert.strictEqual(arrange(REAL, {}, [OLD], () => 'ran'), 'ran');
    assert.deepStrictEqual(domains(), REAL);
  });
});
