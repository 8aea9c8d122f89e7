'use strict';
// SetPriority and GetLogonSID under Wine: priority classes of a child
// process and of the host as the helper reads them back, every failure text
// on one line, and no handle left open on any path.
const test = require('node:test');
const assert = require('node:assert');
const { lane, runCases, stop } = require('./common');
const { readerLines, WINE_TEXT } = require('../ostrel/common');

test.after(stop);

function processCases(addon, record, require, helper, paths, measure) {
  const sleeper = `"${paths.peer}" sleep`;
  addon.SetPriority(0); // warm-up
  addon.GetLogonSID();
  const run = (name, call, after) => record({ name, ...measure(call), after: after ? after() : undefined });
  const child = helper.startProcess(sleeper);
  for (const [label, cls] of [['IDLE', 0x40], ['BELOW', 0x4000], ['NORMAL', 0x20], ['ABOVE', 0x8000], ['HIGH', 0x80]]) {
    helper.setChildPriorityClass(cls);
    run(`child from ${label}`, () => addon.SetPriority(child), () => helper.childPriorityClass());
  }
  run('child again', () => addon.SetPriority(child), () => helper.childPriorityClass());
  helper.setChildPriorityClass(0x20);
  run('child pid + 2^32', () => addon.SetPriority(2 ** 32 + child), () => helper.childPriorityClass());
  helper.terminateChild();
  run('terminated child', () => addon.SetPriority(child), () => helper.childPriorityClass());
  helper.endProcess();
  const own = helper.ownPriorityClass();
  run('host', () => addon.SetPriority(process.pid), () => helper.ownPriorityClass());
  run('host again', () => addon.SetPriority(process.pid), () => helper.ownPriorityClass());
  record({ name: 'host before', value: own });
  for (const [label, pid] of [['0', 0], ['no such process', 4000000000], ['-1', -1], ['2^53', 2 ** 53], ['NaN', NaN]]) {
    run(`pid ${label}`, () => addon.SetPriority(pid));
  }
  run('pid missing', () => addon.SetPriority());
  run('pid a string', () => addon.SetPriority(String(process.pid)));
  run('logon SID', () => [addon.GetLogonSID(), addon.GetLogonSID(), addon.GetLogonSID('ignored', 1)]);
  record({ name: 'names', value: [0x20, 0x40, 0x80, 0x100, 0x4000, 0x8000, 0, 0x10, 0xffffffff].map(helper.priorityClassName) });
}

const openError = (code) => `OpenProcess ERROR: ${WINE_TEXT[code]}`;

test('SetPriority and GetLogonSID under Wine', lane, async (t) => {
  const r = await runCases(processCases, { display: false });
  assert.strictEqual(r.failure, null, r.stderr);
  // Wine grants the realtime class to any caller; on Windows a caller
  // without the privilege gets the high class (NORMAL -> HIGH) instead.
  const table = {
    'child from IDLE': ['IDLE -> REALTIME', 0x100],
    'child from BELOW': ['BELOW -> REALTIME', 0x100],
    'child from NORMAL': ['NORMAL -> REALTIME', 0x100],
    'child from ABOVE': ['ABOVE -> REALTIME', 0x100],
    'child from HIGH': ['HIGH -> REALTIME', 0x100],
    'child again': ['REALTIME', 0x100],
    // 2^32 + pid is no process identifier: cut to 32 bits it would name the
    // child, which stays as it was.
    'child pid + 2^32': [openError(87), 0x20],
    'host': ['NORMAL -> REALTIME', 0x100],
    'host again': ['REALTIME', 0x100],
    'pid 0': [openError(87), undefined],
    'pid no such process': [openError(87), undefined],
    'pid -1': [openError(87), undefined],
    'pid 2^53': [openError(87), undefined],
    'pid NaN': [openError(87), undefined],
  };
  for (const [name, [value, after]] of Object.entries(table)) {
    await t.test(name, () => {
      const c = r.cases[name];
      assert.strictEqual(c.value, value);
      assert.strictEqual(c.after, after);
      assert.strictEqual(r.cut(c.out), '');
      assert.strictEqual(c.handles, 0, 'handle count did not grow');
    });
  }
  await t.test('the host started at the normal class', () => assert.strictEqual(r.cases['host before'].value, 0x20));
  await t.test('a process that has ended', () => {
    // The process object outlives the process while a handle names it, and
    // Wine 8 still opens it and changes its class.
    const c = r.cases['terminated child'];
    assert.strictEqual(c.value, 'NORMAL -> REALTIME');
    assert.strictEqual(c.handles, 0);
  });
  await t.test('bad arguments go on with pid 0', () => {
    const missing = r.cases['pid missing'];
    assert.strictEqual(missing.value, openError(87));
    assert.strictEqual(r.cut(missing.out), readerLines('SetPriority', 0, 'number').map((l) => `${l}\r\n`).join(''));
    const text = r.cases['pid a string'];
    assert.strictEqual(text.value, openError(87));
    assert.match(r.cut(text.out), /^\[NAPI-UTILS\] \[ostrel\/SetPriority\] Value to convert: IsString \(type 4\) = "\d+"\r\n\[NAPI-UTILS\] \[ostrel\/SetPriority\] ERROR: Not a number \(use 0 instead\)\r\n$/);
    assert.strictEqual(missing.handles + text.handles, 0);
  });
  await t.test('GetLogonSID: the logon SID, the same every call', () => {
    const c = r.cases['logon SID'];
    // Wine's logon session is S-1-5-5-0-0; Windows has its own numbers.
    assert.match(c.value[0], /^S-1-5-5-\d+-\d+$/);
    assert.deepStrictEqual(c.value, [c.value[0], c.value[0], c.value[0]]);
    assert.strictEqual(r.cut(c.out), '');
    assert.strictEqual(c.handles, 0);
  });
  await t.test('class names, UNKNOWN for any other value', () => {
    assert.deepStrictEqual(r.cases.names.value, ['NORMAL', 'IDLE', 'HIGH', 'REALTIME', 'BELOW', 'ABOVE', 'UNKNOWN', 'UNKNOWN', 'UNKNOWN']);
  });
});
