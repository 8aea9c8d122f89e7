'use strict';
// quietude: the entry (start-up and call lines), the dispatch by macOS
// version, the guard, and the old reader (a preference flag).
const test = require('node:test');
const assert = require('node:assert');
const { lines } = require('../harness');
const { query, readerOf, needsReaderOf, arrangeable, MACHINE_VERSION, GUARD } = require('./run');
const lanes = require('../lanes');
const { builds } = require('../harness');
const { typeCode, startupBlock } = require('../output');
const h = require('./fixtures/homes');
// What can change this suite's result: the library version, the compiler
// (Objective-C++, which gcc and clang compile differently) and the sanitizer.
const BUILDS = builds({ differs: ['version', 'compiler', 'sanitizer'] });

const X = 'com.apple.focus.work';
const APP = 'com.example.desktop';
// Homes, each with the readers it answers true for: the answers show which
// reader ran. A whole-day schedule covers now at any time of day.
const READER_HOMES = {
  'flag on': { files: { prefs: h.oldPrefs(true) }, on: ['old'] },
  'Big Sur switch on': { files: { prefs: h.bigSurPrefs({ userPref: { enabled: 1 } }) }, on: ['bigsur'] },
  'one assertion record': { files: { db: { 'Assertions.json': h.assertions(X) } }, on: ['monterey'] },
  'schedule covering now': {
    files: { db: { 'Assertions.json': h.assertions(), 'ModeConfigurations.json': h.configurations({ NONE: [h.window(0, 0, 24)] }) } },
    on: ['monterey'],
  },
  'this app on the allowed list': {
    files: { db: { 'Assertions.json': h.assertions(X), 'ModeConfigurationsSecure.json': h.secure({ [X]: [APP] }) } },
    bundle: APP,
    on: [],
  },
  'no Focus database': { files: { db: null }, on: [] },
  // Left over from before the Focus database: not the system's flag from 12 on.
  'stale flag, empty database': { files: { prefs: h.oldPrefs(true), db: { 'Assertions.json': h.assertions() } }, on: ['old'] },
};
const VERSIONS = [
  ['10.14.6', 'old'],
  ['10.15.7', 'old'],
  ['10.15', 'old'],
  ['10.16.0', 'bigsur'],
  ['10.16', 'bigsur'],
  ['11.0.0', 'bigsur'],
  ['11.7.10', 'bigsur'],
  ['12.0.0', 'monterey'],
  ['12.7.4', 'monterey'],
  // The Focus database is the store on every later major too.
  ['13.0.0', 'monterey'],
  ['13.6.1', 'monterey'],
  ['14.2.1', 'monterey'],
  ['15.0.0', 'monterey'],
  ['26.0.0', 'monterey'],
  ['26.1.0', 'monterey'],
  ['27.0', 'monterey'],
  ['9.9.9', 'old'],
  [null, 'monterey'], // unset: the stand-in reports 14.0.0
];
// A Focus home the readers from 12 on answer true for, and one that raises.
const FOCUS_VERSION = '14.2.1';
const FOCUS_ON = { db: { 'Assertions.json': h.assertions(X) } };
const FOCUS_RAISES = { db: { 'Assertions.json': { data: [] } } };

for (const build of BUILDS) {
  test(`quietude ${build.name}`, async (t) => {
    await t.test('each version runs its reader', (tt) => {
      // On a Mac only the machine's own version (see run.js).
      const rows = lanes.apple === 'macos' ? [[MACHINE_VERSION, readerOf(MACHINE_VERSION)]] : VERSIONS;
      if (rows.length < VERSIONS.length) tt.diagnostic(`only this Mac's ${MACHINE_VERSION}: MACOS_STANDIN_VERSION exists only off macOS`);
      const kinds = arrangeable(
        tt,
        Object.entries(READER_HOMES),
        ([, k]) => k.files,
        ([, k]) => k.bundle,
      );
      const homes = kinds.map(([, kind]) => h.makeHome(kind.files));
      try {
        const steps = [];
        const expected = [];
        for (const [version, reader] of rows) {
          kinds.forEach(([name, kind], i) => {
            steps.push({ HOME: homes[i], MACOS_STANDIN_VERSION: version, MACOS_STANDIN_BUNDLE_ID: kind.bundle || null });
            expected.push(`${version} ${name}: ${kind.on.includes(reader)}`);
          });
        }
        const r = query(build, { steps });
        assert.strictEqual(r.stdout, '');
        assert.deepStrictEqual(r.logs, []);
        assert.deepStrictEqual(
          r.results.map((v, i) => expected[i].replace(/true|false$/, String(v))),
          expected,
        );
      } finally {
        homes.forEach(h.removeHome);
      }
    });

    await t.test('old reader: the boolean reading of "doNotDisturb"; missing reads false, silently', needsReaderOf('10.15.0'), (t) => {
      const cases = [
        ['true', { prefs: h.oldPrefs(true) }, true],
        ['false', { prefs: h.oldPrefs(false) }, false],
        ['1', { prefs: h.oldPrefs(1) }, true],
        ['0', { prefs: h.oldPrefs(0) }, false],
        ['-7', { prefs: h.oldPrefs(-7) }, true],
        ['text YES', { prefs: h.oldPrefs('YES') }, true],
        ['text 0', { prefs: h.oldPrefs('0') }, false],
        ['no key', { prefs: { 'com.apple.notificationcenterui': { other: true } } }, false],
        ['no suite file', {}, false],
        ['another suite only', { prefs: { 'com.apple.ncprefs': { doNotDisturb: true } } }, false],
        ['not a plist', { prefs: { 'com.apple.notificationcenterui': 'doNotDisturb = (' } }, false],
        ['a plist list', { prefs: { 'com.apple.notificationcenterui': ['doNotDisturb'] } }, false],
        [
          'XML plist',
          {
            prefs: {
              'com.apple.notificationcenterui':
                '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>doNotDisturb</key><true/></dict></plist>\n',
            },
          },
          true,
        ],
      ];
      const rows = arrangeable(t, cases, ([, files]) => files);
      const homes = rows.map(([, files]) => h.makeHome(files));
      try {
        const r = query(build, { version: '10.15.0', steps: homes.map((HOME) => ({ HOME })) });
        assert.deepStrictEqual(r.logs, []);
        assert.deepStrictEqual(r.stray, []);
        assert.deepStrictEqual(
          r.results.map((v, i) => [rows[i][0], v]),
          rows.map(([n, , want]) => [n, want]),
        );
      } finally {
        homes.forEach(h.removeHome);
      }
    });

    await t.test('old reader: a value without a boolean reading reaches the guard once', needsReaderOf('10.15.0'), () => {
      for (const [name, value] of [
        ['dictionary', { on: true }],
        ['list', [1]],
        ['data', Buffer.from('01', 'hex')],
      ]) {
        const r = query(build, { version: '10.15.0', files: { prefs: h.oldPrefs(value) } });
        assert.deepStrictEqual(r.results, [false], name);
        assert.strictEqual(r.logs.length, 1, name);
        assert.match(r.logs[0], GUARD, name);
        assert.deepStrictEqual(r.stray, [], name);
      }
    });

    const v = build.version;
    const type = (n) => typeCode(v, n);
    const startup = startupBlock(v, 'quietude', ['GetQuietude']);
    const call = (result, dump) => [
      '',
      '[NAPI-UTILS] [quietude/GetQuietude] Calling method: "GetQuietude"',
      ...dump,
      `[NAPI-UTILS] [quietude/GetQuietude] returns boolean: ${result}`,
      '',
    ];
    const noArgs = ['[NAPI-UTILS] [quietude/GetQuietude] With no argument'];
    const twoArgs = [
      '[NAPI-UTILS] [quietude/GetQuietude] With 2 argument(s)',
      `[NAPI-UTILS] [quietude/GetQuietude] #0: IsNumber ${type(3)} = 7`,
      `[NAPI-UTILS] [quietude/GetQuietude] #1: IsString ${type(4)} = "x"`,
    ];

    await t.test('start-up and call lines follow DEBUG', needsReaderOf(FOCUS_VERSION), () => {
      const on = FOCUS_ON;
      const cases = [
        ['napi', {}, lines('[NAPI-UTILS] DEBUG=napi', startup, call('true', noArgs))],
        // Arguments are ignored, but the dump lists them.
        ['napi', { args: [7, 'x'] }, lines('[NAPI-UTILS] DEBUG=napi', startup, call('true', twoArgs))],
        ['quietude', {}, v === 3 ? lines('[NAPI-UTILS] DEBUG=quietude', startup, call('true', noArgs)) : lines('[NAPI-UTILS] DEBUG=quietude')],
        ['pomerine', {}, lines('[NAPI-UTILS] DEBUG=pomerine')],
        ['', {}, lines('[NAPI-UTILS] DEBUG=')],
        [undefined, {}, ''],
      ];
      for (const [debug, extra, want] of cases) {
        const r = query(build, { version: FOCUS_VERSION, debug, files: on, ...extra });
        assert.strictEqual(r.stdout, want, `DEBUG=${debug}`);
        assert.deepStrictEqual(r.results, [true]);
        assert.deepStrictEqual(r.logs, []);
      }
      // A guarded failure still answers a boolean through the frame.
      const r = query(build, { version: FOCUS_VERSION, debug: 'napi', files: FOCUS_RAISES });
      assert.strictEqual(r.stdout, lines('[NAPI-UTILS] DEBUG=napi', startup, call('false', noArgs)));
      assert.deepStrictEqual(r.results, [false]);
      assert.strictEqual(r.logs.length, 1);
    });

    await t.test('every call reads the stores afresh', needsReaderOf(FOCUS_VERSION), () => {
      // The answer follows the store from call to call: one kept from an
      // earlier call would show as a repeated answer.
      const on = h.makeHome(FOCUS_ON);
      const off = h.makeHome({ db: { 'Assertions.json': h.assertions() } });
      try {
        const r = query(build, { version: FOCUS_VERSION, home: on, steps: [{}, { HOME: off }, { HOME: on }] });
        assert.deepStrictEqual(r.results, [true, false, true]);
      } finally {
        [on, off].forEach(h.removeHome);
      }
    });
  });
}
