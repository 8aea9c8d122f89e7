'use strict';
// SetJumpListToWindow. The shell links and their interfaces are the
// system's own; the destination list and the object collection are the COM
// double of platform/windows (Wine 8 answers E_NOTIMPL from the first and
// lacks the second), served to the child process alone (the helper's
// CoRegisterClassObject: no registry entry, so it holds for an elevated
// process with UAC on, as a hosted runner's steps are, and the shell's own
// classes stay untouched for every other process). The double's log is the
// witness: the call sequence, what each task holds when it is handed over,
// and that every object and every link reference was released; a case that
// expects the double and finds its log empty fails saying so.
// On Windows the last table talks to the shell's own objects instead: its
// store of custom destinations for the user must show each change.
// Builds: the one Windows build of this run (harness.windowsBuild()).
const test = require('node:test');
const assert = require('node:assert');
const { lane, uiTable, stop } = require('./common');
const { readerLines, crlf } = require('../ostrel/common');

test.after(stop);

const DOUBLE_OBJECTS =
  "objects: the COM double of platform/windows (destination list, object collection), registered for the child process only; shell links are the system's";

// Runs in the child: initialises COM unless told not to, registers the
// double for this process (which needs COM on the thread), warms up, and
// gives the cases the double's log since their setup.
function fixture(addon, c) {
  const fs = c.require('fs');
  const logFile = process.env.JUMPLIST_DOUBLE_LOG;
  c.log = () => (fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8').split('\n').filter(Boolean) : []);
  c.mark = () => {
    c.from = c.log().length;
  };
  c.since = () => c.log().slice(c.from);
  const coInit = process.env.COM !== 'none' ? c.helper.coInitialize(2) : undefined;
  const registered = coInit === undefined ? undefined : c.helper.registerDouble(c.paths.double);
  if (registered !== undefined) c.teardown = () => c.helper.unregisterDouble();
  // Warm-up: the first COM use loads DLLs and makes handles the process keeps
  // (without COM on the thread as well). So does the first native exception
  // (the frame's null answer).
  addon.SetJumpListToWindow([], 'Ostrel.WarmUp');
  addon.SetJumpListToWindow([null], 'Ostrel.WarmUp');
  // Which object the warm-up's destination list was.
  const created = c
    .log()
    .filter((l) => l.startsWith('create '))
    .map((l) => l.slice(7).replace(/#\d+$/, ''));
  return { coInit, registered, created };
}

// A case whose expectation is the double's record: an empty record means
// the objects created were not the double's, whatever else differs.
function fromDouble(v) {
  assert.ok(
    v.check && v.check.length > 0,
    "the double recorded nothing: the objects this call created were not the double's (the shell's own answered; is the registration seen by this process?)",
  );
}

const ok = '0x00000000';
const app = 'Ostrel.Test.App';
// The log of one case, without the reference-count lines (checked apart).
const calls = (log) => log.filter((l) => !/ (AddRef|Release) \d+$/.test(l));

// Every object the case made was destroyed, every AddRef matched, and each
// link the collection held was at its last reference when it let it go.
function assertReleased(log) {
  const made = log.filter((l) => l.startsWith('create ')).map((l) => l.slice(7));
  const gone = log.filter((l) => l.startsWith('destroy ')).map((l) => l.slice(8));
  assert.deepStrictEqual(gone.sort(), made.sort(), 'every object destroyed');
  for (const l of log.filter((x) => / releases item \d+ -> /.test(x))) assert.match(l, / -> 0$/, l);
  assert.ok(!log.some((l) => l.startsWith('unload with')), 'no live object at unload');
}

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

// The call sequence of a list of tasks that is committed.
function committed(log, id, tasks) {
  const { list, removed, collection } = names(log);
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

// Each case's log is the double's lines since its setup. A case that
// expects a record of the double (every case without expectCheck) judges
// that record first, then its result and lines: with the shell's own
// objects answering, the result would differ too, and the reason would be
// lost in the mismatch.
const logged = (c) => {
  const cased = { setup: (p, ctx) => ctx.mark(), check: (p, ctx) => ctx.since(), ...c };
  if ('expectCheck' in c) return cased;
  const { result, lines = [], verify } = cased;
  const judged = {
    ...cased,
    lines: null,
    verify: (v, fx) => {
      fromDouble(v);
      if ('result' in c) assert.deepStrictEqual(v.result, result, 'the result');
      if (lines !== null) assert.strictEqual(v.output, crlf(lines), "the call's output");
      if (verify) verify(v, fx);
    },
  };
  delete judged.result;
  return judged;
};
// A list committed with these tasks, everything released.
const commits =
  (tasks, id = app) =>
  (v) => {
    assert.deepStrictEqual(calls(v.check), committed(v.check, id, tasks));
    assertReleased(v.check);
  };
// The list is deleted and nothing begun.
const deletes = (v) => {
  const { list } = names(v.check);
  assert.deepStrictEqual(calls(v.check), [`create ${list}`, `${list} DeleteList "${app}" -> ${ok}`, `${list} SetAppID "${app}" -> ${ok}`, `destroy ${list}`]);
  assertReleased(v.check);
};
// No COM object made at all.
const untouched = { expectCheck: [] };
const id = '[NAPI-UTILS] [ostrel/SetJumpListToWindow]';
const exception = (message) => (v) => {
  assert.match(v.output, /^\[NAPI-UTILS\] Got Exception in ostrel\/SetJumpListToWindow: .+\r\n$/);
  assert.match(v.output, message);
};

// The double is what this process creates: registered, and the warm-up's
// destination list was its object.
const doubleServes = [
  { name: 'CoInitializeEx succeeded on the thread', call: (a, c) => c.fx.coInit, result: 0 },
  { name: 'the double is registered for this process', call: (a, c) => c.fx.registered, result: 0 },
  {
    name: "the objects created are the double's",
    call: (a, c) => c.fx.created,
    verify: (v) =>
      assert.ok(
        v.result.includes('DestinationList'),
        `the warm-up's destination list was not the double's (it recorded ${JSON.stringify(v.result)}): the shell's own objects answer this process`,
      ),
  },
];

test('SetJumpListToWindow with COM initialised by the host', lane, async (t) => {
  t.diagnostic(DOUBLE_OBJECTS);
  await uiTable(
    t,
    [
      ...doubleServes,
      // Wine's link property store keeps nothing; the double says when it
      // completes it (see platform/windows/property_store.cpp).
      {
        name: 'Wine: the double completed the link property store',
        on: ['wine'],
        why: "Windows' link property store keeps its values",
        call: (a, c) => c.log().includes("link property store: recorder installed (the shell's store keeps no values)"),
        result: true,
      },
      logged({
        name: 'tasks and separators',
        call: (a) =>
          a.SetJumpListToWindow(
            [
              { program: 'C:\\app\\app.exe', args: '--open "x y"', iconPath: 'C:\\app\\app.ico', iconIndex: 2, title: 'Open', description: 'Open a file' },
              { type: 'separator', title: 'ignored', program: 'C:\\ignored.exe' },
              { title: 'Only a title' },
              { program: 'C:\\p.exe', iconIndex: 5, type: 'Separator' },
            ],
            'Ostrel.Test.App',
          ),
        result: true,
        verify: commits([
          task({ title: 'Open', path: 'C:\\app\\app.exe', args: '--open "x y"', description: 'Open a file', icon: 'C:\\app\\app.ico', index: 2 }),
          'separator',
          task({ title: 'Only a title' }),
          task({ path: 'C:\\p.exe' }),
        ]),
      }),
      // Empty array and non-array: the list is deleted, nothing begun.
      logged({ name: 'empty array', call: (a) => a.SetJumpListToWindow([], 'Ostrel.Test.App'), result: true, verify: deletes }),
      logged({ name: 'not an array', call: (a) => a.SetJumpListToWindow({ length: 2, 0: { title: 'x' } }, 'Ostrel.Test.App'), result: true, verify: deletes }),
      // No application ID: false, no COM object made.
      logged({ name: 'empty id', call: (a) => a.SetJumpListToWindow([{ title: 'x' }], ''), result: false, ...untouched }),
      logged({
        name: 'id missing',
        call: (a) => a.SetJumpListToWindow([{ title: 'x' }]),
        result: false,
        lines: readerLines('SetJumpListToWindow', 1, 'string'),
        ...untouched,
      }),
      logged({
        name: 'no arguments',
        call: (a) => a.SetJumpListToWindow(),
        result: false,
        lines: [`${id} ERROR: Argument #0 not available (array expected)`, ...readerLines('SetJumpListToWindow', 1, 'string')],
        ...untouched,
      }),
      logged({
        name: 'id a number',
        call: (a) => a.SetJumpListToWindow([{ title: 'x' }], 5),
        result: false,
        lines: [`${id} Value to convert: IsNumber (type 3) = 5`, `${id} ERROR: Not a string (use "" instead)`],
        ...untouched,
      }),
      logged({
        name: 'ill-typed fields',
        call: (a) => a.SetJumpListToWindow([{ program: 5, title: null, iconIndex: 'x', type: undefined }], 'Ostrel.Test.App'),
        result: true,
        lines: [
          `${id} Value to convert: IsNumber (type 3) = 5`,
          `${id} ERROR: Not a string (use "" instead)`,
          `${id} Value to convert: IsString (type 4) = "x"`,
          `${id} ERROR: Not a number (use 0 instead)`,
          `${id} Value to convert: IsNull (type 1)`,
          `${id} ERROR: Not a string (use "" instead)`,
          `${id} Value to convert: IsUndefined (type 0)`,
          `${id} ERROR: Not a string (use "" instead)`,
        ],
        verify: commits([task({})]),
      }),
      logged({
        name: 'non-object elements',
        call: (a) => a.SetJumpListToWindow([5, 'text', true], 'Ostrel.Test.App'),
        result: true,
        verify: commits([task({}), task({}), task({})]),
      }),
      // Elements that cannot be read: null from the frame, no list touched.
      logged({
        name: 'null element',
        call: (a) => a.SetJumpListToWindow([{ title: 'a' }, null], 'Ostrel.Test.App'),
        result: null,
        lines: null,
        verify: exception(/.+/),
        ...untouched,
      }),
      // The length is read again before each element.
      logged({
        name: 'a getter that grows the array',
        call: (a) => {
          const growing = [{ title: 'first' }];
          Object.defineProperty(growing, 0, {
            get() {
              if (growing.length < 3) growing.push({ title: `pushed ${growing.length}` });
              return { title: 'first' };
            },
          });
          return a.SetJumpListToWindow(growing, 'Ostrel.Test.App');
        },
        result: true,
        verify: commits([task({ title: 'first' }), task({ title: 'pushed 1' })]),
      }),
      logged({
        name: 'a getter that throws',
        call: (a) => {
          const throwing = [{ title: 'a' }];
          Object.defineProperty(throwing, 0, {
            get() {
              throw new Error('getter says no');
            },
          });
          return a.SetJumpListToWindow(throwing, 'Ostrel.Test.App');
        },
        result: null,
        lines: null,
        verify: exception(/getter says no/),
        ...untouched,
      }),
      // The link holds the characters themselves, not their UTF-8 bytes read
      // in the ANSI code page.
      logged({
        name: 'text outside ASCII',
        call: (a) =>
          a.SetJumpListToWindow(
            [
              {
                program: 'C:\\Caf\u00e9\\app.exe',
                args: '\u{1F600} \u00fc',
                title: '\u00d6ffnen \u2713',
                description: '\u65e5\u672c',
                iconPath: 'C:\\\u00e9.ico',
                iconIndex: 1,
              },
            ],
            'Ostrel.\u00c9t\u00e9',
          ),
        result: true,
        verify: commits(
          [
            task({
              title: '\u00d6ffnen \u2713',
              path: 'C:\\Caf\u00e9\\app.exe',
              args: '\u{1F600} \u00fc',
              description: '\u65e5\u672c',
              icon: 'C:\\\u00e9.ico',
              index: 1,
            }),
          ],
          'Ostrel.\u00c9t\u00e9',
        ),
      }),
      logged({
        name: 'icon indexes cut to 32 bits',
        call: (a) =>
          a.SetJumpListToWindow(
            [
              { iconPath: 'C:\\i.ico', iconIndex: 2 ** 40 + 3 },
              { iconPath: 'C:\\i.ico', iconIndex: -1 },
              { iconPath: 'C:\\i.ico', iconIndex: 2 ** 31 },
              { iconIndex: 7, title: 'index alone' },
            ],
            'Ostrel.Test.App',
          ),
        result: true,
        verify: commits([
          task({ icon: 'C:\\i.ico', index: 3 }),
          task({ icon: 'C:\\i.ico', index: -1 }),
          task({ icon: 'C:\\i.ico', index: -2147483648 }),
          task({ title: 'index alone' }),
        ]),
      }),
      // The item rule: a failed item fails the whole list. Nothing after it is
      // built, nothing is committed, everything is released.
      logged({
        name: 'a NUL inside a text fails the item and the list',
        call: (a) => a.SetJumpListToWindow([{ title: 'ok' }, { program: 'C:\\app.exe\u0000.txt' }, { title: 'never built' }], 'Ostrel.Test.App'),
        result: false,
        verify: (v) => {
          assert.strictEqual(v.output, 'CreateJumpList returned error -2147024809');
          const n = names(v.check);
          assert.deepStrictEqual(calls(v.check), [
            `create ${n.list}`,
            `${n.list} DeleteList "${app}" -> ${ok}`,
            `${n.list} SetAppID "${app}" -> ${ok}`,
            `create ${n.removed}`,
            `${n.list} BeginList -> ${ok} removed=${n.removed}`,
            `destroy ${n.removed}`,
            `create ${n.collection}`,
            `${n.collection} AddObject -> ${ok} count=1`,
            `${n.collection} releases item 0 -> 0`,
            `destroy ${n.collection}`,
            `${n.list} ends uncommitted`,
            `destroy ${n.list}`,
          ]);
          assertReleased(v.check);
        },
        lines: null,
      }),
      // The link takes what it can (its answer to the over-long path is the
      // system's), the call reports it, nothing crashes.
      logged({
        name: 'a 70000-character path',
        call: (a) => a.SetJumpListToWindow([{ program: `C:\\${'p'.repeat(70000)}.exe`, title: 'long' }], 'Ostrel.Test.App'),
        lines: null,
        verify: (v) => {
          assertReleased(v.check);
          if (v.result) assert.ok(v.check.some((l) => l.includes(' task 0: title="long"')));
          else assert.match(v.output, /^CreateJumpList returned error -\d+$/);
        },
      }),
      logged({
        name: 'replace with a second list',
        call: (a) => a.SetJumpListToWindow([{ title: 'second' }], 'Ostrel.Test.App'),
        result: true,
        verify: commits([task({ title: 'second' })]),
      }),
    ],
    { fixture },
  );
});

test('SetJumpListToWindow when the system fails', lane, async (t) => {
  t.diagnostic(DOUBLE_OBJECTS);
  await uiTable(
    t,
    [
      ...doubleServes,
      logged({
        name: 'a link that cannot be added fails the list',
        call: (a) => a.SetJumpListToWindow([{ title: 'one' }, { title: 'two' }, { title: 'three' }], 'Ostrel.Test.App'),
        result: false,
        lines: null,
        verify: (v) => {
          assert.strictEqual(v.output, 'CreateJumpList returned error -2147024809');
          const n = names(v.check);
          assert.deepStrictEqual(calls(v.check).slice(6), [
            `create ${n.collection}`,
            `${n.collection} AddObject -> ${ok} count=1`,
            `${n.collection} AddObject -> 0x80070057 count=1`,
            `${n.collection} releases item 0 -> 0`,
            `destroy ${n.collection}`,
            `${n.list} ends uncommitted`,
            `destroy ${n.list}`,
          ]);
          assertReleased(v.check);
        },
      }),
      logged({
        name: 'a failing commit',
        call: (a) => a.SetJumpListToWindow([{ title: 'one' }], 'Ostrel.Test.App'),
        result: false,
        lines: null,
        verify: (v) => {
          assert.strictEqual(v.output, 'CreateJumpList returned error -2147467259');
          const n = names(v.check);
          // The list keeps its tasks until it is released uncommitted.
          assert.deepStrictEqual(calls(v.check).slice(-5), [
            `${n.list} CommitList -> 0x80004005`,
            `${n.list} ends uncommitted`,
            `${n.collection} releases item 0 -> 0`,
            `destroy ${n.collection}`,
            `destroy ${n.list}`,
          ]);
          assertReleased(v.check);
        },
      }),
      logged({
        name: 'no destination list: the status of its creation',
        call: (a) => a.SetJumpListToWindow([{ title: 'one' }], 'Ostrel.Test.App'),
        result: false,
        lines: null,
        verify: (v) => {
          assert.deepStrictEqual(v.check, ['CreateDestinationList -> 0x80040154']);
          assert.strictEqual(v.output, 'CreateJumpList returned error -2147221164');
        },
      }),
    ],
    { fixture, env: { JUMPLIST_DOUBLE_FAIL: 'AddObject#2=0x80070057,CommitList#1,CreateDestinationList#4=0x80040154' } },
  );
});

// The Windows node.exe does not initialise COM on its JavaScript thread:
// this is what an application gets that did not do it itself.
test('SetJumpListToWindow without COM on the thread', lane, async (t) => {
  t.diagnostic('objects: none (COM is not initialised, so the double cannot be registered either)');
  const noCom = (v) => assert.strictEqual(v.output, 'CreateJumpList returned error -2147221008');
  await uiTable(
    t,
    [
      logged({
        name: 'no COM on the thread',
        call: (a) => a.SetJumpListToWindow([{ title: 'one' }], 'Ostrel.Test.App'),
        result: false,
        lines: null,
        verify: noCom,
        ...untouched,
      }),
      logged({
        name: 'no COM, empty array',
        call: (a) => a.SetJumpListToWindow([], 'Ostrel.Test.App'),
        result: false,
        lines: null,
        verify: noCom,
        ...untouched,
      }),
    ],
    { fixture, env: { COM: 'none' } },
  );
});

test('SetJumpListToWindow with diagnostics on', lane, async (t) => {
  t.diagnostic(DOUBLE_OBJECTS);
  await uiTable(
    t,
    [
      ...doubleServes,
      {
        name: 'an empty line and "Item #n:" before each item, then the result line',
        call: (a) => a.SetJumpListToWindow([{ title: 'a' }, { type: 'separator' }, { title: 'c' }], 'Ostrel.Test.App'),
        result: true,
        lines: null,
        verify: (v) => {
          let at = 0;
          for (const item of ['\r\nItem #0:\r\n', '\r\nItem #1:\r\n', '\r\nItem #2:\r\n', `${id} returns boolean: true\r\n\r\n`]) {
            const found = v.output.indexOf(item, at);
            assert.ok(found >= at, `${JSON.stringify(item)} in order`);
            at = found + item.length;
          }
          assert.ok(!v.output.includes('Item #3:'));
        },
      },
    ],
    { fixture, env: { DEBUG: 'ostrel' } },
  );
});

// The shell's own objects, on Windows (the point of a Windows runner): no
// double is registered, and the user's store of custom destinations
// (%APPDATA%\Microsoft\Windows\Recent\CustomDestinations, one file per
// application ID) must show each change. The tasks' titles carry a marker
// of this run, which the store keeps as UTF-16 text: a file holds it while
// the list has entries, and none once the list is removed. The list of this
// run's own application ID is removed again at the end.
const SHELL = { on: ['windows'], why: "the shell's own destination list: Wine 8's answers E_NOTIMPL" };
function shellFixture(addon, c) {
  const fs = c.require('fs');
  const path = c.require('path');
  const coInit = c.helper.coInitialize(2);
  const dir = path.join(process.env.APPDATA || '', 'Microsoft', 'Windows', 'Recent', 'CustomDestinations');
  const marker = Buffer.from(c.data.marker, 'utf16le');
  // Each file's name, size and time; the ones that hold the marker, and
  // any the shell keeps from being read.
  c.store = () => {
    const files = fs.existsSync(dir) ? fs.readdirSync(dir).sort() : [];
    const stats = files.map((f) => {
      const st = fs.statSync(path.join(dir, f));
      return `${f} ${st.size} ${st.mtimeMs}`;
    });
    const holding = [];
    const unreadable = [];
    for (const f of files) {
      try {
        if (fs.readFileSync(path.join(dir, f)).includes(marker)) holding.push(f);
      } catch (error) {
        unreadable.push(`${f}: ${error.code}`);
      }
    }
    return { stats, holding, unreadable };
  };
  const logFile = process.env.JUMPLIST_DOUBLE_LOG;
  c.doubleLog = () => (fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '');
  // Warm-up: the shell's first commit and deletion load what it keeps.
  const warm = `${c.data.app}.WarmUp`;
  addon.SetJumpListToWindow([{ program: c.data.program, title: 'warm-up' }], warm);
  addon.SetJumpListToWindow([], warm);
  c.teardown = () => addon.SetJumpListToWindow([], c.data.app);
  return { coInit, dir };
}
const inStore = (c) => ({
  ...SHELL,
  setup: (p, ctx) => ctx.store(),
  check: (p, ctx) => ({ ...ctx.store(), double: ctx.doubleLog() }),
  ...c,
});
// The store changed, the marker is where `held` says, the double took no part.
const storeShows = (held) => (v) => {
  assert.strictEqual(v.check.double, '', "the double recorded calls: the shell's own objects were to answer");
  assert.deepStrictEqual(v.check.unreadable, [], 'every file of the store can be read');
  if (held) {
    assert.notDeepStrictEqual(v.check.stats, v.setup.stats, 'a file of the store appears or changes');
    assert.strictEqual(v.check.holding.length, 1, `one file holds the list: ${v.check.holding}`);
  } else {
    assert.deepStrictEqual(v.check.holding, [], 'no file holds an entry of the list');
  }
};

test("SetJumpListToWindow against the shell's own objects", lane, async (t) => {
  t.diagnostic("objects: the shell's own (CLSID_DestinationList, CLSID_EnumerableObjectCollection, CLSID_ShellLink); no double registered");
  const program = 'C:\\Windows\\System32\\notepad.exe';
  const marker = `Ostrel shell check ${process.pid}`;
  await uiTable(
    t,
    [
      { ...SHELL, name: 'CoInitializeEx succeeded on the thread', call: (a, c) => c.fx.coInit, result: 0 },
      inStore({
        name: 'tasks: true, and the store holds them',
        call: (a, c) =>
          a.SetJumpListToWindow(
            [
              { program: c.data.program, args: '/a', title: `${c.data.marker} one`, description: 'first' },
              { program: c.data.program, title: `${c.data.marker} two`, iconPath: c.data.program, iconIndex: 0 },
            ],
            c.data.app,
          ),
        result: true,
        verify: storeShows(true),
      }),
      inStore({
        name: 'tasks with a separator: true, and the store changes',
        call: (a, c) =>
          a.SetJumpListToWindow(
            [
              { program: c.data.program, title: `${c.data.marker} before` },
              { type: 'separator' },
              { program: c.data.program, title: `${c.data.marker} after` },
            ],
            c.data.app,
          ),
        result: true,
        verify: storeShows(true),
      }),
      inStore({
        name: 'no tasks: true, and the list is removed',
        call: (a, c) => a.SetJumpListToWindow([], c.data.app),
        result: true,
        verify: storeShows(false),
      }),
    ],
    { fixture: shellFixture, data: { marker, program, app: `Ostrel.Test.Shell.${process.pid}` } },
  );
});
