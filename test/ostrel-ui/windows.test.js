'use strict';
// The six window functions on real windows under Wine and Xvfb: windows of
// known classes in the host process (winhelper) and in another process
// (winpeer.exe). Every case checks the effect through the helper, not only
// the returned text, and that the process's handle count did not grow.
const test = require('node:test');
const assert = require('node:assert');
const { lane, runCases, crlf, stop } = require('./common');
const { readerLines } = require('../ostrel/common');

test.after(stop);

// Runs in the child: builds the fixture windows, then every case of the
// table in order, recording result, output range, handle growth and what the
// helper sees afterwards.
function windowCases(addon, record, require, helper, paths, measure) {
  const own = helper.createWindow('OstrelTestA', true);
  const other = helper.createWindow('OstrelTestB', false);
  const parent = helper.createWindow('OstrelParent', false);
  const child1 = helper.createChild(parent, 'OstrelChild');
  const child2 = helper.createChild(parent, 'OstrelChild');
  const dialog = helper.createWindow('#32770', false);
  const closed = helper.createWindow('OstrelClosed', false);
  helper.destroy(closed);
  helper.peerStart(paths.peer);
  const peer = JSON.parse(helper.peer('create OstrelPeerA 1')).hwnd;
  const ended = JSON.parse(helper.peer('create OstrelPeerEnded 0')).hwnd;
  // A second peer process, ended: its window's handle outlives it.
  helper.peerStop();
  helper.peerStart(paths.peer);
  const peer2 = JSON.parse(helper.peer('create OstrelPeerA 1')).hwnd;
  const w = { own, other, parent, child1, child2, dialog, closed, ended, peer: peer2 };
  record({ name: 'windows', ...w, first: helper.firstTopLevel() });
  // Warm-up: the first use of some calls makes handles the process keeps.
  addon.IsWindowVisible(own);
  addon.FindWindowEx(0, 0, 'x');
  addon.PostMessage(own, 0x400, 0, 0);
  helper.messages(own);
  const state = (h) => (h === w.peer ? JSON.parse(helper.peer(`state ${h}`)) : helper.state(h));
  const messages = (h) => (h === w.peer ? JSON.parse(helper.peer(`messages ${h}`)).messages : helper.messages(h));
  const cases = [
    // SetWindowLongPtrW
    ['user data, own window', () => addon.SetWindowLongPtrW(w.own, -21, 2 ** 53), () => state(w.own).userData],
    ['user data back to 0', () => addon.SetWindowLongPtrW(w.own, -21, 0), () => state(w.own).userData],
    ['user data 0 over 0', () => addon.SetWindowLongPtrW(w.own, -21, 0), () => state(w.own).userData],
    ['user data, other process', () => addon.SetWindowLongPtrW(w.peer, -21, -7), () => state(w.peer).userData],
    ['window procedure refused', () => addon.SetWindowLongPtrW(w.own, -4, 12345), () => (helper.pump(20), state(w.own).window)],
    ['dialog procedure refused', () => addon.SetWindowLongPtrW(w.dialog, 8, 12345), () => (helper.pump(20), state(w.dialog).window)],
    ['index 8 of a plain window', () => addon.SetWindowLongPtrW(w.own, 8, 1), () => state(w.own).window],
    ['value missing', () => addon.SetWindowLongPtrW(w.own, -21), () => state(w.own).userData],
    ['window 0', () => addon.SetWindowLongPtrW(0, -20, 0), null],
    // EnableWindow
    ['disable', () => addon.EnableWindow(w.own, 0), () => state(w.own).enabled],
    ['enable with 2', () => addon.EnableWindow(w.own, 2), () => state(w.own).enabled],
    ['disable other process', () => addon.EnableWindow(w.peer, false), () => state(w.peer).enabled],
    ['enable other process', () => addon.EnableWindow(w.peer, true), () => state(w.peer).enabled],
    ['disable again', () => addon.EnableWindow(w.own, false), () => state(w.own).enabled],
    ['enable missing', () => addon.EnableWindow(w.own), () => state(w.own).enabled],
    ['enable string', () => addon.EnableWindow(w.own, 'yes'), () => state(w.own).enabled],
    ['enable again', () => addon.EnableWindow(w.own, true), () => state(w.own).enabled],
    // SetForegroundWindow
    ['foreground own', () => addon.SetForegroundWindow(w.other), () => state(w.other).foreground],
    ['foreground other process', () => addon.SetForegroundWindow(w.peer), () => state(w.peer).foreground],
    ['foreground child window', () => addon.SetForegroundWindow(w.child1), () => helper.foreground().hwnd === w.child1],
    // FindWindowEx
    ['find own class', () => addon.FindWindowEx(0, 0, 'OstrelTestA'), null],
    ['find other process class', () => addon.FindWindowEx(0, 0, 'OstrelPeerA'), null],
    ['find any', () => addon.FindWindowEx(0, 0, ''), () => helper.firstTopLevel()],
    ['find class missing', () => addon.FindWindowEx(0, 0), () => helper.firstTopLevel()],
    ['find first child', () => addon.FindWindowEx(w.parent, 0, 'OstrelChild'), null],
    ['find next child', () => addon.FindWindowEx(w.parent, w.child1, 'OstrelChild'), null],
    ['find after last child', () => addon.FindWindowEx(w.parent, w.child2, 'OstrelChild'), null],
    ['find unknown class', () => addon.FindWindowEx(0, 0, 'NoSuchClass\u00e9\u{1F600}'), null],
    ['find class with NUL', () => addon.FindWindowEx(0, 0, 'OstrelTestA\u0000junk'), null],
    ['find long class', () => addon.FindWindowEx(0, 0, 'x'.repeat(70000)), null],
    ['find in closed parent', () => addon.FindWindowEx(w.closed, 0, ''), null],
    // PostMessage
    ['post to own window', () => addon.PostMessage(w.own, 0x401, 2 ** 53, -5), () => messages(w.own)],
    ['post WM_NULL', () => addon.PostMessage(w.own, 0, 0, 0), () => messages(w.own)],
    ['post wParam -1', () => addon.PostMessage(w.own, 0x8001, -1, -(2 ** 53)), () => messages(w.own)],
    ['post message 2^32+0x402', () => addon.PostMessage(w.own, 2 ** 32 + 0x402, 1, 2), () => messages(w.own)],
    ['post to other process', () => addon.PostMessage(w.peer, 0x405, 7, 8), () => messages(w.peer)],
    ['post pointer message', () => addon.PostMessage(w.own, 0x000c, 0, 12345), () => messages(w.own)],
    ['post timer with a bogus callback', () => addon.PostMessage(w.own, 0x0113, 1, 0x12345678), () => (helper.pump(20), state(w.own).window)],
    ['post to broadcast', () => addon.PostMessage(0xffff, 0x401, 0, 0), () => messages(w.own)],
    ['post lParam missing', () => addon.PostMessage(w.own, 0x401, 1), () => messages(w.own)],
    // IsWindowVisible
    ['visible own', () => addon.IsWindowVisible(w.own), null],
    ['hidden own', () => addon.IsWindowVisible(w.other), null],
    ['visible other process', () => addon.IsWindowVisible(w.peer), null],
    ['visible 0', () => addon.IsWindowVisible(0), null],
    ['visible string', () => addon.IsWindowVisible('x'), null],
    // Hostile handles, for the four checked functions at once.
    ...[['0', 0], ['-1', -1], ['2^53', 2 ** 53], ['closed', w.closed], ['ended process', w.ended], ['NaN', NaN], ['-0', -0]].map(
      ([label, h]) => [`hostile handle ${label}`, () => [
        addon.SetWindowLongPtrW(h, -21, 1), addon.EnableWindow(h, 1), addon.SetForegroundWindow(h),
        addon.PostMessage(h, 0x401, 0, 0), addon.IsWindowVisible(h),
      ], null]),
    ['hostile arguments', () => [
      addon.SetWindowLongPtrW(w.own, {}, []), addon.EnableWindow(null, null),
      addon.SetForegroundWindow(Symbol('s')), addon.PostMessage(w.own, 1n, 0, 0),
      addon.FindWindowEx({}, [], 5), addon.IsWindowVisible(() => 0),
    ], () => ({ messages: messages(w.own), first: helper.firstTopLevel() })],
    ['handle above 32 bits', () => addon.EnableWindow(2 ** 32 + w.other, 0), () => state(w.other).enabled],
  ];
  for (const [name, call, after] of cases) {
    const m = measure(call);
    record({ name, ...m, after: after ? after() : undefined });
  }
  addon.EnableWindow(w.other, 1);
  helper.peerStop();
}

const hex = (h) => (h >>> 0).toString(16);
const id = 'ostrel/';
const set = (h, index, value, err) =>
  `ERROR Cannot set value - hwnd=${h | 0} index=${index} value=${value | 0} (LastError=0x${err.toString(16)})`;
const FIRST = Symbol('the first top-level window, as the helper lists it');
const invalid = (h) => `ERROR (${hex(h)}) is not a valid window`;

test('window functions on real windows under Wine', lane, async (t) => {
  const r = await runCases(windowCases);
  assert.strictEqual(r.failure, null, r.stderr);
  const w = r.cases.windows;
  // Each case: the value returned, the output lines, what the helper saw.
  const expected = {
    'user data, own window': ['', [], String(2 ** 53)],
    'user data back to 0': ['', [], '0'],
    // 0 returned with no last error is success.
    'user data 0 over 0': ['', [], '0'],
    // Windows refuses another process's window (access denied); Wine 8
    // changes it. The test checks Wine's answer and that the peer sees it.
    'user data, other process': ['', [], '-7'],
    // A number set as a window or dialog procedure would crash the window's
    // process at its next message: refused, the window lives on.
    'window procedure refused': [set(w.own, -4, 12345, 5), [set(w.own, -4, 12345, 5)], true],
    'dialog procedure refused': [set(w.dialog, 8, 12345, 5), [set(w.dialog, 8, 12345, 5)], true],
    // A plain window has no extra bytes: the system's own failure (1413).
    'index 8 of a plain window': [set(w.own, 8, 1, 1413), [set(w.own, 8, 1, 1413)], true],
    'value missing': [readerLines('SetWindowLongPtrW', 2, 'number')[2], readerLines('SetWindowLongPtrW', 2, 'number'), '0'],
    'window 0': [invalid(0), [invalid(0)], undefined],
    disable: ['', ['EnableWindow(..., false)'], false],
    'enable with 2': ['', ['EnableWindow(..., true)'], true],
    'disable other process': ['', ['EnableWindow(..., false)'], false],
    'enable other process': ['', ['EnableWindow(..., true)'], true],
    // The gate stops the call: no EnableWindow line, the window stays disabled.
    'disable again': ['', ['EnableWindow(..., false)'], false],
    'enable missing': [readerLines('EnableWindow', 1, 'boolean')[2], readerLines('EnableWindow', 1, 'boolean'), false],
    'enable string': [
      `[NAPI-UTILS] [${id}EnableWindow] ERROR: Not a boolean (use false instead)`,
      [`[NAPI-UTILS] [${id}EnableWindow] Value to convert: IsString (type 4) = "yes"`, `[NAPI-UTILS] [${id}EnableWindow] ERROR: Not a boolean (use false instead)`],
      false,
    ],
    'enable again': ['', ['EnableWindow(..., true)'], true],
    // Wine grants the foreground to any process (no foreground lock).
    'foreground own': ['', [], true],
    'foreground other process': ['', [], true],
    // A child window cannot be the foreground window: the system refuses.
    'foreground child window': ['fail to set foreground window', [], false],
    'find own class': [w.own, [], undefined],
    'find other process class': [w.peer, [], undefined],
    'find any': [FIRST, [], undefined],
    'find class missing': [FIRST, [
      `[NAPI-UTILS] [${id}FindWindowEx] ERROR: Argument #2 not available (string expected)`,
      `[NAPI-UTILS] [${id}FindWindowEx] Value to convert: IsUndefined (type 0)`,
      `[NAPI-UTILS] [${id}FindWindowEx] ERROR: Not a string (use "" instead)`,
    ], undefined],
    'find first child': [w.child1, [], undefined],
    'find next child': [w.child2, [], undefined],
    'find after last child': [0, [], undefined],
    'find unknown class': [0, [], undefined],
    // No class holds a NUL: the text before it must not match OstrelTestA.
    'find class with NUL': [0, [], undefined],
    'find long class': [0, [], undefined],
    'find in closed parent': [0, [], undefined],
    'post to own window': ['', [], [[0x401, String(2 ** 53), '-5']]],
    'post WM_NULL': ['', [], [[0, '0', '0']]],
    'post wParam -1': ['', [], [[0x8001, '18446744073709551615', String(-(2 ** 53))]]],
    'post message 2^32+0x402': ['', [], [[0x402, '1', '2']]],
    'post to other process': ['', [], [[0x405, '7', '8']]],
    // The system refuses to post a message that carries a pointer.
    'post pointer message': ['fail to post message', [], []],
    'post timer with a bogus callback': ['', [], true],
    'post to broadcast': [invalid(0xffff), [invalid(0xffff)], []],
    'post lParam missing': [readerLines('PostMessage', 3, 'number')[2], readerLines('PostMessage', 3, 'number'), []],
    'visible own': [true, [], undefined],
    'hidden own': [false, [], undefined],
    'visible other process': [true, [], undefined],
    'visible 0': [false, [], undefined],
    'visible string': [false, [
      `[NAPI-UTILS] [${id}IsWindowVisible] Value to convert: IsString (type 4) = "x"`,
      `[NAPI-UTILS] [${id}IsWindowVisible] ERROR: Not a number (use 0 instead)`,
    ], undefined],
    // User handles are 32-bit values on 64-bit Windows and under Wine: the
    // bits above are not looked at, so 2^32 + h acts on h.
    'handle above 32 bits': ['', ['EnableWindow(..., false)'], false],
  };
  for (const [name, [value, out, after]] of Object.entries(expected)) {
    await t.test(name, () => {
      const c = r.cases[name];
      assert.ok(c, `case ${name} ran`);
      if (value === FIRST) {
        assert.strictEqual(c.value, c.after);
        assert.notStrictEqual(c.value, 0);
      } else {
        assert.deepStrictEqual(c.value, value);
        assert.deepStrictEqual(c.after, after);
      }
      assert.strictEqual(r.cut(c.out), crlf(out));
      assert.strictEqual(c.handles, 0, 'handle count did not grow');
    });
  }
  await t.test('hostile handles: the window check for each checked function', () => {
    for (const [label, h] of [['0', 0], ['-1', -1], ['2^53', 2 ** 53], ['closed', w.closed], ['ended process', w.ended], ['NaN', 0], ['-0', 0]]) {
      const c = r.cases[`hostile handle ${label}`];
      const e = invalid(h);
      assert.deepStrictEqual(c.value, [e, e, e, e, false], label);
      assert.strictEqual(r.cut(c.out), crlf(e, 'EnableWindow(..., true)', e, e, e), label);
      assert.strictEqual(c.handles, 0, label);
    }
  });
  await t.test('hostile arguments: reader texts, nothing posted', () => {
    const c = r.cases['hostile arguments'];
    const err = (fn, type, use) => `[NAPI-UTILS] [${id}${fn}] ERROR: Not a ${type} (use ${use} instead)`;
    assert.deepStrictEqual(c.value, [
      err('SetWindowLongPtrW', 'number', '0'), err('EnableWindow', 'boolean', 'false'),
      err('SetForegroundWindow', 'number', '0'), err('PostMessage', 'number', '0'), c.after.first, false,
    ]);
    assert.deepStrictEqual(c.after.messages, []);
    assert.strictEqual(c.handles, 0);
    const out = r.cut(c.out);
    for (const line of [
      `[NAPI-UTILS] [${id}SetWindowLongPtrW] Value to convert: IsObject (type 6)`,
      `[NAPI-UTILS] [${id}SetWindowLongPtrW] Value to convert: IsArray (type 6) = 0 items`,
      `[NAPI-UTILS] [${id}EnableWindow] Value to convert: IsNull (type 1)`,
      `[NAPI-UTILS] [${id}SetForegroundWindow] Value to convert: IsSymbol (type 5)`,
      `[NAPI-UTILS] [${id}PostMessage] Value to convert: type 9`,
      `[NAPI-UTILS] [${id}IsWindowVisible] Value to convert: IsFunction (type 7)`,
    ]) assert.ok(out.includes(`${line}\r\n`), line);
    assert.ok(!out.includes('EnableWindow(...'), 'the gate stopped EnableWindow before its line');
  });
});
