'use strict';
// SetPriority and GetLogonSID: priority classes of a child process and of
// the host as the helper reads them back, every failure text on one line,
// and no handle left open on any path.
//
// Wine grants the realtime class to any caller. Windows grants it only with
// the increase-base-priority privilege and otherwise gives the high class:
// those answers are Wine's (on: ['wine']); the Windows one is checked in a
// token without that privilege (on: ['windows']). Error texts are the lane's
// own (systemText).
// Builds: the one Windows build of this run (harness.windowsBuild()).
const test = require('node:test');
const assert = require('node:assert');
const { lane, uiTable, stop } = require('./common');
const { readerLines, systemText } = require('../ostrel/common');

test.after(stop);

const openError = (code) => `OpenProcess ERROR: ${systemText(code)}`;
const wine = ['wine'];
const why = 'Wine grants the realtime class to any caller; Windows only with the privilege (see the Windows case)';
const child = (a, c) => a.SetPriority(c.fx.child);
const childClass = (p, c) => c.helper.childPriorityClass();
const hostClass = (p, c) => c.helper.ownPriorityClass();

function fixture(addon, c) {
  addon.SetPriority(0); // warm-up
  addon.GetLogonSID();
  const own = c.helper.ownPriorityClass();
  return { own, child: c.helper.startProcess(`"${c.paths.peer}" sleep`) };
}

// The class names, as SetPriority reports them, whatever class the system
// answers: ostrel's import of GetPriorityClass is made to answer each value.
const NAMES = [0x20, 0x40, 0x80, 0x100, 0x4000, 0x8000, 0, 0x10, 0xffffffff];
function names(a, c) {
  const out = c.data.map((value) => {
    c.probe.Restore();
    c.probe.Fail('KERNEL32.dll', 'GetPriorityClass', value);
    return a.SetPriority(c.fx.child);
  });
  c.probe.Restore();
  c.helper.setChildPriorityClass(0x20);
  return out;
}

const cases = [
  ...[
    ['IDLE', 0x40],
    ['BELOW', 0x4000],
    ['NORMAL', 0x20],
    ['ABOVE', 0x8000],
    ['HIGH', 0x80],
  ].map(([label, cls]) => ({
    name: `child from ${label}`,
    on: wine,
    why,
    setup: `(p, c) => c.helper.setChildPriorityClass(${cls})`,
    call: child,
    check: childClass,
    result: `${label} -> REALTIME`,
    expectCheck: 0x100,
  })),
  { name: 'child again', on: wine, why, call: child, check: childClass, result: 'REALTIME', expectCheck: 0x100 },
  // 2^32 + pid is no process identifier: cut to 32 bits it would name the
  // child, which stays as it was.
  {
    name: 'child pid + 2^32',
    setup: (p, c) => c.helper.setChildPriorityClass(0x20),
    call: (a, c) => a.SetPriority(2 ** 32 + c.fx.child),
    check: childClass,
    result: openError(87),
    expectCheck: 0x20,
  },
  {
    name: 'class names, UNKNOWN for any other value',
    call: names,
    result: ['NORMAL', 'IDLE', 'HIGH', 'REALTIME', 'BELOW', 'ABOVE', 'UNKNOWN', 'UNKNOWN', 'UNKNOWN'],
  },
  // The privilege is gone for the rest of this child.
  {
    name: 'Windows: without the increase-base-priority privilege: NORMAL -> HIGH, then HIGH',
    on: ['windows'],
    setup: (p, c) => [p.RemovePrivilege('SeIncreaseBasePriorityPrivilege'), c.helper.setChildPriorityClass(0x20)],
    call: (a, c) => [a.SetPriority(c.fx.child), a.SetPriority(c.fx.child)],
    check: childClass,
    result: ['NORMAL -> HIGH', 'HIGH'],
    expectCheck: 0x80,
  },
  // The process object outlives the process while a handle names it, and
  // Wine 8 still opens it and changes its class.
  {
    name: 'a process that has ended',
    on: wine,
    why: "Windows' answer for a process that has ended is not known here",
    setup: (p, c) => c.helper.terminateChild(),
    call: child,
    result: 'NORMAL -> REALTIME',
  },
  { name: 'the host started at the normal class', setup: (p, c) => c.helper.endProcess(), call: (a, c) => c.fx.own, result: 0x20 },
  { name: 'host', on: wine, why, call: (a) => a.SetPriority(process.pid), check: hostClass, result: 'NORMAL -> REALTIME', expectCheck: 0x100 },
  { name: 'host again', on: wine, why, call: (a) => a.SetPriority(process.pid), check: hostClass, result: 'REALTIME', expectCheck: 0x100 },
  ...[
    ['0', '0'],
    ['no such process', '4000000000'],
    ['-1', '-1'],
    ['2^53', '2 ** 53'],
    ['NaN', 'NaN'],
  ].map(([label, pid]) => ({
    name: `pid ${label}`,
    call: `(a) => a.SetPriority(${pid})`,
    result: openError(87),
  })),
  // Bad arguments go on with pid 0.
  { name: 'pid missing', call: (a) => a.SetPriority(), result: openError(87), lines: readerLines('SetPriority', 0, 'number') },
  {
    name: 'pid a string',
    call: (a) => [String(process.pid), a.SetPriority(String(process.pid))],
    result: (fx, v) => [v.result[0], openError(87)],
    lines: (fx, v) => [
      `[NAPI-UTILS] [ostrel/SetPriority] Value to convert: IsString (type 4) = "${v.result[0]}"`,
      '[NAPI-UTILS] [ostrel/SetPriority] ERROR: Not a number (use 0 instead)',
    ],
  },
  // Wine's logon session is S-1-5-5-0-0; Windows has its own numbers. The
  // same text every call.
  {
    name: 'GetLogonSID: the logon SID, the same every call',
    call: (a) => [a.GetLogonSID(), a.GetLogonSID(), a.GetLogonSID('ignored', 1)],
    result: (fx, v) => [v.result[0], v.result[0], v.result[0]],
    verify: (v) => assert.match(v.result[0], /^S-1-5-5-\d+-\d+$/),
  },
];

test('SetPriority and GetLogonSID', lane, async (t) => {
  await uiTable(t, cases, { fixture, data: NAMES, display: false });
});
