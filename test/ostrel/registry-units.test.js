'use strict';
// Names and text data travel as the UTF-16 units they are: a key path, value
// name or string datum with a lone surrogate reaches the system as given, and
// what the system holds comes back unit for unit. Through UTF-8 a lone
// surrogate turns into U+FFFD, so every name below has a "twin" (each lone
// surrogate replaced by U+FFFD) that the fixtures make beside it where a
// function could land on the wrong one. The registry is set up and read
// through the probe, which works in UTF-16 throughout.
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { lane, lastError, host, scratchDir } = require('./common');
const { checkTable } = require('./batch');

// A lone high surrogate at the end, a lone low one inside, a reversed pair,
// one at the end after a letter, and one alone.
const NAMES = ['hi\uD800', 'lo\uDC00w', 'r\uDC00\uD800', 'end\uDBFF', '\uDFFF'];
const twin = (name) => name.replace(/[\uD800-\uDFFF]/g, '\uFFFD');
const byName = (pairs) => [...pairs].sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));

// In the child: the twin, text data as the probe writes it, and each name
// with its twin made under a key (the one value "own" tells them apart).
function fixture(addon, ctx) {
  ctx.twin = (name) => name.replace(/[\uD800-\uDFFF]/g, '\uFFFD');
  ctx.text = (s) => Buffer.from(`${s}\0`, 'utf16le').toString('hex');
  ctx.pairs = (p, under, names, twins = true) => {
    for (const n of names) {
      p.WriteValue(ctx.HKCU, `${ctx.K}\\${under}\\${n}\\deep`, 'own', 1, ctx.text(n));
      if (twins) p.WriteValue(ctx.HKCU, `${ctx.K}\\${under}\\${ctx.twin(n)}\\deep`, 'own', 1, ctx.text(ctx.twin(n)));
    }
  };
  ctx.subkeys = (p, under) => Object.keys((p.Snapshot(ctx.HKCU, `${ctx.K}\\${under}`) || { keys: {} }).keys).sort();
}

test('lone surrogates in key paths, value names and data', lane, async (t) => {
  const dir = scratchDir();
  const files = { saved: host().toHostPath(path.join(dir, `units-${process.pid}.hiv`)) };
  const mount = `m\uD800${process.pid}`;
  await checkTable(
    t,
    [
      {
        name: 'CreateRegistryKey makes the key named, never its twin',
        call: (a, c) => c.data.names.map((n) => a.CreateRegistryKey(c.HKCU, `${c.K}\\create\\${n}`, 0)),
        check: (p, c) => c.subkeys(p, 'create'),
        result: NAMES.map(() => undefined),
        expectCheck: [...NAMES].sort(),
      },
      {
        name: 'IsRegistryKeyExists: false for a name nobody made, beside its twin',
        setup: (p, c) => c.data.names.forEach((n) => p.WriteValue(c.HKCU, `${c.K}\\exists\\${c.twin(n)}`, 'v', 4, '00000000')),
        call: (a, c) =>
          c.data.names.map((n) => [a.IsRegistryKeyExists(c.HKCU, `${c.K}\\exists\\${n}`, 0), a.IsRegistryKeyExists(c.HKCU, `${c.K}\\exists\\${c.twin(n)}`, 0)]),
        result: NAMES.map(() => [false, true]),
      },
      {
        name: 'SetRegistryKeyValue writes name and text as given, into the key named',
        setup: (p, c) => c.pairs(p, 'set', c.data.names),
        call: (a, c) => c.data.names.map((n) => a.SetRegistryKeyValue(c.HKCU, `${c.K}\\set\\${n}\\deep`, 0, n, `${n}|${n}`, 1)),
        check: (p, c) => c.data.names.flatMap((n) => [n, c.twin(n)]).map((k) => [k, p.Snapshot(c.HKCU, `${c.K}\\set\\${k}\\deep`).values]),
        result: NAMES.map(() => undefined),
        verify: (v) =>
          assert.deepStrictEqual(
            byName(v.check),
            byName(
              NAMES.flatMap((n) => [
                [n, { own: [1, Buffer.from(`${n}\0`, 'utf16le').toString('hex')], [n]: [1, Buffer.from(`${n}|${n}\0`, 'utf16le').toString('hex')] }],
                [twin(n), { own: [1, Buffer.from(`${twin(n)}\0`, 'utf16le').toString('hex')] }],
              ]),
            ),
          ),
      },
      {
        name: 'GetRegistryKeyValues: "A\\uD800", "A\\uDC00" and "A\\uFFFD" come back as three, data unit for unit',
        setup: (p, c) => ['A\uD800', 'A\uDC00', 'A\uFFFD', ...c.data.names].forEach((n) => p.WriteValue(c.HKCU, `${c.K}\\get`, n, 1, c.text(`<${n}>`))),
        call: (a, c) => a.GetRegistryKeyValues(c.HKCU, `${c.K}\\get`, 0),
        verify: (v) => assert.deepStrictEqual(v.result, Object.fromEntries(['A\uD800', 'A\uDC00', 'A\uFFFD', ...NAMES].map((n) => [n, `<${n}>`]))),
      },
      {
        name: 'GetSubkeys: "K\\uD800" and "K\\uDC00" come back distinct, each addressing its own key',
        setup: (p, c) => c.pairs(p, 'sub', ['K\uD800', 'K\uDC00', ...c.data.names], false),
        call: (a, c) => a.GetSubkeys(c.HKCU, `${c.K}\\sub`).map((n) => [n, a.GetRegistryKeyValues(c.HKCU, `${c.K}\\sub\\${n}\\deep`, 0).own]),
        verify: (v) => assert.deepStrictEqual(byName(v.result), byName(['K\uD800', 'K\uDC00', ...NAMES].map((n) => [n, n]))),
      },
      {
        name: 'DeleteRegistryKey deletes the key named, never its twin',
        setup: (p, c) => c.data.names.flatMap((n) => [n, c.twin(n)]).forEach((n) => p.WriteValue(c.HKCU, `${c.K}\\leaf\\${n}`, 'v', 4, '00000000')),
        call: (a, c) => c.data.names.map((n) => a.DeleteRegistryKey(c.HKCU, `${c.K}\\leaf\\${n}`, 0)),
        check: (p, c) => c.subkeys(p, 'leaf'),
        result: NAMES.map(() => undefined),
        expectCheck: NAMES.map(twin).sort(),
      },
      {
        name: 'DeleteRegistryKeyTree deletes the tree named, never its twin',
        setup: (p, c) => c.pairs(p, 'tree', c.data.names),
        call: (a, c) => c.data.names.map((n) => a.DeleteRegistryKeyTree(c.HKCU, `${c.K}\\tree\\${n}`)),
        check: (p, c) => c.subkeys(p, 'tree'),
        result: NAMES.map(() => true),
        expectCheck: NAMES.map(twin).sort(),
      },
      {
        name: 'SaveRegistryKey opens the key named: its twin is not saved',
        setup: (p, c) => {
          p.WriteValue(c.HKCU, `${c.K}\\save\\${c.twin('s\uD800')}`, 'v', 4, '00000000');
          p.WriteValue(c.HKCU, `${c.K}\\save\\s\uDC00`, 'own', 1, c.text('s\uDC00'));
        },
        call: (a, c) => [
          a.SaveRegistryKey(c.HKCU, `${c.K}\\save\\s\uD800`, 0, c.data.saved),
          a.SaveRegistryKey(c.HKCU, `${c.K}\\save\\s\uDC00`, 0, c.data.saved),
        ],
        result: ['ERROR Failed to open key. Error returned from system call: 2', undefined],
        lines: [lastError(2), 'ERROR Failed to open key. Error returned from system call: 2'],
      },
      {
        name: 'LoadHive mounts under the name given',
        call: (a, c) => a.LoadHive(c.HKU, c.data.mount, c.data.saved),
        check: (p, c) => [p.Snapshot(c.HKU, c.data.mount).values.own, p.Snapshot(c.HKU, c.twin(c.data.mount))],
        result: true,
        expectCheck: [[1, Buffer.from('s\uDC00\0', 'utf16le').toString('hex')], null],
      },
      {
        name: 'UnloadHive unmounts the name given, not its twin',
        call: (a, c) => {
          const twinLoaded = a.LoadHive(c.HKU, c.twin(c.data.mount), c.data.saved);
          const unloaded = a.UnloadHive(c.HKU, c.data.mount);
          const left = [c.probe.Snapshot(c.HKU, c.data.mount), c.probe.Snapshot(c.HKU, c.twin(c.data.mount)) !== null];
          return [twinLoaded, unloaded, left, a.UnloadHive(c.HKU, c.twin(c.data.mount))];
        },
        result: [true, true, [null, true], true],
      },
      // Wine maps file names through the Unix locale, where a lone surrogate
      // (or any other non-ASCII text in the test machine's C locale) has no
      // form: it answers 2 for both names, which tells nothing apart.
      {
        name: 'SaveRegistryKey writes the file named, never its twin',
        on: ['windows'],
        why: 'Wine cannot map a lone surrogate to a Unix file name (it answers 2)',
        call: (a, c) => a.SaveRegistryKey(c.HKCU, `${c.K}\\save\\s\uDC00`, 0, `${c.data.saved}.f\uD800`),
        check: (p, c) => {
          const fs = c.require('fs');
          const r = [fs.existsSync(`${c.data.saved}.f\uD800`), fs.existsSync(`${c.data.saved}.f\uFFFD`)];
          fs.rmSync(`${c.data.saved}.f\uD800`, { force: true });
          return r;
        },
        result: undefined,
        expectCheck: [true, false],
      },
    ],
    { name: 'units', fixture, data: { names: NAMES, mount, ...files } },
  );
});
