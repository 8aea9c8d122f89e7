'use strict';
// quietude on Monterey (12.x): the Focus database's JSON files. Assertion
// records, the active mode ("NONE" looked up literally), schedule triggers,
// the allowed list, and the two file messages of readJSONData:.
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { query, canSetClock, needsReaderOf, arrangeable, NEEDS_BUNDLE_ID, GUARD } = require('./run');
const { builds } = require('../harness');
const h = require('./fixtures/homes');
// What can change this suite's result: the library version, the compiler
// (Objective-C++, which gcc and clang compile differently) and the sanitizer.
const BUILDS = builds({ differs: ['version', 'compiler', 'sanitizer'] });

const MONTEREY = '12.6.0';
const X = 'com.apple.focus.work';

// A table [name, files, bundle, expected] in one child (one time of day),
// nothing logged; on a Mac without the rows it cannot arrange (run.js).
function table(t, build, rows, options = {}) {
  const cases = arrangeable(
    t,
    rows,
    ([, files]) => files,
    ([, , bundle]) => bundle,
  );
  const homes = cases.map(([, files]) => h.makeHome(files));
  try {
    const steps = homes.map((HOME, i) => ({ HOME, MACOS_STANDIN_BUNDLE_ID: cases[i][2] === undefined ? null : cases[i][2] }));
    const r = query(build, { version: MONTEREY, ...options, steps });
    assert.deepStrictEqual(r.logs, []);
    assert.deepStrictEqual(r.stray, []);
    assert.strictEqual(r.stdout, '');
    const label = (name) => `${options.at || 'any time'} ${name}`;
    assert.deepStrictEqual(
      r.results.map((v, i) => [label(cases[i][0]), v]),
      cases.map(([n, , , want]) => [label(n), want]),
    );
  } finally {
    homes.forEach(h.removeHome);
  }
}

// One child for one home; its log lines come back for exact checks.
function single(build, files, options = {}) {
  const home = h.makeHome(files);
  try {
    const r = query(build, { version: MONTEREY, home, ...options });
    assert.strictEqual(r.stdout, '');
    assert.deepStrictEqual(r.stray, []);
    return { ...r, home, db: path.join(home, 'Library', 'DoNotDisturb', 'DB') };
  } finally {
    h.removeHome(home);
  }
}

const db = (files) => ({ db: files });
// The file lines of readJSONData:, naming the expanded path.
const OPEN = (dir, file) => new RegExp(`^Failed to open ${dir}/${file}, error .+$`);
const PARSE = (dir, file) => new RegExp(`^Failed to parse dict ${dir}/${file}, error .+$`);
const ALLOWED_X = h.secure({ [X]: ['x.y.z'] });

for (const build of BUILDS) {
  test(`quietude Monterey ${build.name}`, needsReaderOf(MONTEREY), async (t) => {
    await t.test('assertions and the allowed list, at any time', (tt) => {
      const onX = { 'Assertions.json': h.assertions(X), 'ModeConfigurationsSecure.json': ALLOWED_X };
      table(tt, build, [
        ['no files at all', {}, 'x.y.z', false],
        ['no Assertions.json, no trigger under NONE', db({ 'ModeConfigurations.json': h.configurations({ [X]: [h.window(0, 0, 24)] }) }), undefined, false],
        ['storeAssertionRecords empty: not on', db({ 'Assertions.json': h.assertions() }), undefined, false],
        ['no storeAssertionRecords: not on', db({ 'Assertions.json': { data: [{}] } }), undefined, false],
        ['record for X, no bundle identifier', db(onX), undefined, true],
        ['record for X, bundle x.y.z: allowed by key', db(onX), 'x.y.z', false],
        ['record for X, bundle x.y.z.extra: contains the key', db(onX), 'x.y.z.extra', false],
        ['record for X, bundle prefix.x.y.z: contains the key', db(onX), 'prefix.x.y.z', false],
        ['record for X, bundle x.y: not allowed', db(onX), 'x.y', true],
        ['record for X, bundle X.Y.Z: containment is case-sensitive', db(onX), 'X.Y.Z', true],
        ['record for X, allowed list of another mode only', db({ ...onX, 'ModeConfigurationsSecure.json': h.secure({ other: ['x.y.z'] }) }), 'x.y.z', true],
        [
          'record for X, no secureConfiguration for X',
          db({ ...onX, 'ModeConfigurationsSecure.json': { data: [{ secureModeConfigurations: { [X]: {} } }] } }),
          'x.y.z',
          true,
        ],
        ['record for X, no ModeConfigurationsSecure.json', db({ 'Assertions.json': h.assertions(X) }), 'x.y.z', true],
        [
          'record for X, allowed key with any value',
          db({
            ...onX,
            'ModeConfigurationsSecure.json': {
              data: [{ secureModeConfigurations: { [X]: { secureConfiguration: { allowedApplications: { 'x.y.z': null } } } } }],
            },
          }),
          'x.y.z',
          false,
        ],
        ['first record decides the mode', db({ ...onX, 'Assertions.json': h.assertions(X, 'other') }), 'x.y.z', false],
        ["second record's mode is not consulted", db({ ...onX, 'Assertions.json': h.assertions('other', X) }), 'x.y.z', true],
        [
          'first record without assertionDetails: mode absent, on, not allowed',
          db({ ...onX, 'Assertions.json': h.assertions({ assertionStartDateTimestamp: 1 }) }),
          'x.y.z',
          true,
        ],
        ['first record without a mode identifier', db({ ...onX, 'Assertions.json': h.assertions({ assertionDetails: {} }) }), 'x.y.z', true],
        [
          'mode NONE by assertion is looked up literally',
          db({ 'Assertions.json': h.assertions('NONE'), 'ModeConfigurationsSecure.json': h.secure({ NONE: ['x.y.z'] }) }),
          'x.y.z',
          false,
        ],
        // GNUstep counts "" as contained in every text (macOS's rangeOfString:
        // finds no empty text): this checks GNUstep's answer.
        ['GNUstep: an allowed key "" lets every bundle through', db({ ...onX, 'ModeConfigurationsSecure.json': h.secure({ [X]: [''] }) }), 'a.b', false],
        ['a Big Sur store is not read on 12.x', { prefs: h.bigSurPrefs({ userPref: { enabled: 1 } }) }, undefined, false],
        // Start 35791395 h is past 2^31 minutes: the sum wraps in 32 bits (no
        // overflow fault, which the sanitizer builds would trap) to a negative
        // start, below now at every time of day; the end is 24:00.
        ['start minutes beyond 32 bits wrap', db({ 'ModeConfigurations.json': h.configurations({ NONE: [h.window(35791395, 59, 24)] }) }), undefined, true],
        ['end minutes beyond 32 bits wrap', db({ 'ModeConfigurations.json': h.configurations({ NONE: [h.window(0, 0, 35791395)] }) }), undefined, true],
      ]);
    });

    await t.test('triggers: only those of the active mode, each tested', { skip: !canSetClock(build) && 'no clock steering here (see run.js)' }, (tt) => {
      const none = (...triggers) => db({ 'Assertions.json': h.assertions(), 'ModeConfigurations.json': h.configurations({ NONE: triggers }) });
      const night = h.window(22, 30, 7); // 1350 to 420
      const office = h.window(9, 0, 17, { timePeriodEndTimeMinute: 45 }); // ends at 1020
      const TIMES = [
        [
          '22:30',
          [
            ['22:30-07:00 start included', none(night), true],
            ['enabledSetting 1 is ignored', none({ ...night, enabledSetting: 1 }), false],
            ['enabledSetting 3 is ignored', none({ ...night, enabledSetting: 3 }), false],
            ['enabledSetting "2" text reads as 2', none({ ...night, enabledSetting: '2' }), true],
            [
              'trigger of mode X while the mode is NONE',
              db({ 'Assertions.json': h.assertions(), 'ModeConfigurations.json': h.configurations({ [X]: [night] }) }),
              false,
            ],
            ['NONE triggers with no Assertions.json at all', db({ 'ModeConfigurations.json': h.configurations({ NONE: [night] }) }), true],
            [
              'NONE triggers when the records list is missing',
              db({ 'Assertions.json': { data: [{}] }, 'ModeConfigurations.json': h.configurations({ NONE: [night] }) }),
              true,
            ],
            ['no start hour: skipped', none({ ...night, timePeriodStartTimeHour: undefined }), false],
            ['no end hour: skipped', none({ ...night, timePeriodEndTimeHour: undefined }), false],
            ['empty trigger list', none(), false],
          ],
        ],
        ['06:59', [['22:30-07:00 past midnight', none(night), true]]],
        ['07:00', [['22:30-07:00 end excluded', none(night), false]]],
        ['22:29', [['22:30-07:00 before the start', none(night), false]]],
        ['17:30', [['09:00-17:45 ends at 17:00: no end minute is read', none(office), false]]],
        [
          '16:59',
          [
            ['09:00-17:45 inside', none(office), true],
            ['two triggers, only the second covers now', none(night, office), true],
            ['two triggers, only the first covers now', none(office, night), true],
            ['start equal to end never matches', none(h.window(16, 0, 16)), false],
          ],
        ],
        [
          '09:00',
          [
            ['no start minute: the whole hour', none(h.trigger({ timePeriodStartTimeHour: 9, timePeriodEndTimeHour: 10 })), true],
            ['start minute 1', none(h.window(9, 1, 10)), false],
          ],
        ],
        ['08:59', [['no start minute, a minute early', none(h.trigger({ timePeriodStartTimeHour: 9, timePeriodEndTimeHour: 10 })), false]]],
      ];
      for (const [at, cases] of TIMES) {
        table(
          tt,
          build,
          cases.map(([name, files, want]) => [name, files, undefined, want]),
          { at },
        );
      }
      // Switched on by schedule, then the allowed list of NONE decides.
      const scheduled = {
        'Assertions.json': h.assertions(),
        'ModeConfigurations.json': h.configurations({ NONE: [night] }),
        'ModeConfigurationsSecure.json': h.secure({ NONE: ['x.y.z'] }),
      };
      table(
        tt,
        build,
        [
          ['on by schedule, allowed under NONE', db(scheduled), 'x.y.z', false],
          ['on by schedule, not allowed', db(scheduled), 'a.b', true],
        ],
        { at: '23:00' },
      );
    });

    await t.test('a file of the wrong shape reaches the guard once', (tt) => {
      const cases = [
        ['"data" is an empty list', { 'Assertions.json': { data: [] } }],
        ['"data" is a dictionary', { 'Assertions.json': { data: { storeAssertionRecords: [] } } }],
        ['"data" is text', { 'Assertions.json': { data: 'x' } }],
        ['the file is a list', { 'Assertions.json': [{ data: [] }] }],
        ['storeAssertionRecords is text', { 'Assertions.json': { data: [{ storeAssertionRecords: 'x' }] } }],
        ['storeAssertionRecords is a number', { 'Assertions.json': { data: [{ storeAssertionRecords: 3 }] } }],
        ["a trigger's enabledSetting is a dictionary", { 'ModeConfigurations.json': h.configurations({ NONE: [h.window(1, 0, 2, { enabledSetting: {} })] }) }],
        ["a trigger's enabledSetting is null", { 'ModeConfigurations.json': h.configurations({ NONE: [h.window(1, 0, 2, { enabledSetting: null })] }) }],
        ["a trigger's start hour is a list", { 'ModeConfigurations.json': h.configurations({ NONE: [h.window([1], 0, 2)] }) }],
        ['the triggers are text', { 'ModeConfigurations.json': { data: [{ modeConfigurations: { NONE: { triggers: { triggers: 'x' } } } }] } }],
        [
          'the first record is text (with a bundle identifier)',
          { 'Assertions.json': h.assertions(X).data && { data: [{ storeAssertionRecords: ['x'] }] } },
          'x.y.z',
        ],
        ['assertionDetails is a number (with a bundle identifier)', { 'Assertions.json': h.assertions({ assertionDetails: 5 }) }, 'x.y.z'],
        [
          'allowedApplications is a list',
          {
            'Assertions.json': h.assertions(X),
            'ModeConfigurationsSecure.json': { data: [{ secureModeConfigurations: { [X]: { secureConfiguration: { allowedApplications: ['x.y.z'] } } } }] },
          },
          'x.y.z',
        ],
        ['secure "data" is empty', { 'Assertions.json': h.assertions(X), 'ModeConfigurationsSecure.json': { data: [] } }, 'x.y.z'],
      ];
      for (const [name, files, bundle] of arrangeable(
        tt,
        cases,
        ([, files]) => db(files),
        ([, , bundle]) => bundle,
      )) {
        const r = single(build, db(files), { bundle });
        assert.deepStrictEqual(r.results, [false], name);
        assert.strictEqual(r.logs.length, 1, `${name}: ${r.logs.join(' | ')}`);
        assert.match(r.logs[0], GUARD, name);
      }
      // Without a bundle identifier no mode is read, so the same record answers on.
      const r = single(build, db({ 'Assertions.json': h.assertions({ assertionDetails: 5 }) }));
      assert.deepStrictEqual([r.results, r.logs], [[true], []]);
    });

    await t.test('files that cannot be read or parsed: one line per read, then missing', () => {
      // Assertions.json is read twice on the way to "off": by enabledByAssertion
      // and by getActiveFocusMode inside enabledBySchedule.
      let r = single(build, db({ 'Assertions.json': h.DIRECTORY }));
      assert.deepStrictEqual(r.results, [false]);
      assert.strictEqual(r.logs.length, 2, r.logs.join(' | '));
      r.logs.forEach((l) => assert.match(l, OPEN(r.db, 'Assertions.json')));

      r = single(build, db({ 'Assertions.json': '{"data": [' }));
      assert.deepStrictEqual(r.results, [false]);
      assert.strictEqual(r.logs.length, 2);
      r.logs.forEach((l) => assert.match(l, PARSE(r.db, 'Assertions.json')));

      r = single(build, db({ 'Assertions.json': h.assertions(), 'ModeConfigurations.json': 'not json' }));
      assert.deepStrictEqual(r.results, [false]);
      assert.strictEqual(r.logs.length, 1);
      assert.match(r.logs[0], PARSE(r.db, 'ModeConfigurations.json'));

      // "~" is the HOME of the call: each read names the expanded path.
      r = single(build, db({ 'ModeConfigurations.json': h.DIRECTORY }));
      assert.strictEqual(r.logs.length, 1);
      assert.match(r.logs[0], OPEN(r.db, 'ModeConfigurations.json'));
    });

    await t.test('an allowed list that cannot be parsed: the app is not allowed', NEEDS_BUNDLE_ID, () => {
      // Only a host with a bundle identifier reads it.
      const r = single(build, db({ 'Assertions.json': h.assertions(X), 'ModeConfigurationsSecure.json': '' }), { bundle: 'x.y.z' });
      assert.deepStrictEqual(r.results, [true]);
      assert.strictEqual(r.logs.length, 1);
      assert.match(r.logs[0], PARSE(r.db, 'ModeConfigurationsSecure.json'));
    });
  });
}
