'use strict';
// Hostile values in every argument of the ten window, focus, jump-list and
// process exports, in one node.exe: never a crash, never a JavaScript
// exception, no handle left open; the answer is the export's result type,
// the reader's error text where the argument-error gate stops the call, or
// null where Node-API itself fails (a throwing trap or getter, a revoked
// proxy) with the frame's "Got Exception" line. A clean call after each
// shows the process goes on.
// Builds: the one Windows build of this run (harness.windowsBuild()).
const test = require('node:test');
const assert = require('node:assert');
const { lane, uiTable, stop } = require('./common');
const { systemText } = require('../ostrel/common');

test.after(stop);

// Runs in the child: the window, the hostile values and each export's valid
// arguments (the hostile value replaces one of them), and a warm-up of each
// export and of the frame's exception path.
function fixture(addon, c) {
  c.helper.registerDouble(c.paths.double);
  c.teardown = () => c.helper.unregisterDouble();
  c.helper.coInitialize(2);
  const w = c.helper.createWindow('OstrelHostile', true);
  const revoked = () => {
    const p = Proxy.revocable({ title: 'x' }, {});
    p.revoke();
    return p.proxy;
  };
  c.values = {
    'revoked proxy': revoked,
    'throwing has trap': () =>
      new Proxy(
        {},
        {
          has() {
            throw new Error('has trap');
          },
        },
      ),
    'throwing get trap': () =>
      new Proxy(
        { title: 1 },
        {
          get() {
            throw new Error('get trap');
          },
        },
      ),
    'throwing getter': () => ({
      get title() {
        throw new RangeError('getter');
      },
      valueOf() {
        throw new Error('coerced');
      },
    }),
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
    'a sparse array of 2^32-1': () => {
      const a = [];
      a.length = 2 ** 32 - 1;
      return a;
    },
    function: () => () => 0,
    null: () => null,
    undefined: () => undefined,
    date: () => new Date(0),
  };
  c.args = {
    SetWindowLongPtrW: [w, -21, 0],
    EnableWindow: [w, true],
    SetForegroundWindow: [w],
    FindWindowEx: [0, 0, 'OstrelHostile'],
    PostMessage: [w, 0x401, 0, 0],
    SetJumpListToWindow: [[{ title: 'a' }], 'Ostrel.Hostile'],
    GetLogonSID: [],
    SetPriority: [0],
    IsWindowVisible: [w],
    ForceFocus: [w],
  };
  // The clean call after a hostile one, and the window enabled again.
  c.clean = (name) => {
    const type = typeof addon[name](...c.args[name]);
    addon.EnableWindow(w, true);
    return type;
  };
  for (const [name, args] of Object.entries(c.args)) addon[name](...args);
  addon.SetJumpListToWindow([null], 'x');
  c.helper.messages(w);
  return { w };
}

const RESULT = {
  SetWindowLongPtrW: 'string',
  EnableWindow: 'string',
  SetForegroundWindow: 'string',
  FindWindowEx: 'number',
  PostMessage: 'string',
  SetJumpListToWindow: 'boolean',
  GetLogonSID: 'string',
  SetPriority: 'string',
  IsWindowVisible: 'boolean',
  ForceFocus: 'string',
};
const POSITIONS = {
  SetWindowLongPtrW: 3,
  EnableWindow: 2,
  SetForegroundWindow: 1,
  FindWindowEx: 3,
  PostMessage: 4,
  SetJumpListToWindow: 2,
  GetLogonSID: 1,
  SetPriority: 1,
  IsWindowVisible: 1,
  ForceFocus: 1,
};
const GATED = new Set(['SetWindowLongPtrW', 'EnableWindow', 'SetForegroundWindow', 'PostMessage', 'ForceFocus']);
const LABELS = [
  'revoked proxy',
  'throwing has trap',
  'throwing get trap',
  'throwing getter',
  'bigint 2^200',
  'symbol',
  'NaN',
  'Infinity',
  '-Infinity',
  '-0',
  '2^53',
  '-2^53',
  '1e308',
  'a string of 10^5 characters',
  'NUL and non-BMP text',
  'an array of hostile items',
  'a sparse array of 2^32-1',
  'function',
  'null',
  'undefined',
  'date',
];
// A few answers in full.
const FULL = {
  'SetJumpListToWindow #0 an array of hostile items': null,
  'SetJumpListToWindow #0 revoked proxy': true, // a proxy is no array to Node-API
  'SetJumpListToWindow #0 null': true, // not an array: the list is deleted
  'SetJumpListToWindow #1 symbol': false,
  'EnableWindow #1 symbol': '[NAPI-UTILS] [ostrel/EnableWindow] ERROR: Not a boolean (use false instead)',
  'ForceFocus #0 bigint 2^200': '[NAPI-UTILS] [ostrel/ForceFocus] ERROR: Not a number (use 0 instead)',
  'SetPriority #0 Infinity': `OpenProcess ERROR: ${systemText(87)}`,
  'FindWindowEx #2 NUL and non-BMP text': 0,
};

// What every hostile call must answer, whatever the value.
function answers(fn) {
  return (v) => {
    if (v.result === null) {
      assert.match(v.output, new RegExp(`\\[NAPI-UTILS\\] Got Exception in ostrel/${fn}: [^\\r\\n]+\\r\\n$`), 'null comes with the exception line');
    } else {
      assert.strictEqual(typeof v.result, RESULT[fn], 'result type');
    }
    // The gate answers a reader error with its text and no system call.
    const readerError = v.output.match(new RegExp(`\\[NAPI-UTILS\\] \\[ostrel/${fn}\\] ERROR: (Not a [^\\r\\n]+)\\r\\n`, 'g'));
    if (GATED.has(fn) && readerError && v.result !== null) {
      assert.match(v.result, /^\[NAPI-UTILS\] \[ostrel\/\w+\] ERROR: Not a (number|boolean|string) \(use .+ instead\)$/);
      assert.ok(!v.output.includes('[OSTREL] [ForceFocus]') && !v.output.includes('EnableWindow(...'), 'the worker did not run');
    }
  };
}

const cases = [];
for (const fn of Object.keys(RESULT)) {
  for (let at = 0; at < POSITIONS[fn]; at++) {
    for (const label of LABELS) {
      const name = `${fn} #${at} ${label}`;
      cases.push({
        name,
        call: `(a, c) => { const args = c.args.${fn}.slice(); args[${at}] = c.values[${JSON.stringify(label)}](); return a.${fn}(...args); }`,
        // Its type: the clean call after it still answers.
        check: `(p, c) => c.clean(${JSON.stringify(fn)})`,
        expectCheck: RESULT[fn],
        lines: null,
        verify: answers(fn),
        ...(name in FULL ? { result: FULL[name] } : {}),
      });
    }
  }
}
cases.push({ name: 'the window survived every call', call: (a, c) => c.helper.state(c.fx.w).window, result: true });

test('hostile values in every argument of the ten exports', lane, async (t) => {
  await uiTable(t, cases, { fixture, timeout: 300000 });
});
