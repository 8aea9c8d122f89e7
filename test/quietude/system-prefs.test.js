'use strict';
// The Mac's arrangement of preference suites (system-prefs.js), against a
// stand-in `defaults` that keeps each domain as a file: what the child sees
// while it runs, and that every real domain is as before afterwards, on
// every path out: a return, a throw, SIGINT, SIGTERM, an exit, and a SIGKILL
// followed by a new run; and that from macOS 13 on nothing is touched.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { withSystemPrefs, leftOutOnThisMac } = require('./system-prefs');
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
    backupDir: path.join(dir, 'Library', 'real-preferences'),
    version: '12.7.4',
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
  // The saved copy in its fixed place: suite -> bytes, or null when the
  // domain did not exist; null when there is none.
  const saved = () => {
    const manifest = path.join(options.backupDir, 'suites.json');
    if (!fs.existsSync(manifest)) return null;
    const { suites } = JSON.parse(fs.readFileSync(manifest, 'utf8'));
    return Object.fromEntries(Object.entries(suites).map(([suite, file]) => [suite, file && fs.readFileSync(path.join(options.backupDir, file))]));
  };
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));

  await t.test("while the child runs: the home's suites, none of the suites read that it lacks; others untouched", () => {
    // [name, real domains, home, suites read, what the child sees]
    const cases = [
      ["the home's flag replaces the real one", REAL, { prefs: h.oldPrefs(true) }, [OLD], (home) => ({ [OLD]: own(home, OLD), [NC]: REAL[NC] })],
      ['a suite read that the home lacks is gone', REAL, {}, [NC], () => ({ [OLD]: REAL[OLD] })],
      ['a suite the home holds is there, though nothing reads it', {}, { prefs: h.bigSurPrefs({}) }, [], (home) => ({ [NC]: own(home, NC) })],
    ];
    for (const [name, real, files, reads, sees] of cases) {
      const seen = arrange(real, files, reads, (home) => [domains(), sees(home), saved()]);
      assert.deepStrictEqual(seen[0], seen[1], name);
      // Saved whole before the first import: what each touched domain held.
      const touched = Object.keys(seen[2] || {});
      assert.deepStrictEqual(seen[2], Object.fromEntries(touched.map((suite) => [suite, real[suite] || null])), `${name}: saved`);
      assert.ok(touched.length > 0, `${name}: saved`);
      assert.deepStrictEqual(domains(), real, `${name}: put back`);
      assert.strictEqual(saved(), null, `${name}: the saved copy goes once put back`);
      assert.ok(!fs.existsSync(options.lockDir), `${name}: the lock is let go`);
    }
  });

  await t.test('put back on every path out; nothing run when nothing is read or held', () => {
    const boom = () =>
      arrange(REAL, { prefs: h.oldPrefs(true) }, [OLD], () => {
        throw new Error('child failed');
      });
    assert.throws(boom, /child failed/);
    assert.deepStrictEqual(domains(), REAL);
    // A suite the tool refuses: the case cannot be arranged, and says so.
    let ran = false;
    const refused = () =>
      arrange(REAL, { prefs: { [OLD]: 'doNotDisturb = (' } }, [OLD], () => {
        ran = true;
      });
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
    assert.strictEqual(
      arrange(REAL, {}, [OLD], () => 'ran'),
      'ran',
    );
    assert.deepStrictEqual(domains(), REAL);
  });

  // A process of its own holds the domains for a home with the flag and
  // ends while it does; `end` is what its child does then.
  const holder = (end) => {
    fs.readdirSync(store).forEach((f) => fs.rmSync(path.join(store, f)));
    for (const [domain, bytes] of Object.entries(REAL)) fs.writeFileSync(path.join(store, `${domain}.plist`), bytes);
    const home = h.makeHome({ prefs: h.oldPrefs(true) });
    const script = `
      const { spawnSync } = require('child_process');
      const { withSystemPrefs } = require(${JSON.stringify(require.resolve('./system-prefs'))});
      const options = JSON.parse(process.env.HOLDER_OPTIONS);
      withSystemPrefs(${JSON.stringify(home)}, [${JSON.stringify(OLD)}], () => { ${end} }, options);`;
    try {
      const r = spawnSync(process.execPath, ['-e', script], { env: { ...options.env, HOLDER_OPTIONS: JSON.stringify(options) }, encoding: 'utf8' });
      return { ...r, flag: own(home, OLD) };
    } finally {
      h.removeHome(home);
    }
  };

  await t.test('SIGINT, SIGTERM and an exit while the domains are held put them back first', () => {
    // [name, what the holder's child does, how the holder ends]
    const cases = [
      // The signal comes while the holder waits for its child, as a Ctrl-C or
      // a runner's SIGTERM does; the holder then still ends by that signal
      // (handled once the child is done, the domains put back).
      ['SIGTERM', "spawnSync(process.execPath, ['-e', 'process.kill(process.ppid, \"SIGTERM\")'])", { signal: 'SIGTERM', status: null }],
      ['SIGINT', "spawnSync(process.execPath, ['-e', 'process.kill(process.ppid, \"SIGINT\")'])", { signal: 'SIGINT', status: null }],
      ['exit', 'process.exit(7)', { signal: null, status: 7 }],
    ];
    for (const [name, end, how] of cases) {
      const r = holder(end);
      assert.deepStrictEqual({ signal: r.signal, status: r.status }, how, `${name}: ${r.stderr}`);
      assert.match(r.stderr, /^quietude: macOS 12\.7\.4: writing fixture preferences into this user's real domains com\.apple\.notificationcenterui/m, name);
      assert.deepStrictEqual(domains(), REAL, `${name}: put back`);
      assert.strictEqual(saved(), null, name);
      assert.ok(!fs.existsSync(options.lockDir), `${name}: the lock is let go`);
    }
  });

  await t.test('after a SIGKILL the next run puts the real domains back before it saves them', () => {
    const r = holder("process.kill(process.pid, 'SIGKILL')");
    assert.strictEqual(r.signal, 'SIGKILL');
    // Left behind: the fixture in the real domain, the saved copy, the lock.
    assert.deepStrictEqual(domains(), { ...REAL, [OLD]: r.flag });
    assert.deepStrictEqual(saved(), { [OLD]: REAL[OLD] });
    assert.ok(fs.existsSync(options.lockDir));
    // The next run holds another suite: the one left is back before its
    // child runs, and its own copy holds the real one.
    const home = h.makeHome({ prefs: h.bigSurPrefs({}) });
    try {
      const seen = withSystemPrefs(home, [NC], () => [domains(), saved()], options);
      assert.deepStrictEqual(seen, [{ [OLD]: REAL[OLD], [NC]: own(home, NC) }, { [NC]: REAL[NC] }]);
    } finally {
      h.removeHome(home);
    }
    assert.deepStrictEqual(domains(), REAL);
    assert.strictEqual(saved(), null);
  });

  await t.test('from macOS 13 on nothing is imported: the cases are left out', () => {
    // [version, home, suites read, left out]
    const cases = [
      ['12.7.4', { prefs: h.oldPrefs(true) }, [], false],
      ['13.0', { prefs: h.oldPrefs(true) }, [], true],
      ['15.3.1', { prefs: h.bigSurPrefs({}) }, [], true],
      ['26.1', {}, [OLD], true],
      ['26.1', {}, [], false], // nothing to touch
    ];
    for (const [version, files, reads, out] of cases) {
      const name = `${version} ${JSON.stringify(Object.keys(files.prefs || {}))} ${reads}`;
      let ran = false;
      const go = () =>
        arrange(REAL, files, reads, () => {
          ran = true;
        });
      const before = { ...options };
      options.version = version;
      try {
        if (out)
          assert.throws(go, new RegExp(`macOS ${version.replace(/\./g, '\\.')} reads neither preference suite; the user's real domains are left alone`), name);
        else go();
      } finally {
        Object.assign(options, before);
      }
      assert.strictEqual(ran, !out, name);
      assert.deepStrictEqual(domains(), REAL, name);
      assert.strictEqual(saved(), null, name);
      // The rows a Mac leaves out, with the diagnostic's reason.
      if (files.prefs) assert.strictEqual(Boolean(leftOutOnThisMac(files.prefs, version)), out, name);
    }
  });
});
