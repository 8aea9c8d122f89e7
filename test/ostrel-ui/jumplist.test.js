'use strict';
// SetJumpListToWindow under Wine. The shell links and their interfaces are
// Wine's own; the destination list and the object collection are the COM
// double of platform/windows (Wine 8 answers E_NOTIMPL from the first and
// lacks the second), registered in this suite's prefix. The double's log is
// the witness: the call sequence, what each task holds when it is handed
// over, and that every object and every link reference was released.
const test = require('node:test');
const assert = require('node:assert');
const { lane, runCases, crlf, stop } = require('./common');
const { readerLines } = require('../ostrel/common');

test.after(stop);

// Runs in the child: registers the double, initialises COM unless told not
// to, then runs the cases of process.env.CASES (names) from the table below.
function jumpListCases(addon, record, require, helper, paths, measure) {
  const fs = require('fs');
  const logFile = process.env.JUMPLIST_DOUBLE_LOG;
  const logLength = () => (fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8').split('\n').filter(Boolean).length : 0);
  helper.registerDouble(paths.double);
  if (process.env.COM !== 'none') record({ name: 'CoInitializeEx', value: helper.coInitialize(2) });
  const app = 'Ostrel.Test.App';
  const growing = [{ title: 'first' }];
  Object.defineProperty(growing, 0, { get() { if (growing.length < 3) growing.push({ title: `pushed ${growing.length}` }); return { title: 'first' }; } });
  const throwing = [{ title: 'a' }];
  Object.defineProperty(throwing, 0, { get() { throw new Error('getter says no'); } });
  const cases = {
    'tasks and separators': () => addon.SetJumpListToWindow([
      { program: 'C:\\app\\app.exe', args: '--open "x y"', iconPath: 'C:\\app\\app.ico', iconIndex: 2, title: 'Open', description: 'Open a file' },
      { type: 'separator', title: 'ignored', program: 'C:\\ignored.exe' },
      { title: 'Only a title' },
      { program: 'C:\\p.exe', iconIndex: 5, type: 'Separator' },
    ], app),
    'empty array': () => addon.SetJumpListToWindow([], app),
    'not an array': () => addon.SetJumpListToWindow({ length: 2, 0: { title: 'x' } }, app),
    'empty id': () => addon.SetJumpListToWindow([{ title: 'x' }], ''),
    'id missing': () => addon.SetJumpListToWindow([{ title: 'x' }]),
    'no arguments': () => addon.SetJumpListToWindow(),
    'id a number': () => addon.SetJumpListToWindow([{ title: 'x' }], 5),
    'ill-typed fields': () => addon.SetJumpListToWindow([{ program: 5, title: null, iconIndex: 'x', type: undefined }], app),
    'non-object elements': () => addon.SetJumpListToWindow([5, 'text', true], app),
    'null element': () => addon.SetJumpListToWindow([{ title: 'a' }, null], app),
    'a getter that grows the array': () => addon.SetJumpListToWindow(growing, app),
    'a getter that throws': () => addon.SetJumpListToWindow(throwing, app),
    'text outside ASCII': () => addon.SetJumpListToWindow([
      { program: 'C:\\Caf\u00e9\\app.exe', args: '\u{1F600} \u00fc', title: '\u00d6ffnen \u2713', description: '\u65e5\u672c', iconPath: 'C:\\\u00e9.ico', iconIndex: 1 },
    ], 'Ostrel.\u00c9t\u00e9'),
    'icon indexes cut to 32 bits': () => addon.SetJumpListToWindow([
      { iconPath: 'C:\\i.ico', iconIndex: 2 ** 40 + 3 }, { iconPath: 'C:\\i.ico', iconIndex: -1 }, { iconPath: 'C:\\i.ico', iconIndex: 2 ** 31 },
      { iconIndex: 7, title: 'index alone' },
    ], app),
    'NUL inside a text': () => addon.SetJumpListToWindow([{ title: 'ok' }, { program: 'C:\\app.exe\u0000.txt' }, { title: 'never built' }], app),
    'a 70000-character path': () => addon.SetJumpListToWindow([{ program: `C:\\${'p'.repeat(70000)}.exe`, title: 'long' }], app),
    'replace with a second list': () => addon.SetJumpListToWindow([{ title: 'second' }], app),
    'a failing AddObject': () => addon.SetJumpListToWindow([{ title: 'one' }, { title: 'two' }, { title: 'three' }], app),
    'a failing CommitList': () => addon.SetJumpListToWindow([{ title: 'one' }], app),
    'a failing destination list': () => addon.SetJumpListToWindow([{ title: 'one' }], app),
    'no COM on the thread': () => addon.SetJumpListToWindow([{ title: 'one' }], app),
    'no COM, empty array': () => addon.SetJumpListToWindow([], app),
    'diagnostics on': () => addon.SetJumpListToWindow([{ title: 'a' }, { type: 'separator' }, { title: 'c' }], app),
  };
  // Warm-up: the first COM use loads DLLs and makes handles the process keeps.
  // So does the first native exception (the frame's null answer).
  if (process.env.COM !== 'none') addon.SetJumpListToWindow([], 'Ostrel.WarmUp');
  addon.SetJumpListToWindow([null], 'Ostrel.WarmUp');
  for (const name of process.env.CASES.split('|')) {
    const from = logLength();
    const m = measure(cases[name]);
    record({ name, ...m, log: [from, logLength()] });
  }
}

const ok = '0x00000000';
// The log of one case, without the reference-count lines (checked apart).
const calls = (log) => log.filter((l) => !/ (AddRef|Release) \d+$/.test(l));

// Every object the case made was destroyed, every AddRef matched, and each
// link the collection held was at its last reference when it let it go.
function assertReleased(log, label) {
  const made = log.filter((l) => l.startsWith('create ')).map((l) => l.slice(7));
  const gone = log.filter((l) => l.startsWith('destroy ')).map((l) => l.slice(8));
  assert.deepStrictEqual(gone.sort(), made.sort(), `${label}: every object destroyed`);
  for (const l of log.filter((x) => / releases item \d+ -> /.test(x))) assert.match(l, / -> 0$/, `${label}: ${l}`);
  assert.ok(!log.some((l) => l.startsWith('unload with')), `${label}: no live object at unload`);
}

// The call sequence of a list of n tasks that is committed.
function committed(list, removed, collection, id, tasks) {
  return [
    `create ${list}`,
    `${list} DeleteList "${id}" -> ${ok}`,
    `${list} SetAppID "${id}" -> ${ok}`,
    `create ${removed}`,
    `${list} BeginList -> ${ok} removed=${removed}`,
    `destroy ${removed}`,
    `create ${collection}`,
    ...tasks.map((_, i) => `${collection} AddObject -> ${ok} count=${i + 1}`),
    `${list} AddUserTasks count=${tasks.length} -> ${ok}`,
    ...tasks.map((t, i) => `${list} task ${i}: ${t}`),
    ...tasks.map((_, i) => `${collection} releases item ${i} -> 0`),
    `destroy ${collection}`,
    `${list} CommitList -> ${ok}`,
    `destroy ${list}`,
  ];
}
const task = ({ title = '(none)', path = '', args = '', description = '', icon = '', index = 0 }) =>
  `title=${title === '(none)' ? title : JSON.stringify(title)} path=${JSON.stringify(path)} args=${JSON.stringify(args)} description=${JSON.stringify(description)} icon=${JSON.stringify(icon)},${index}`;

// Object names in the log carry a serial number: the names of one case are
// taken from its own lines, in the order the sequence makes them.
function names(log) {
  const made = log.filter((l) => l.startsWith('create ')).map((l) => l.slice(7));
  return {
    list: made.find((n) => n.startsWith('DestinationList#')),
    removed: made.find((n) => n.startsWith('RemovedArray#')),
    collection: made.find((n) => n.startsWith('ObjectCollection#')),
  };
}

async function run(caseNames, env = {}) {
  const r = await runCases(jumpListCases, { env: { CASES: caseNames.join('|'), ...env } });
  assert.strictEqual(r.failure, null, r.stderr);
  r.caseLog = (name) => r.log.slice(...r.cases[name].log);
  return r;
}

const id = '[NAPI-UTILS] [ostrel/SetJumpListToWindow]';

test('SetJumpListToWindow with COM initialised by the host', lane, async (t) => {
  const r = await run([
    'tasks and separators', 'empty array', 'not an array', 'empty id', 'id missing', 'no arguments', 'id a number', 'ill-typed fields',
    'non-object elements', 'null element', 'a getter that grows the array', 'a getter that throws', 'text outside ASCII',
    'icon indexes cut to 32 bits', 'NUL inside a text', 'a 70000-character path', 'replace with a second list',
  ]);
  assert.strictEqual(r.cases.CoInitializeEx.value, 0);
  // Wine's link property store keeps nothing; the double says when it
  // completes it (see platform/windows/jumplist_double.cpp).
  assert.ok(r.log.includes('link property store: recorder installed (the shell\'s store keeps no values)'));

  // Each: result, output lines, the tasks handed over (null: no list begun).
  const table = {
    'tasks and separators': [true, [], [
      task({ title: 'Open', path: 'C:\\app\\app.exe', args: '--open "x y"', description: 'Open a file', icon: 'C:\\app\\app.ico', index: 2 }),
      'separator',
      task({ title: 'Only a title' }),
      task({ path: 'C:\\p.exe' }),
    ]],
    'ill-typed fields': [true, [
      `${id} Value to convert: IsNumber (type 3) = 5`, `${id} ERROR: Not a string (use "" instead)`,
      `${id} Value to convert: IsString (type 4) = "x"`, `${id} ERROR: Not a number (use 0 instead)`,
      `${id} Value to convert: IsNull (type 1)`, `${id} ERROR: Not a string (use "" instead)`,
      `${id} Value to convert: IsUndefined (type 0)`, `${id} ERROR: Not a string (use "" instead)`,
    ], [task({})]],
    'non-object elements': [true, [], [task({}), task({}), task({})]],
    // The length is read again before each element.
    'a getter that grows the array': [true, [], [task({ title: 'first' }), task({ title: 'pushed 1' })]],
    // The link holds the characters themselves, not their UTF-8 bytes read
    // in the ANSI code page.
    'text outside ASCII': [true, [], [task({ title: '\u00d6ffnen \u2713', path: 'C:\\Caf\u00e9\\app.exe', args: '\u{1F600} \u00fc', description: '\u65e5\u672c', icon: 'C:\\\u00e9.ico', index: 1 })]],
    'icon indexes cut to 32 bits': [true, [], [
      task({ icon: 'C:\\i.ico', index: 3 }), task({ icon: 'C:\\i.ico', index: -1 }), task({ icon: 'C:\\i.ico', index: -2147483648 }),
      task({ title: 'index alone' }),
    ]],
    'replace with a second list': [true, [], [task({ title: 'second' })]],
  };
  for (const [name, [value, out, tasks]] of Object.entries(table)) {
    await t.test(name, () => {
      const c = r.cases[name];
      const log = r.caseLog(name);
      assert.strictEqual(c.value, value);
      assert.strictEqual(r.cut(c.out), crlf(out));
      const appId = name === 'text outside ASCII' ? 'Ostrel.\u00c9t\u00e9' : 'Ostrel.Test.App';
      const n = names(log);
      assert.deepStrictEqual(calls(log), committed(n.list, n.removed, n.collection, appId, tasks));
      assertReleased(log, name);
      assert.strictEqual(c.handles, 0, 'handle count did not grow');
    });
  }

  await t.test('empty array and non-array: the list is deleted, nothing begun', () => {
    for (const name of ['empty array', 'not an array']) {
      const log = r.caseLog(name);
      const { list } = names(log);
      assert.strictEqual(r.cases[name].value, true);
      assert.strictEqual(r.cut(r.cases[name].out), '');
      assert.deepStrictEqual(calls(log), [
        `create ${list}`, `${list} DeleteList "Ostrel.Test.App" -> ${ok}`, `${list} SetAppID "Ostrel.Test.App" -> ${ok}`, `destroy ${list}`,
      ], name);
      assertReleased(log, name);
      assert.strictEqual(r.cases[name].handles, 0);
    }
  });

  await t.test('no application ID: false, no COM object made', () => {
    assert.deepStrictEqual(
      ['empty id', 'id missing', 'no arguments', 'id a number'].map((n) => [r.cases[n].value, r.cut(r.cases[n].out), r.caseLog(n)]),
      [
        [false, '', []],
        [false, crlf(readerLines('SetJumpListToWindow', 1, 'string')), []],
        [false, crlf(`${id} ERROR: Argument #0 not available (array expected)`, readerLines('SetJumpListToWindow', 1, 'string')), []],
        [false, crlf(`${id} Value to convert: IsNumber (type 3) = 5`, `${id} ERROR: Not a string (use "" instead)`), []],
      ],
    );
  });

  await t.test('elements that cannot be read: null from the frame, no list touched', () => {
    for (const [name, message] of [['null element', /.+/], ['a getter that throws', /getter says no/]]) {
      const c = r.cases[name];
      assert.strictEqual(c.value, null, name);
      const out = r.cut(c.out);
      assert.match(out, /^\[NAPI-UTILS\] Got Exception in ostrel\/SetJumpListToWindow: .+\r\n$/, name);
      assert.match(out, message, name);
      assert.deepStrictEqual(r.caseLog(name), [], name);
      assert.strictEqual(c.handles, 0, name);
    }
  });

  // The item rule: a failed item fails the whole list. Nothing after it is
  // built, nothing is committed, everything is released.
  await t.test('a NUL inside a text fails the item and the list', () => {
    const c = r.cases['NUL inside a text'];
    const log = r.caseLog('NUL inside a text');
    const n = names(log);
    assert.strictEqual(c.value, false);
    assert.strictEqual(r.cut(c.out), 'CreateJumpList returned error -2147024809');
    assert.deepStrictEqual(calls(log), [
      `create ${n.list}`, `${n.list} DeleteList "Ostrel.Test.App" -> ${ok}`, `${n.list} SetAppID "Ostrel.Test.App" -> ${ok}`,
      `create ${n.removed}`, `${n.list} BeginList -> ${ok} removed=${n.removed}`, `destroy ${n.removed}`,
      `create ${n.collection}`, `${n.collection} AddObject -> ${ok} count=1`,
      `${n.collection} releases item 0 -> 0`, `destroy ${n.collection}`,
      `${n.list} ends uncommitted`, `destroy ${n.list}`,
    ]);
    assertReleased(log, 'NUL');
    assert.strictEqual(c.handles, 0);
  });

  await t.test('a 70000-character path: the link takes what it can, nothing crashes', () => {
    const c = r.cases['a 70000-character path'];
    const log = r.caseLog('a 70000-character path');
    assertReleased(log, 'long path');
    assert.strictEqual(c.handles, 0);
    // Wine's link answers the over-long path as it does; the call reports it.
    if (c.value) assert.ok(log.some((l) => l.includes(' task 0: title="long"')));
    else assert.match(r.cut(c.out), /^CreateJumpList returned error -\d+$/);
  });
});

test('SetJumpListToWindow when the system fails', lane, async (t) => {
  const r = await run(['a failing AddObject', 'a failing CommitList', 'a failing destination list'], {
    JUMPLIST_DOUBLE_FAIL: 'AddObject#2=0x80070057,CommitList#1,CreateDestinationList#4=0x80040154',
  });
  await t.test('a link that cannot be added fails the list', () => {
    const c = r.cases['a failing AddObject'];
    const log = r.caseLog('a failing AddObject');
    const n = names(log);
    assert.strictEqual(c.value, false);
    assert.strictEqual(r.cut(c.out), 'CreateJumpList returned error -2147024809');
    assert.deepStrictEqual(calls(log).slice(6), [
      `create ${n.collection}`, `${n.collection} AddObject -> ${ok} count=1`, `${n.collection} AddObject -> 0x80070057 count=1`,
      `${n.collection} releases item 0 -> 0`, `destroy ${n.collection}`, `${n.list} ends uncommitted`, `destroy ${n.list}`,
    ]);
    assertReleased(log, 'AddObject');
    assert.strictEqual(c.handles, 0);
  });
  await t.test('a failing commit', () => {
    const c = r.cases['a failing CommitList'];
    const log = r.caseLog('a failing CommitList');
    const n = names(log);
    assert.strictEqual(c.value, false);
    assert.strictEqual(r.cut(c.out), 'CreateJumpList returned error -2147467259');
    // The list keeps its tasks until it is released uncommitted.
    assert.deepStrictEqual(calls(log).slice(-5), [
      `${n.list} CommitList -> 0x80004005`, `${n.list} ends uncommitted`,
      `${n.collection} releases item 0 -> 0`, `destroy ${n.collection}`, `destroy ${n.list}`,
    ]);
    assertReleased(log, 'CommitList');
    assert.strictEqual(c.handles, 0);
  });
  await t.test('no destination list: the status of its creation', () => {
    const c = r.cases['a failing destination list'];
    assert.strictEqual(c.value, false);
    assert.strictEqual(r.cut(c.out), 'CreateJumpList returned error -2147221164');
    assert.deepStrictEqual(calls(r.caseLog('a failing destination list')), ['CreateDestinationList -> 0x80040154']);
  });
});

// The Windows node.exe does not initialise COM on its JavaScript thread:
// this is what an application gets that did not do it itself.
test('SetJumpListToWindow without COM on the thread', lane, async () => {
  const r = await run(['no COM on the thread', 'no COM, empty array'], { COM: 'none' });
  for (const name of ['no COM on the thread', 'no COM, empty array']) {
    assert.strictEqual(r.cases[name].value, false, name);
    assert.strictEqual(r.cut(r.cases[name].out), 'CreateJumpList returned error -2147221008', name);
    assert.deepStrictEqual(r.caseLog(name), [], name);
  }
});

test('SetJumpListToWindow with diagnostics on', lane, async () => {
  const r = await run(['diagnostics on'], { DEBUG: 'ostrel' });
  const c = r.cases['diagnostics on'];
  assert.strictEqual(c.value, true);
  const out = r.cut(c.out);
  let at = 0;
  for (const item of ['\r\nItem #0:\r\n', '\r\nItem #1:\r\n', '\r\nItem #2:\r\n', `${id} returns boolean: true\r\n\r\n`]) {
    const found = out.indexOf(item, at);
    assert.ok(found >= at, `${JSON.stringify(item)} in order`);
    at = found + item.length;
  }
  assert.ok(!out.includes('Item #3:'));
});
