'use strict';
// Hostile values in every argument of the ten window, focus, jump-list and
// process exports, under Wine, in one node.exe: never a crash, never a
// JavaScript exception, no handle left open; the answer is the export's
// result type, the reader's error text where the argument-error gate stops
// the call, or null where Node-API itself fails (a throwing trap or getter,
// a revoked proxy) with the frame's "Got Exception" line. A clean call after
// each shows the process goes on.
const test = require('node:test');
const assert = require('node:assert');
const { lane, runCases, stop } = require('./common');

test.after(stop);

function hostileCases(addon, record, require, helper, paths, measure) {
  helper.registerDouble(paths.double);
  helper.coInitialize(2);
  const w = helper.createWindow('OstrelHostile', true);
  const revoked = () => { const p = Proxy.revocable({ title: 'x' }, {}); p.revoke(); return p.proxy; };
  const values = {
    'revoked proxy': revoked,
    'throwing has trap': () => new Proxy({}, { has() { throw new Error('has trap'); } }),
    'throwing get trap': () => new Proxy({ title: 1 }, { get() { throw new Error('get trap'); } }),
    'throwing getter': () => ({ get title() { throw new RangeError('getter'); }, valueOf() { throw new Error('coerced'); } }),
    'bigint 2^200': () => 2n ** 200n,
    symbol: () => Symbol.iterator,
    NaN: () => NaN,
    Infinity: () => Infinity,
    '-Infinity': () => -Infinity,
    '-0': () => -0,
    '2^53': () => 2 ** 53,
    '-2^53': () => -(2 ** 53),
    '1e308': () => 1e308,
    'a string of 10^5 characters': () => 'x'.repeat(1e5),
    'NUL and non-BMP text': () => 'a\u0000\u{1F600}\uD800',
    'an array of hostile items': () => [revoked(), null, 5],
    'a sparse array of 2^32-1': () => { const a = []; a.length = 2 ** 32 - 1; return a; },
    function: () => () => 0,
    null: () => null,
    undefined: () => undefined,
    date: () => new Date(0),
  };
  // Each export with valid arguments; the hostile value replaces one of them.
  const exports = [
    ['SetWindowLongPtrW', [w, -21, 0]],
    ['EnableWindow', [w, true]],
    ['SetForegroundWindow', [w]],
    ['FindWindowEx', [0, 0, 'OstrelHostile']],
    ['PostMessage', [w, 0x401, 0, 0]],
    ['SetJumpListToWindow', [[{ title: 'a' }], 'Ostrel.Hostile']],
    ['GetLogonSID', []],
    ['SetPriority', [0]],
    ['IsWindowVisible', [w]],
    ['ForceFocus', [w]],
  ];
  // Warm-up of each export and of the frame's exception path.
  for (const [name, args] of exports) addon[name](...args);
  addon.SetJumpListToWindow([null], 'x');
  helper.messages(w);
  for (const [name, args] of exports) {
    const positions = Math.max(args.length, 1);
    for (let at = 0; at < positions; at++) {
      for (const [label, make] of Object.entries(values)) {
        const call = args.slice();
        call[at] = make();
        const m = measure(() => addon[name](...call));
        const clean = addon[name](...args);
        record({ name: `${name} #${at} ${label}`, fn: name, ...m, clean, type: typeof m.value });
        addon.EnableWindow(w, true);
      }
    }
  }
  helper.outputOffset();
  record({ name: 'still a window', value: helper.state(w), messages: helper.messages(w).filter((x) => x[0] !== 0x401) });
}

const RESULT = {
  SetWindowLongPtrW: 'string', EnableWindow: 'string', SetForegroundWindow: 'string', FindWindowEx: 'number',
  PostMessage: 'string', SetJumpListToWindow: 'boolean', GetLogonSID: 'string', SetPriority: 'string',
  IsWindowVisible: 'boolean', ForceFocus: 'string',
};
const GATED = new Set(['SetWindowLongPtrW', 'EnableWindow', 'SetForegroundWindow', 'PostMessage', 'ForceFocus']);

test('hostile values in every argument of the ten exports', lane, async (t) => {
  const r = await runCases(hostileCases, { timeout: 300000 });
  assert.strictEqual(r.failure, null, r.stderr);
  const cases = r.results.filter((c) => c.fn);
  assert.strictEqual(cases.length, (3 + 2 + 1 + 3 + 4 + 2 + 1 + 1 + 1 + 1) * 21, 'every case ran to its end');
  for (const fn of Object.keys(RESULT)) {
    await t.test(fn, () => {
      for (const c of cases.filter((x) => x.fn === fn)) {
        const out = r.cut(c.out);
        assert.ok(!(c.value && c.value.thrown), `${c.name}: no JavaScript exception (${c.value && c.value.thrown})`);
        assert.strictEqual(c.handles, 0, `${c.name}: handle count`);
        assert.strictEqual(typeof c.clean, RESULT[fn], `${c.name}: the clean call after it`);
        if (c.value === null) {
          assert.match(out, new RegExp(`\\[NAPI-UTILS\\] Got Exception in ostrel/${fn}: [^\\r\\n]+\\r\\n$`), `${c.name}: null comes with the exception line`);
        } else {
          assert.strictEqual(c.type, RESULT[fn], `${c.name}: result type`);
        }
        // The gate answers a reader error with its text and no system call.
        const readerError = out.match(new RegExp(`\\[NAPI-UTILS\\] \\[ostrel/${fn}\\] ERROR: (Not a [^\\r\\n]+)\\r\\n`, 'g'));
        if (GATED.has(fn) && readerError && c.value !== null) {
          assert.match(c.value, /^\[NAPI-UTILS\] \[ostrel\/\w+\] ERROR: Not a (number|boolean|string) \(use .+ instead\)$/, c.name);
          assert.ok(!out.includes('[OSTREL] [ForceFocus]') && !out.includes('EnableWindow(...'), `${c.name}: the worker did not run`);
        }
      }
    });
  }
  await t.test('a few answers in full', () => {
    const v = (name) => r.cases[name].value;
    assert.strictEqual(v('SetJumpListToWindow #0 an array of hostile items'), null);
    assert.strictEqual(v('SetJumpListToWindow #0 revoked proxy'), true); // a proxy is no array to Node-API
    assert.strictEqual(v('SetJumpListToWindow #0 null'), true); // not an array: the list is deleted
    assert.strictEqual(v('SetJumpListToWindow #1 symbol'), false);
    assert.strictEqual(v('EnableWindow #1 symbol'), '[NAPI-UTILS] [ostrel/EnableWindow] ERROR: Not a boolean (use false instead)');
    assert.strictEqual(v('ForceFocus #0 bigint 2^200'), '[NAPI-UTILS] [ostrel/ForceFocus] ERROR: Not a number (use 0 instead)');
    assert.strictEqual(v('SetPriority #0 Infinity'), 'OpenProcess ERROR: Invalid parameter.');
    assert.strictEqual(v('FindWindowEx #2 NUL and non-BMP text'), 0);
  });
  await t.test('the window survived every call', () => {
    const last = r.cases['still a window'];
    assert.strictEqual(last.value.window, true);
  });
});
