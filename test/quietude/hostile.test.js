'use strict';
// quietude with hostile home contents: corrupt, deep, huge and wrongly shaped
// stores never crash the host. Each answers false (a store of the right shape
// that says "on" answers true), silently when the store is missing or cannot
// be decoded, with one "Failed to parse dict" line per read of a Focus file
// that does not parse, and with the one guard line when a value of the wrong
// kind makes a lookup raise.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('crypto');
const { query, needsReaderOf, GUARD } = require('./run');
const { builds } = require('../harness');
const h = require('./fixtures/homes');
const lanes = require('../lanes');
const { nestedArrays } = require('./fixtures/bplist');
// What can change this suite's result: the library version, the compiler
// (Objective-C++, which gcc and clang compile differently) and the sanitizer.
const BUILDS = builds({ differs: ['version', 'compiler', 'sanitizer'] });

const parse = /^Failed to parse dict \S+\/Library\/DoNotDisturb\/DB\/Assertions\.json, error .+$/;
const TOO_DEEP = /^Failed to parse dict \S+\/Assertions\.json, error Too many nested arrays or dictionaries$/;

// Fixed random bytes: the same garbage every run.
const garbage = (size, seed) => {
  const out = Buffer.alloc(size);
  let block = Buffer.from(seed);
  for (let at = 0; at < size; at += block.length) {
    block = crypto.createHash('sha256').update(block).digest();
    block.copy(out, at);
  }
  return out;
};

// A binary plist whose one list holds itself.
const selfList = Buffer.concat([
  Buffer.from('bplist00', 'latin1'),
  Buffer.from([0xa1, 0x00, 0x00]),
  Buffer.from([0, 0, 0, 8]),
  Buffer.alloc(6),
  Buffer.from([4, 2]),
  Buffer.from([0, 0, 0, 0, 0, 0, 0, 1]),
  Buffer.alloc(8),
  Buffer.from([0, 0, 0, 0, 0, 0, 0, 11]),
]);

// A file is read whole however it arrives: a pad that spans many 64 KiB
// reads (the stand-in's read size) and passes a 1 MiB buffer puts the
// switch that decides the answer after all of them.
const PAST_BUFFERS = (1 << 20) + 1;

// Rows whose lines are GNUstep's own: macOS words the depth error its own
// way, and its JSON parser refuses a bare number or null at the top (a parse
// line) where GNUstep's hands the value on to a lookup that raises.
const GNUSTEP_TEXT = lanes.onlyOn('gnustep', "the error text is GNUstep's; macOS words it its own way");
const GNUSTEP_FRAGMENT = lanes.onlyOn('gnustep', 'GNUstep decodes a top-level number or null; macOS refuses it as a parse error');

// [name, version, files, expected result, expected log lines (patterns), lane options]
const CASES = [
  // Preference suites: missing or undecodable is no error.
  ['suite of random bytes', '10.15.0', { prefs: { 'com.apple.notificationcenterui': garbage(4 << 20, 'a') } }, false, []],
  ['suite truncated binary plist', '10.15.0', { prefs: { 'com.apple.notificationcenterui': h.bplist({ doNotDisturb: true }).subarray(0, 20) } }, false, []],
  ['suite 60000 lists deep', '10.15.0', { prefs: { 'com.apple.notificationcenterui': nestedArrays(60000) } }, false, []],
  ['suite OpenStep text 100000 deep', '10.15.0', { prefs: { 'com.apple.notificationcenterui': '('.repeat(100000) } }, false, []],
  ['suite XML 100000 deep', '10.15.0', { prefs: { 'com.apple.notificationcenterui': `<plist><array>${'<array>'.repeat(100000)}` } }, false, []],
  ['dnd_prefs of random bytes', '11.0.0', { prefs: h.bigSurPrefs(garbage(4 << 20, 'b')) }, false, []],
  ['dnd_prefs 60000 lists deep', '11.0.0', { prefs: h.bigSurPrefs(nestedArrays(60000)) }, false, []],
  ['dnd_prefs holding itself', '11.0.0', { prefs: h.bigSurPrefs(selfList) }, false, []],
  ['dnd_prefs 500 lists deep decodes (a list: the lookup fails)', '11.0.0', { prefs: h.bigSurPrefs(nestedArrays(500)) }, false, [GUARD]],
  // The Focus database: unparsable files are logged at every read.
  ['Assertions.json of random bytes', '12.0.0', { db: { 'Assertions.json': garbage(1 << 20, 'c') } }, false, [parse, parse]],
  ['Assertions.json not UTF-8', '12.0.0', { db: { 'Assertions.json': Buffer.from('{"\xff\xfe":1}', 'latin1') } }, false, [parse, parse]],
  ['Assertions.json 100000 lists deep', '12.0.0', { db: { 'Assertions.json': '['.repeat(100000) } }, false, [TOO_DEEP, TOO_DEEP], GNUSTEP_TEXT],
  ['Assertions.json 100000 objects deep', '12.0.0', { db: { 'Assertions.json': '{"a":'.repeat(100000) } }, false, [TOO_DEEP, TOO_DEEP], GNUSTEP_TEXT],
  [
    'Assertions.json past 1 MiB, switched on',
    '12.0.0',
    { db: { 'Assertions.json': JSON.stringify({ pad: 'x'.repeat(PAST_BUFFERS), ...h.assertions('X') }) } },
    true,
    [],
  ],
  ['Assertions.json empty file', '12.0.0', { db: { 'Assertions.json': '' } }, false, [parse, parse]],
  ['Assertions.json a number', '12.0.0', { db: { 'Assertions.json': '42' } }, false, [GUARD], GNUSTEP_FRAGMENT],
  ['Assertions.json null', '12.0.0', { db: { 'Assertions.json': 'null' } }, false, [GUARD], GNUSTEP_FRAGMENT],
  ['Assertions.json "data" null', '12.0.0', { db: { 'Assertions.json': { data: null } } }, false, [GUARD]],
  ['Assertions.json records null', '12.0.0', { db: { 'Assertions.json': { data: [{ storeAssertionRecords: null }] } } }, false, [GUARD]],
  // Links: a loop does not exist; /dev/null exists and reads empty.
  ['Assertions.json a link to itself', '12.0.0', { db: { 'Assertions.json': h.symlink('Assertions.json') } }, false, []],
  ['Assertions.json a link to /dev/null', '12.0.0', { db: { 'Assertions.json': h.symlink('/dev/null') } }, false, [parse, parse]],
  ['Assertions.json a dangling link', '12.0.0', { db: { 'Assertions.json': h.symlink('gone.json') } }, false, []],
];

for (const build of BUILDS) {
  test(`quietude hostile homes ${build.name}`, async (t) => {
    for (const [name, version, files, want, logs, lane = {}] of CASES) {
      await t.test(name, { ...needsReaderOf(version), ...lane }, () => {
        const r = query(build, { version, files, bundle: 'x.y.z' });
        assert.strictEqual(r.signal, null);
        assert.strictEqual(r.failure, null);
        assert.deepStrictEqual(r.results, [want]);
        assert.strictEqual(r.stdout, '');
        assert.deepStrictEqual(r.stray, []);
        assert.strictEqual(r.logs.length, logs.length, r.logs.join(' | '));
        r.logs.forEach((line, i) => assert.match(line, logs[i]));
      });
    }
  });
}
