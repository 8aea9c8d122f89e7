'use strict';
// The six window functions on real windows: windows of known classes in the
// host process (winhelper) and in another process (winpeer.exe). Every case
// checks the effect through the helper, not only the returned text, and
// that the process's handle count did not grow.
//
// Where Windows and Wine answer differently the case says where its answer
// holds: Wine changes another process's user data and grants the foreground
// to any process; Windows refuses the first with 5 and keeps a foreground
// lock.
// Builds: the one Windows build of this run (harness.windowsBuild()).
const test = require('node:test');
const assert = require('node:assert');
const { lane, uiTable, stop } = require('./common');
const { readerLines, readerText } = require('../ostrel/common');

test.after(stop);

// Runs in the child before the cases: the fixture windows, and the helper's
// view of a window of this process or of the peer.
function fixture(addon, c) {
  const { helper } = c;
  const own = helper.createWindow('OstrelTestA', true);
  const other = helper.createWindow('OstrelTestB', false);
  const parent = helper.createWindow('OstrelParent', false);
  const child1 = helper.createChild(parent, 'OstrelChild');
  const child2 = helper.createChild(parent, 'OstrelChild');
  const dialog = helper.createWindow('#32770', false);
  const closed = helper.createWindow('OstrelClosed', false);
  helper.destroy(closed);
  helper.peerStart(c.paths.peer);
  helper.peer('create OstrelPeerA 1');
  const ended = JSON.parse(helper.peer('create OstrelPeerEnded 0')).hwnd;
  // A second peer process, ended: its window's handle outlives it.
  helper.peerStop();
  helper.peerStart(c.paths.peer);
  const peer = JSON.parse(helper.peer('create OstrelPeerA 1')).hwnd;
  const w = { own, other, parent, child1, child2, dialog, closed, ended, peer };
  // Warm-up: the first use of some calls makes handles the process keeps.
  addon.IsWindowVisible(own);
  addon.FindWindowEx(0, 0, 'x');
  addon.PostMessage(own, 0x400, 0, 0);
  helper.messages(own);
  c.state = (h) => (h === w.peer ? JSON.parse(helper.peer(`state ${h}`)) : helper.state(h));
  c.messages = (h) => (h === w.peer ? JSON.parse(helper.peer(`messages ${h}`)).messages : helper.messages(h));
  return w;
}

const hex = (h) => (h >>> 0).toString(16);
const id = 'ostrel/';
const set = (h, index, value, err) => `ERROR Cannot set value - hwnd=${h | 0} index=${index} value=${value | 0} (LastError=0x${err.toString(16)})`;
const invalid = (h) => `ERROR (${hex(h)}) is not a valid window`;
const enabled = (h) => `(p, c) => c.state(c.fx.${h}).enabled`;
const userData = (h) => `(p, c) => c.state(c.fx.${h}).userData`;
const posted = (h) => `(p, c) => c.messages(c.fx.${h})`;
const alive = (h) => `(p, c) => (c.helper.pump(20), c.state(c.fx.${h}).window)`;

const cases = [
  // SetWindowLongPtrW
  {
    name: 'user data, own window',
    call: (a, c) => a.SetWindowLongPtrW(c.fx.own, -21, 2 ** 53),
    check: userData('own'),
    result: '',
    expectCheck: String(2 ** 53),
  },
  { name: 'user data back to 0', call: (a, c) => a.SetWindowLongPtrW(c.fx.own, -21, 0), check: userData('own'), result: '', expectCheck: '0' },
  // 0 returned with no last error is success.
  { name: 'user data 0 over 0', call: (a, c) => a.SetWindowLongPtrW(c.fx.own, -21, 0), check: userData('own'), result: '', expectCheck: '0' },
  // Wine 8 changes another process's window, and the peer sees it; Windows
  // refuses it (access denied).
  {
    name: 'user data, other process',
    on: ['wine'],
    why: 'Windows refuses it (the case after)',
    call: (a, c) => a.SetWindowLongPtrW(c.fx.peer, -21, -7),
    check: userData('peer'),
    result: '',
    expectCheck: '-7',
  },
  {
    name: "Windows: user data of another process's window is refused with 5",
    on: ['windows'],
    call: (a, c) => a.SetWindowLongPtrW(c.fx.peer, -21, -7),
    check: userData('peer'),
    result: (w) => set(w.peer, -21, -7, 5),
    lines: (w) => [set(w.peer, -21, -7, 5)],
    expectCheck: '0',
  },
  // A number set as a window or dialog procedure would crash the window's
  // process at its next message: refused, the window lives on.
  {
    name: 'window procedure refused',
    call: (a, c) => a.SetWindowLongPtrW(c.fx.own, -4, 12345),
    check: alive('own'),
    result: (w) => set(w.own, -4, 12345, 5),
    lines: (w) => [set(w.own, -4, 12345, 5)],
    expectCheck: true,
  },
  {
    name: 'dialog procedure refused',
    call: (a, c) => a.SetWindowLongPtrW(c.fx.dialog, 8, 12345),
    check: alive('dialog'),
    result: (w) => set(w.dialog, 8, 12345, 5),
    lines: (w) => [set(w.dialog, 8, 12345, 5)],
    expectCheck: true,
  },
  // A plain window has no extra bytes: the system's own failure (1413).
  {
    name: 'index 8 of a plain window',
    call: (a, c) => a.SetWindowLongPtrW(c.fx.own, 8, 1),
    check: '(p, c) => c.state(c.fx.own).window',
    result: (w) => set(w.own, 8, 1, 1413),
    lines: (w) => [set(w.own, 8, 1, 1413)],
    expectCheck: true,
  },
  {
    name: 'value missing',
    call: (a, c) => a.SetWindowLongPtrW(c.fx.own, -21),
    check: userData('own'),
    result: readerLines('SetWindowLongPtrW', 2, 'number')[2],
    lines: readerLines('SetWindowLongPtrW', 2, 'number'),
    expectCheck: '0',
  },
  { name: 'window 0', call: (a) => a.SetWindowLongPtrW(0, -20, 0), result: invalid(0), lines: [invalid(0)] },
  // EnableWindow
  { name: 'disable', call: (a, c) => a.EnableWindow(c.fx.own, 0), check: enabled('own'), result: '', lines: ['EnableWindow(..., false)'], expectCheck: false },
  {
    name: 'enable with 2',
    call: (a, c) => a.EnableWindow(c.fx.own, 2),
    check: enabled('own'),
    result: '',
    lines: ['EnableWindow(..., true)'],
    expectCheck: true,
  },
  {
    name: 'disable other process',
    call: (a, c) => a.EnableWindow(c.fx.peer, false),
    check: enabled('peer'),
    result: '',
    lines: ['EnableWindow(..., false)'],
    expectCheck: false,
  },
  {
    name: 'enable other process',
    call: (a, c) => a.EnableWindow(c.fx.peer, true),
    check: enabled('peer'),
    result: '',
    lines: ['EnableWindow(..., true)'],
    expectCheck: true,
  },
  // The gate stops the call: no EnableWindow line, the window stays disabled.
  {
    name: 'disable again',
    call: (a, c) => a.EnableWindow(c.fx.own, false),
    check: enabled('own'),
    result: '',
    lines: ['EnableWindow(..., false)'],
    expectCheck: false,
  },
  {
    name: 'enable missing',
    call: (a, c) => a.EnableWindow(c.fx.own),
    check: enabled('own'),
    result: readerLines('EnableWindow', 1, 'boolean')[2],
    lines: readerLines('EnableWindow', 1, 'boolean'),
    expectCheck: false,
  },
  {
    name: 'enable string',
    call: (a, c) => a.EnableWindow(c.fx.own, 'yes'),
    check: enabled('own'),
    result: readerText('EnableWindow', 'boolean'),
    lines: [`[NAPI-UTILS] [${id}EnableWindow] Value to convert: IsString (type 4) = "yes"`, readerText('EnableWindow', 'boolean')],
    expectCheck: false,
  },
  {
    name: 'enable again',
    call: (a, c) => a.EnableWindow(c.fx.own, true),
    check: enabled('own'),
    result: '',
    lines: ['EnableWindow(..., true)'],
    expectCheck: true,
  },
  // SetForegroundWindow. Wine grants the foreground to any process (no
  // foreground lock); on Windows these depend on the session's foreground.
  {
    name: 'foreground own',
    on: ['wine'],
    why: "on Windows the answer depends on the session's foreground rules",
    call: (a, c) => a.SetForegroundWindow(c.fx.other),
    check: '(p, c) => c.state(c.fx.other).foreground',
    result: '',
    expectCheck: true,
  },
  {
    name: 'foreground other process',
    on: ['wine'],
    why: "on Windows the answer depends on the session's foreground rules",
    call: (a, c) => a.SetForegroundWindow(c.fx.peer),
    check: '(p, c) => c.state(c.fx.peer).foreground',
    result: '',
    expectCheck: true,
  },
  // Windows: while the peer is in front and has locked the foreground, the
  // host may not take it. Wine has no lock (LockSetForegroundWindow does
  // nothing there), so the host's call succeeds.
  ...[
    ['wine', '', false],
    ['windows', 'fail to set foreground window', true],
  ].map(([on, result, peerInFront]) => ({
    name: `${on === 'wine' ? 'Wine' : 'Windows'}: the foreground locked by another process: ${result ? 'refused' : 'granted'}`,
    on: [on],
    setup: (p, c) => [JSON.parse(c.helper.peer(`foreground ${c.fx.peer}`)), JSON.parse(c.helper.peer('lock'))],
    call: (a, c) => a.SetForegroundWindow(c.fx.other),
    check: (p, c) => {
      const front = c.state(c.fx.peer).foreground;
      c.helper.peer('unlock');
      return front;
    },
    skipWhen: (w, v) => !(v.setup[0].ok && v.setup[1].ok) && `the peer could not take and lock the foreground here (${JSON.stringify(v.setup)})`,
    result,
    expectCheck: peerInFront,
  })),
  // A child window cannot be the foreground window: the system refuses.
  {
    name: 'foreground child window',
    call: (a, c) => a.SetForegroundWindow(c.fx.child1),
    check: '(p, c) => c.helper.foreground().hwnd === c.fx.child1',
    result: 'fail to set foreground window',
    expectCheck: false,
  },
  // FindWindowEx
  { name: 'find own class', call: (a) => a.FindWindowEx(0, 0, 'OstrelTestA'), result: (w) => w.own },
  { name: 'find other process class', call: (a) => a.FindWindowEx(0, 0, 'OstrelPeerA'), result: (w) => w.peer },
  // The first top-level window, as the helper lists it.
  {
    name: 'find any',
    call: (a) => a.FindWindowEx(0, 0, ''),
    check: '(p, c) => c.helper.firstTopLevel()',
    result: (w, v) => v.check,
    verify: (v) => assert.notStrictEqual(v.result, 0),
  },
  {
    name: 'find class missing',
    call: (a) => a.FindWindowEx(0, 0),
    check: '(p, c) => c.helper.firstTopLevel()',
    result: (w, v) => v.check,
    lines: readerLines('FindWindowEx', 2, 'string'),
    verify: (v) => assert.notStrictEqual(v.result, 0),
  },
  { name: 'find first child', call: (a, c) => a.FindWindowEx(c.fx.parent, 0, 'OstrelChild'), result: (w) => w.child1 },
  { name: 'find next child', call: (a, c) => a.FindWindowEx(c.fx.parent, c.fx.child1, 'OstrelChild'), result: (w) => w.child2 },
  { name: 'find after last child', call: (a, c) => a.FindWindowEx(c.fx.parent, c.fx.child2, 'OstrelChild'), result: 0 },
  { name: 'find unknown class', call: (a) => a.FindWindowEx(0, 0, 'NoSuchClass\u00e9\u{1F600}'), result: 0 },
  // No class holds a NUL: the text before it must not match OstrelTestA.
  { name: 'find class with NUL', call: (a) => a.FindWindowEx(0, 0, 'OstrelTestA\u0000junk'), result: 0 },
  { name: 'find long class', call: (a) => a.FindWindowEx(0, 0, 'x'.repeat(70000)), result: 0 },
  { name: 'find in closed parent', call: (a, c) => a.FindWindowEx(c.fx.closed, 0, ''), result: 0 },
  // PostMessage
  {
    name: 'post to own window',
    call: (a, c) => a.PostMessage(c.fx.own, 0x401, 2 ** 53, -5),
    check: posted('own'),
    result: '',
    expectCheck: [[0x401, String(2 ** 53), '-5']],
  },
  { name: 'post WM_NULL', call: (a, c) => a.PostMessage(c.fx.own, 0, 0, 0), check: posted('own'), result: '', expectCheck: [[0, '0', '0']] },
  {
    name: 'post wParam -1',
    call: (a, c) => a.PostMessage(c.fx.own, 0x8001, -1, -(2 ** 53)),
    check: posted('own'),
    result: '',
    expectCheck: [[0x8001, '18446744073709551615', String(-(2 ** 53))]],
  },
  {
    name: 'post message 2^32+0x402',
    call: (a, c) => a.PostMessage(c.fx.own, 2 ** 32 + 0x402, 1, 2),
    check: posted('own'),
    result: '',
    expectCheck: [[0x402, '1', '2']],
  },
  { name: 'post to other process', call: (a, c) => a.PostMessage(c.fx.peer, 0x405, 7, 8), check: posted('peer'), result: '', expectCheck: [[0x405, '7', '8']] },
  // The system refuses to post a message that carries a pointer.
  {
    name: 'post pointer message',
    call: (a, c) => a.PostMessage(c.fx.own, 0x000c, 0, 12345),
    check: posted('own'),
    result: 'fail to post message',
    expectCheck: [],
  },
  {
    name: 'post timer with a bogus callback',
    call: (a, c) => a.PostMessage(c.fx.own, 0x0113, 1, 0x12345678),
    check: alive('own'),
    result: '',
    expectCheck: true,
  },
  {
    name: 'post to broadcast',
    call: (a) => a.PostMessage(0xffff, 0x401, 0, 0),
    check: posted('own'),
    result: invalid(0xffff),
    lines: [invalid(0xffff)],
    expectCheck: [],
  },
  {
    name: 'post lParam missing',
    call: (a, c) => a.PostMessage(c.fx.own, 0x401, 1),
    check: posted('own'),
    result: readerLines('PostMessage', 3, 'number')[2],
    lines: readerLines('PostMessage', 3, 'number'),
    expectCheck: [],
  },
  // IsWindowVisible
  { name: 'visible own', call: (a, c) => a.IsWindowVisible(c.fx.own), result: true },
  { name: 'hidden own', call: (a, c) => a.IsWindowVisible(c.fx.other), result: false },
  { name: 'visible other process', call: (a, c) => a.IsWindowVisible(c.fx.peer), result: true },
  { name: 'visible 0', call: (a) => a.IsWindowVisible(0), result: false },
  {
    name: 'visible string',
    call: (a) => a.IsWindowVisible('x'),
    result: false,
    lines: [`[NAPI-UTILS] [${id}IsWindowVisible] Value to convert: IsString (type 4) = "x"`, readerText('IsWindowVisible', 'number')],
  },
  // Hostile handles, for the four checked functions at once (and
  // IsWindowVisible, which answers false).
  ...[
    ['0', '0'],
    ['-1', '-1'],
    ['2^53', '2 ** 53'],
    ['closed', 'c.fx.closed'],
    ['ended process', 'c.fx.ended'],
    ['NaN', 'NaN'],
    ['-0', '-0'],
  ].map(([label, h]) => {
    const e = (w) => invalid({ closed: w.closed, 'ended process': w.ended, '-1': -1, '2^53': 2 ** 53 }[label] || 0);
    return {
      name: `hostile handle ${label}`,
      call: `(a, c) => { const h = ${h}; return [a.SetWindowLongPtrW(h, -21, 1), a.EnableWindow(h, 1), a.SetForegroundWindow(h), a.PostMessage(h, 0x401, 0, 0), a.IsWindowVisible(h)]; }`,
      result: (w) => [e(w), e(w), e(w), e(w), false],
      lines: (w) => [e(w), 'EnableWindow(..., true)', e(w), e(w), e(w)],
    };
  }),
  {
    name: 'hostile arguments: reader texts, nothing posted',
    call: (a, c) => [
      a.SetWindowLongPtrW(c.fx.own, {}, []),
      a.EnableWindow(null, null),
      a.SetForegroundWindow(Symbol('s')),
      a.PostMessage(c.fx.own, 1n, 0, 0),
      a.FindWindowEx({}, [], 5),
      a.IsWindowVisible(() => 0),
    ],
    check: (p, c) => ({ messages: c.messages(c.fx.own), first: c.helper.firstTopLevel() }),
    result: (w, v) => [
      readerText('SetWindowLongPtrW', 'number'),
      readerText('EnableWindow', 'boolean'),
      readerText('SetForegroundWindow', 'number'),
      readerText('PostMessage', 'number'),
      v.check.first,
      false,
    ],
    lines: null,
    verify: (v) => {
      assert.deepStrictEqual(v.check.messages, []);
      for (const line of [
        `[NAPI-UTILS] [${id}SetWindowLongPtrW] Value to convert: IsObject (type 6)`,
        `[NAPI-UTILS] [${id}SetWindowLongPtrW] Value to convert: IsArray (type 6) = 0 items`,
        `[NAPI-UTILS] [${id}EnableWindow] Value to convert: IsNull (type 1)`,
        `[NAPI-UTILS] [${id}SetForegroundWindow] Value to convert: IsSymbol (type 5)`,
        `[NAPI-UTILS] [${id}PostMessage] Value to convert: type 9`,
        `[NAPI-UTILS] [${id}IsWindowVisible] Value to convert: IsFunction (type 7)`,
      ])
        assert.ok(v.output.includes(`${line}\r\n`), line);
      assert.ok(!v.output.includes('EnableWindow(...'), 'the gate stopped EnableWindow before its line');
    },
  },
  // User handles are 32-bit values on 64-bit Windows and under Wine: the
  // bits above are not looked at, so 2^32 + h acts on h.
  {
    name: 'handle above 32 bits',
    call: (a, c) => a.EnableWindow(2 ** 32 + c.fx.other, 0),
    check: enabled('other'),
    result: '',
    lines: ['EnableWindow(..., false)'],
    expectCheck: false,
  },
];

test('window functions on real windows', lane, async (t) => {
  await uiTable(t, cases, { fixture });
});
