'use strict';
// IsRegistryKeyExists, GetRegistryKeyValues and GetSubkeys against Wine's
// registry. Fixtures are written and checked through the test-only probe,
// never through ostrel; every call is also checked for leaked handles.
// Builds: the one Windows build of this run (harness.windowsBuild()).
const test = require('node:test');
const { lane, lastError, readerLines, readerText } = require('./common');
const { checkTable } = require('./batch');

// Raw fixtures: [name, type, data as hexadecimal].
const VALUES = [
  ['', 1, '640065006600000000'], // the default value, "def"
  ['sz', 1, '680069000000'], // "hi" and its terminator
  ['embedded', 1, '61006200000063006400000000'], // "ab", NUL, "cd", NUL
  ['noterm', 1, '610062006300'], // "abc", no terminator
  ['odd', 1, '61006200630064'], // seven bytes: three units and a stray byte
  ['expand', 2, '250050004100540048002500000000'], // "%PATH%", not expanded
  ['dword', 4, '2c010000'],
  ['seventy', 4, '70110100'],
  ['max', 4, 'ffffffff'],
  ['short', 4, '2c01'], // fewer than four bytes: no DWORD
  ['none', 0, '0102'],
  ['binary', 3, '00ff'],
  ['multi', 7, '6100000062000000000000'],
  ['qword', 11, '0100000000000000'],
  ['\u00e9\u{1F600}', 1, '0103e9003dd800de0000'], // U+0301, e acute, U+1F600
  ['lone', 1, '00d841000000'], // a lone surrogate, then "A": both come back as stored
];
const EXPECTED = {
  '': 'def',
  sz: 'hi',
  embedded: 'ab',
  noterm: 'abc',
  odd: 'abc',
  expand: '%PATH%',
  dword: 300,
  seventy: 70000,
  max: 4294967295,
  short: undefined,
  none: undefined,
  binary: undefined,
  multi: undefined,
  qword: undefined,
  '\u00e9\u{1F600}': '\u0301\u00e9\u{1F600}',
  lone: '\uD800A',
};

test('IsRegistryKeyExists', lane, async (t) => {
  await checkTable(
    t,
    [
      {
        name: 'existing key',
        setup: (p, c) => p.WriteValue(c.HKCU, c.K, 'v', 4, '01000000'),
        call: (a, c) => a.IsRegistryKeyExists(c.HKCU, c.K, 0),
        result: true,
      },
      {
        name: 'root sign-extended from its low 32 bits',
        call: (a, c) => [a.IsRegistryKeyExists(-2147483647, c.K, 0), a.IsRegistryKeyExists(2 ** 32 + 0x80000001, c.K, 0)],
        result: [true, true],
      },
      {
        name: 'HKLM by 2147483650 and by -2147483646',
        call: (a) => [a.IsRegistryKeyExists(2147483650, 'Software', 0), a.IsRegistryKeyExists(-2147483646, 'Software', 0)],
        result: [true, true],
      },
      { name: 'missing key: false, silently', call: (a, c) => a.IsRegistryKeyExists(c.HKCU, c.K + '\\missing', 0), result: false },
      { name: 'empty path is the root itself', call: (a, c) => a.IsRegistryKeyExists(c.HKCU, '', 0), result: true },
      { name: 'no predefined root', call: (a, c) => a.IsRegistryKeyExists(2, c.K, 0), result: false },
      {
        name: 'flags left out: reader error, false',
        call: (a, c) => a.IsRegistryKeyExists(c.HKCU, c.K),
        result: false,
        lines: readerLines('IsRegistryKeyExists', 2, 'number'),
      },
      {
        name: '64-bit and 32-bit views',
        setup: (p, c) => p.WriteValue(c.HKLM, 'Software\\OstrelViewProbe', 'v', 4, '01000000', 0x200),
        call: (a) => [
          a.IsRegistryKeyExists(0x80000002, 'Software\\OstrelViewProbe', 0x200),
          a.IsRegistryKeyExists(0x80000002, 'Software\\OstrelViewProbe', 0x100),
        ],
        check: (p, c) => p.DeleteTree(c.HKLM, 'Software\\OstrelViewProbe', 0x200),
        result: [true, false],
        expectCheck: 0,
      },
    ],
    { name: 'exists' },
  );
});

test('GetRegistryKeyValues', lane, async (t) => {
  await checkTable(
    t,
    [
      {
        name: 'every type, odd sizes, embedded NUL, missing terminator, short DWORD',
        setup: (p, c) => {
          for (const [n, type, hex] of c.data) p.WriteValue(c.HKCU, c.K + '\\V', n, type, hex);
        },
        snapshot: 'ctx.HKCU, ctx.K + "\\\\V"',
        call: (a, c) => a.GetRegistryKeyValues(c.HKCU, c.K + '\\V', 0),
        // Property order is the system's enumeration order (the probe's).
        check: (p, c, r) => [
          Object.keys(r).join('|') === Object.keys(p.Snapshot(c.HKCU, c.K + '\\V').values).join('|'),
          Object.fromEntries(Object.entries(r).sort()),
        ],
        expectCheck: [true, Object.fromEntries(Object.entries(EXPECTED).sort())],
      },
      {
        name: 'key without values: empty object',
        setup: (p, c) => p.WriteValue(c.HKCU, c.K + '\\E\\child', 'x', 4, '00000000'),
        call: (a, c) => a.GetRegistryKeyValues(c.HKCU, c.K + '\\E', 0),
        result: {},
      },
      { name: 'missing key: undefined, silently', call: (a, c) => a.GetRegistryKeyValues(c.HKCU, c.K + '\\missing', 0), result: undefined },
      {
        name: 'flags left out: reader error, undefined',
        call: (a, c) => a.GetRegistryKeyValues(c.HKCU, c.K + '\\V'),
        result: undefined,
        lines: readerLines('GetRegistryKeyValues', 2, 'number'),
      },
      {
        name: 'longest value name (16,383 units) is listed',
        setup: (p, c) => p.WriteValue(c.HKCU, c.K + '\\L', 'n'.repeat(16383), 4, '07000000'),
        call: (a, c) => Object.entries(a.GetRegistryKeyValues(c.HKCU, c.K + '\\L', 0)).map(([k, v]) => [k.length, v]),
        result: [[16383, 7]],
      },
      { name: 'no predefined root', call: (a, c) => a.GetRegistryKeyValues(2, c.K, 0), result: undefined },
    ],
    { name: 'values', data: VALUES },
  );
});

test('GetSubkeys', lane, async (t) => {
  const made = (p, c) => {
    for (const n of ['b', 'a', 'z'.repeat(255), '\u00e9\u{1F600}']) p.WriteValue(c.HKCU, `${c.K}\\S\\${n}`, 'v', 4, '00000000');
  };
  await checkTable(
    t,
    [
      {
        name: 'names in enumeration order, non-ASCII and 255-character names included',
        setup: made,
        call: (a, c) => a.GetSubkeys(c.HKCU, c.K + '\\S'),
        check: (p, c, r) => [r.join('|') === Object.keys(p.Snapshot(c.HKCU, c.K + '\\S').keys).join('|'), [...r].sort()],
        expectCheck: [true, ['a', 'b', 'z'.repeat(255), '\u00e9\u{1F600}'].sort()],
      },
      { name: 'a third argument is ignored', call: (a, c) => a.GetSubkeys(c.HKCU, c.K + '\\S', 'junk').length, result: 4 },
      { name: 'key without subkeys: empty array', call: (a, c) => a.GetSubkeys(c.HKCU, c.K + '\\S\\a'), result: [] },
      {
        name: 'missing key: LastError and ERROR lines, undefined',
        call: (a, c) => a.GetSubkeys(c.HKCU, c.K + '\\missing'),
        result: undefined,
        lines: [lastError(2), 'ERROR Failed to get subkeys. Error returned from system call: 2'],
      },
      {
        name: 'no predefined root',
        call: (a, c) => a.GetSubkeys(2, c.K),
        result: undefined,
        lines: [lastError(6), 'ERROR Failed to get subkeys. Error returned from system call: 6'],
      },
      {
        name: 'subKey left out: the reader error text',
        call: (a, c) => a.GetSubkeys(c.HKCU),
        result: readerText('GetSubkeys', 'string'),
        lines: readerLines('GetSubkeys', 1, 'string'),
      },
      // A subkey that vanishes during the loop: its enumeration fails (259,
      // printed as 103) and its element stays a hole. The probe makes the
      // system's enumerator answer so for index 1; this case runs last.
      {
        name: 'unreadable subkey: a hole and the enum-key ERROR line',
        setup: (p) => p.Fail('ADVAPI32.dll', 'RegEnumKeyExW', 259, 1),
        call: (a, c) => {
          const r = a.GetSubkeys(c.HKCU, c.K + '\\S');
          return [r.length, 1 in r, r.filter(() => true).length];
        },
        result: [4, false, 3],
        lines: ['ERROR Failed to get enum key. Error returned from system call: 103'],
      },
      // Windows grants an ordinary user reading only on much of the registry:
      // the probe refuses every open that asks for more than reading (a real
      // access list is the table below). Listing, like the other reads, still
      // works.
      {
        name: 'read-only key: listed, tested and read',
        setup: (p) => {
          p.Restore();
          p.Fail('ADVAPI32.dll', 'RegOpenKeyExW');
        },
        call: (a, c) => [
          a.GetSubkeys(c.HKCU, c.K + '\\S').length,
          a.IsRegistryKeyExists(c.HKCU, c.K + '\\S', 0),
          typeof a.GetRegistryKeyValues(c.HKCU, c.K + '\\S', 0),
        ],
        result: [4, true, 'object'],
      },
    ],
    { name: 'subkeys' },
  );
});

// A real access list. The probe gives the key one that grants everyone
// reading and nothing else. The reads work, and an open that asks for more
// is refused with 5 on both systems. Wine 8 checks the list only when a key
// is opened: creating a key below it and deleting its tree succeed there,
// where Windows refuses both with 5.
test('a key whose access list grants reading only', lane, async (t) => {
  const denied = (text) => ({ result: text, lines: [lastError(5), text] });
  const wine = ['wine'];
  const windows = ['windows'];
  await checkTable(
    t,
    [
      {
        name: 'listed, tested and read',
        setup: (p, c) => [p.WriteValue(c.HKCU, c.K + '\\RO\\sub', 'v', 4, '00000000'), p.Protect(c.HKCU, c.K + '\\RO', 'D:P(A;;KR;;;WD)')],
        call: (a, c) => [a.GetSubkeys(c.HKCU, c.K + '\\RO'), a.IsRegistryKeyExists(c.HKCU, c.K + '\\RO', 0), a.GetRegistryKeyValues(c.HKCU, c.K + '\\RO', 0)],
        result: [['sub'], true, {}],
      },
      {
        name: 'SetRegistryKeyValue: the open is refused',
        snapshot: 'ctx.HKCU, ctx.K',
        call: (a, c) => a.SetRegistryKeyValue(c.HKCU, c.K + '\\RO', 0, 'x', 'v', 1),
        ...denied('ERROR Failed to open key. Error returned from system call: 5'),
      },
      {
        name: 'SaveRegistryKey: the open is refused',
        snapshot: 'ctx.HKCU, ctx.K',
        call: (a, c) => a.SaveRegistryKey(c.HKCU, c.K + '\\RO', 0, 'C:\\never.hiv'),
        ...denied('ERROR Failed to open key. Error returned from system call: 5'),
      },
      {
        name: 'Windows: CreateRegistryKey below it: refused',
        on: windows,
        snapshot: 'ctx.HKCU, ctx.K',
        call: (a, c) => a.CreateRegistryKey(c.HKCU, c.K + '\\RO\\new', 0),
        ...denied('ERROR Failed to create key. Error returned from system call: 5'),
      },
      {
        name: 'Wine: CreateRegistryKey below it: made',
        on: wine,
        why: 'Windows refuses it (the case before)',
        call: (a, c) => a.CreateRegistryKey(c.HKCU, c.K + '\\RO\\new', 0),
        check: (p, c) => Object.keys(p.Snapshot(c.HKCU, c.K + '\\RO').keys).sort(),
        result: undefined,
        expectCheck: ['new', 'sub'],
      },
      // The list is given back afterwards, so that the table's key can be removed.
      {
        name: 'Windows: DeleteRegistryKeyTree: refused, nothing deleted',
        on: windows,
        snapshot: 'ctx.HKCU, ctx.K',
        call: (a, c) => a.DeleteRegistryKeyTree(c.HKCU, c.K + '\\RO'),
        check: (p, c) => p.Protect(c.HKCU, c.K + '\\RO', 'D:(A;;KA;;;WD)'),
        ...denied('ERROR Failed to delete registry key tree. Error returned from system call: 5'),
        expectCheck: 0,
      },
      {
        name: 'Wine: DeleteRegistryKeyTree: deleted',
        on: wine,
        why: 'Windows refuses it (the case before)',
        call: (a, c) => a.DeleteRegistryKeyTree(c.HKCU, c.K + '\\RO'),
        check: (p, c) => p.Snapshot(c.HKCU, c.K + '\\RO'),
        result: true,
        expectCheck: null,
      },
    ],
    { name: 'acl' },
  );
});
