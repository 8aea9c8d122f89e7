'use strict';
// ForceFocus under Wine and Xvfb: the nine trace lines byte for byte, and
// the foreground and window state afterwards as the helper sees them, for
// the scenarios of a desktop: target in front, foreground on the calling
// thread, on another process's window, no foreground window, a minimised
// target, targets that end elsewhere ("failed"), a message-only window; then
// invalid targets and bad arguments.
const test = require('node:test');
const assert = require('node:assert');
const { lane, runCases, crlf, stop } = require('./common');
const { readerLines } = require('../ostrel/common');

test.after(stop);

function focusCases(addon, record, require, helper, paths, measure) {
  const ids = helper.ids();
  const run = (name, target, setup) => {
    if (setup) setup();
    const before = helper.foreground();
    const beforeWindow = before.hwnd ? helper.windowClass(before.hwnd) : null;
    const pre = helper.state(target);
    const m = measure(() => addon.ForceFocus(target));
    record({ name, target, before, beforeWindow, pre, ...m, after: helper.foreground(), state: helper.state(target) });
  };
  // Fresh session: no window is in the foreground yet.
  const hiddenTarget = helper.createWindow('OstrelFocusHidden', false);
  run('no foreground window', hiddenTarget);
  run('target in front', hiddenTarget);
  // The peer starts only now: a process starting up may take the foreground
  // on its own, which would spoil the fresh session above.
  helper.peerStart(paths.peer);
  const peerThread = JSON.parse(helper.peer('thread')).thread;
  const second = helper.createWindow('OstrelFocusSecond', true);
  run('foreground on the calling thread', hiddenTarget, () => helper.setForeground(second));
  const peer = JSON.parse(helper.peer('create OstrelFocusPeer 1')).hwnd;
  run('foreground on another process', hiddenTarget, () => helper.peer(`foreground ${peer}`));
  record({ name: 'peer after', peer, peerThread, state: JSON.parse(helper.peer(`state ${peer}`)) });
  run('minimised target', second, () => { helper.show(second, 6); helper.peer(`foreground ${peer}`); });
  // A child window is never the foreground window: its top-level ends there.
  const parent = helper.createWindow('OstrelFocusParent', true);
  const child = helper.createChild(parent, 'OstrelFocusChild');
  run('child target', child, () => helper.peer(`foreground ${peer}`));
  // A message-only window is a window, but never the foreground one.
  const messageOnly = helper.createMessageWindow('OstrelFocusMessage');
  run('message-only target', messageOnly, () => helper.peer(`foreground ${peer}`));
  // A window that hands its activation on to another at once.
  const passing = helper.createWindow('OstrelFocusPassOn', true);
  helper.show(second, 9);
  helper.passOn(passing, second);
  run('target passes the activation on', passing, () => helper.peer(`foreground ${peer}`));
  helper.passOn(passing, 0);
  record({ name: 'fixture', ids, parent, peer, peerThread, second });
  const gone = JSON.parse(helper.peer('create OstrelFocusGone 0')).hwnd;
  helper.peerStop();
  const closed = helper.createWindow('OstrelFocusClosed', false);
  helper.destroy(closed);
  for (const [label, h] of [['0', 0], ['-1', -1], ['2^53', 2 ** 53], ['closed', closed], ['ended process', gone]]) {
    record({ name: `invalid ${label}`, h, ...measure(() => addon.ForceFocus(h)) });
  }
  record({ name: 'missing', ...measure(() => addon.ForceFocus()) });
  record({ name: 'string', ...measure(() => addon.ForceFocus('x')) });
}

const p = (h) => (h >>> 0).toString(16).toUpperCase().padStart(16, '0');
const t = (n) => n.toString(16);
const F = '[OSTREL] [ForceFocus] ';

// The nine lines for target `target` on thread `own`.
function trace({ target, own, before, beforeThread, attach, shown, raised, focus, active, after, afterThread }) {
  const suffix = (h, th) => (h === target ? ' = target window' : th === own ? ' = same thread' : '');
  const mark = (h) => (h === target ? ' = target window' : '');
  const b = (v) => (v ? 'TRUE' : 'FALSE');
  return crlf(
    `${F}_ForceFocus_Thread target: ${p(target)} (T#${t(own)})`,
    `${F}Current foreground window: ${p(before)} (T#${t(beforeThread)})${suffix(before, beforeThread)}`,
    `${F}AttachThreadInput On  -> ${b(attach)}`,
    `${F}ShowWindow            -> ${b(shown)}`,
    `${F}SetForegroundWindow   -> ${b(raised)}`,
    `${F}SetFocus              -> ${p(focus)}${mark(focus)}`,
    `${F}SetActiveWindow       -> ${p(active)}${mark(active)}`,
    `${F}AttachThreadInput Off -> ${b(attach)}`,
    `${F}Current foreground window: ${p(after)} (T#${t(afterThread)})${suffix(after, afterThread)}`,
  );
}

test('ForceFocus under Wine', lane, async (st) => {
  const r = await runCases(focusCases);
  assert.strictEqual(r.failure, null, r.stderr);
  const { ids, parent, peer, peerThread, second } = r.cases.fixture;
  const own = ids.thread;
  // Per scenario: what the foreground was, and the six results as Wine 8
  // gives them (SetFocus and SetActiveWindow answer the window that had the
  // focus and the activation, which a call before it in the sequence may
  // already have moved to the target).
  const scenarios = {
    // No foreground (null handle, thread 0): the attach has no thread to
    // take, and SetForegroundWindow succeeds on its own.
    'no foreground window': { before: 0, beforeThread: 0, attach: false, shown: false, raised: true, focus: 'target', active: 'target', result: '' },
    // Attaching a thread to itself fails; the sequence runs on.
    'target in front': { before: 'target', beforeThread: own, attach: false, shown: true, raised: true, focus: 'target', active: 'target', result: '' },
    'foreground on the calling thread': { before: 'second', beforeThread: own, attach: false, shown: true, raised: true, focus: 'target', active: 'target', result: '' },
    'foreground on another process': { before: peer, beforeThread: peerThread, attach: true, shown: true, raised: true, focus: 'target', active: 'target', result: '' },
    'minimised target': { before: peer, beforeThread: peerThread, attach: true, shown: true, raised: true, focus: 'target', active: 'target', result: '' },
    // A child window cannot be raised (SetForegroundWindow FALSE); its
    // top-level takes the focus and activation inside the attached input,
    // and Wine leaves no window in the foreground: "failed".
    'child target': { before: peer, beforeThread: peerThread, attach: true, shown: true, raised: false, focus: parent, active: parent, result: 'failed', after: 0, afterThread: 0 },
    // Every call reports success, yet another window ends in the foreground
    // (the target hands its activation on, as a launcher window does): "failed".
    'target passes the activation on': { before: peer, beforeThread: peerThread, attach: true, shown: true, raised: true, focus: 0, active: 'second', result: 'failed', after: 'second' },
    // Wine lets a message-only window become the foreground window (hidden as
    // it is); Windows never does, and would answer "failed" here.
    'message-only target': { before: peer, beforeThread: peerThread, attach: true, shown: false, raised: true, focus: 'target', active: 'target', result: '', visible: false },
  };
  for (const [name, s] of Object.entries(scenarios)) {
    const c = r.cases[name];
    // A fresh session has no foreground window, unless one of Wine's own
    // processes of the session (its desktop) activated a window first, which
    // a loaded machine sometimes lets happen: then there is no such session
    // to test, and the case says so instead of failing.
    const taken = name === 'no foreground window' && c.before.hwnd !== 0 && c.beforeWindow && c.beforeWindow.pid !== c.beforeWindow.ownPid;
    await st.test(name, { skip: taken && `the session's foreground was taken first by a "${c.beforeWindow.className}" window of process ${c.beforeWindow.pid}` }, () => {
      const resolve = (v) => (v === 'target' ? c.target : v === 'second' ? second : v);
      assert.deepStrictEqual(c.before, { hwnd: resolve(s.before), thread: s.beforeThread });
      const after = s.after === undefined ? c.target : resolve(s.after);
      const afterThread = s.afterThread === undefined ? own : s.afterThread;
      assert.strictEqual(c.value, s.result);
      assert.strictEqual(r.cut(c.out), trace({
        target: c.target, own, before: resolve(s.before), beforeThread: s.beforeThread, attach: s.attach,
        shown: s.shown, raised: s.raised, focus: resolve(s.focus), active: resolve(s.active), after, afterThread,
      }));
      assert.deepStrictEqual(c.after, { hwnd: after, thread: afterThread });
      if (s.result === '') assert.deepStrictEqual([c.state.visible, c.state.iconic, c.state.foreground], [s.visible !== false, false, true]);
      else assert.strictEqual(c.state.foreground, false);
      assert.strictEqual(c.handles, 0, 'handle count did not grow');
    });
  }
  await st.test('the minimised target was restored', () => {
    assert.strictEqual(r.cases['minimised target'].pre.iconic, true);
    assert.strictEqual(r.cases['minimised target'].state.iconic, false);
  });
  await st.test('the other process lost the foreground', () => {
    assert.strictEqual(r.cases['peer after'].state.foreground, false);
  });
  await st.test('invalid targets: the window check, no trace line', () => {
    for (const label of ['0', '-1', '2^53', 'closed', 'ended process']) {
      const c = r.cases[`invalid ${label}`];
      const e = `ERROR (${(c.h >>> 0).toString(16)}) is not a valid window`;
      assert.strictEqual(c.value, e, label);
      assert.strictEqual(r.cut(c.out), crlf(e), label);
      assert.strictEqual(c.handles, 0, label);
    }
  });
  await st.test('bad arguments: the gate, no trace line', () => {
    assert.strictEqual(r.cases.missing.value, readerLines('ForceFocus', 0, 'number')[2]);
    assert.strictEqual(r.cut(r.cases.missing.out), crlf(readerLines('ForceFocus', 0, 'number')));
    assert.strictEqual(r.cut(r.cases.string.out), crlf(
      '[NAPI-UTILS] [ostrel/ForceFocus] Value to convert: IsString (type 4) = "x"',
      '[NAPI-UTILS] [ostrel/ForceFocus] ERROR: Not a number (use 0 instead)',
    ));
  });
});
