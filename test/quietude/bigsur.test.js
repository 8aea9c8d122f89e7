'use strict';
// quietude on Big Sur (10.16, 11.x): the manual switch, the schedule and its
// window rule (start included, end excluded, past midnight, start = end).
const test = require('node:test');
const assert = require('node:assert');
const { query, canSetClock, needsReaderOf, GUARD } = require('./run');
const { builds } = require('../harness');
const h = require('./fixtures/homes');
// What can change this suite's result: the library version, the compiler
// (Objective-C++, which gcc and clang compile differently) and the sanitizer.
const BUILDS = builds({ differs: ['version', 'compiler', 'sanitizer'] });

const BIG_SUR = '11.6.0';

// Runs a table [name, files, expected] in one child at one time of day and
// checks that nothing was logged.
function table(build, cases, options = {}) {
  const homes = cases.map(([, files]) => h.makeHome(files));
  try {
    const r = query(build, { version: BIG_SUR, ...options, steps: homes.map((HOME) => ({ HOME })) });
    assert.deepStrictEqual(r.logs, [], options.at);
    assert.deepStrictEqual(r.stray, []);
    assert.strictEqual(r.stdout, '');
    const label = (name) => `${options.at || 'any time'} ${name}`;
    assert.deepStrictEqual(
      r.results.map((v, i) => [label(cases[i][0]), v]),
      cases.map(([n, , want]) => [label(n), want]),
    );
  } finally {
    homes.forEach(h.removeHome);
  }
}

const prefs = (dnd) => ({ prefs: h.bigSurPrefs(dnd) });

for (const build of BUILDS) {
  test(`quietude Big Sur ${build.name}`, needsReaderOf(BIG_SUR), async (t) => {
    await t.test('manual switch and missing stores, at any time', () => {
      table(build, [
        ['userPref enabled 1, no schedule', prefs({ userPref: { enabled: 1 } }), true],
        ['userPref enabled 1 wins over a schedule that never matches', prefs({ userPref: { enabled: 1 }, ...h.schedule(600, 600) }), true],
        ['userPref enabled true (reads as 1)', prefs({ userPref: { enabled: true } }), true],
        ['userPref enabled 2 does not count', prefs({ userPref: { enabled: 2 } }), false],
        ['userPref enabled "1" text', prefs({ userPref: { enabled: ' 1' } }), true],
        ['userPref without enabled', prefs({ userPref: {} }), false],
        ['no dnd_prefs', { prefs: { 'com.apple.ncprefs': { other: 1 } } }, false],
        ['no suite file', {}, false],
        ['dnd_prefs is not a plist', prefs(Buffer.from('\x00\x01garbage(', 'latin1')), false],
        ['dnd_prefs is text, not data', { prefs: { 'com.apple.ncprefs': { dnd_prefs: 'bplist00' } } }, false],
        ['empty plist dictionary', prefs({}), false],
        ['schedule enabled 0', prefs(h.schedule(0, 1440, 0)), false],
        ['schedule enabled 2', prefs(h.schedule(0, 1440, 2)), false],
        ['schedule without enabled', prefs({ scheduledTime: { start: 0, end: 1440 } }), false],
        ['schedule enabled 1 without end', prefs({ scheduledTime: { enabled: 1, start: 0 } }), false],
        ['schedule enabled 1 without start', prefs({ scheduledTime: { enabled: 1, end: 1440 } }), false],
        ['schedule covering the whole day', prefs(h.schedule(0, 1440)), true],
        ['schedule of negative bounds, compared as they are', prefs(h.schedule(-5, 2000)), true],
      ]);
    });

    // [time, [name, start, end, expected]...]: one child per time of day.
    const WINDOWS = [
      [
        '23:30',
        [
          ['22:00-07:00', 1320, 420, true],
          ['09:00-17:00', 540, 1020, false],
          ['10:00-10:00', 600, 600, false],
        ],
      ],
      [
        '06:59',
        [
          ['22:00-07:00', 1320, 420, true],
          ['09:00-17:00', 540, 1020, false],
        ],
      ],
      ['07:00', [['22:00-07:00', 1320, 420, false]]],
      [
        '12:00',
        [
          ['22:00-07:00', 1320, 420, false],
          ['09:00-17:00', 540, 1020, true],
        ],
      ],
      [
        '09:00',
        [
          ['09:00-17:00', 540, 1020, true],
          ['22:00-07:00', 1320, 420, false],
        ],
      ],
      ['08:59', [['09:00-17:00', 540, 1020, false]]],
      ['16:59', [['09:00-17:00', 540, 1020, true]]],
      ['17:00', [['09:00-17:00', 540, 1020, false]]],
      [
        '10:00',
        [
          ['10:00-10:00', 600, 600, false],
          ['00:00-00:00', 0, 0, false],
        ],
      ],
      [
        '00:00',
        [
          ['00:00-00:00', 0, 0, false],
          ['22:00-07:00', 1320, 420, true],
          ['00:00-00:01', 0, 1, true],
        ],
      ],
    ];
    await t.test('window rule', { skip: !canSetClock(build) && 'no clock steering here (see run.js)' }, () => {
      for (const [at, windows] of WINDOWS) {
        table(
          build,
          windows.map(([name, s, e, want]) => [name, prefs(h.schedule(s, e)), want]),
          { at },
        );
      }
    });

    await t.test('the local time is the calendar of TZ', { skip: !canSetClock(build) && 'no clock steering here' }, () => {
      // 23:30 in Berlin is 22:30 in UTC: only the local hour counts.
      const files = [['23:00-23:59', prefs(h.schedule(1380, 1439)), true]];
      table(build, files, { at: '23:30', tz: 'Europe/Berlin' });
      table(build, [['22:00-23:00', prefs(h.schedule(1320, 1380)), false]], { at: '23:30', tz: 'Europe/Berlin' });
    });

    await t.test('a value of the wrong kind reaches the guard once', () => {
      const cases = [
        ['userPref is text', { userPref: 'on' }],
        ['userPref enabled is a dictionary', { userPref: { enabled: {} } }],
        ['userPref is a list', { userPref: [1] }],
        ['scheduledTime is a number', { scheduledTime: 3 }],
        ['schedule enabled is a list', { scheduledTime: { enabled: [], start: 1, end: 2 } }],
        ['schedule start is data', { scheduledTime: { enabled: 1, start: Buffer.alloc(2), end: 2 } }],
        ['the plist is a list', [{ userPref: { enabled: 1 } }]],
      ];
      for (const [name, dnd] of cases) {
        const r = query(build, { version: BIG_SUR, files: prefs(dnd) });
        assert.deepStrictEqual(r.results, [false], name);
        assert.strictEqual(r.logs.length, 1, name);
        assert.match(r.logs[0], GUARD, name);
        assert.deepStrictEqual(r.stray, [], name);
      }
    });
  });
}
