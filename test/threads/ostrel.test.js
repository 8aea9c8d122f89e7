'use strict';
// ostrel on worker threads of node.exe under Wine: a worker whose
// SetRegistryKeyValue calls are refused (a number for the value name: the
// string reader's error, nothing written) while three workers write and read
// back values of their own at once, and workers that load it, call it and
// end by themselves; and a host that runs short workers keeps its handle
// count flat.
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { runWorkers, assertCleanExit } = require('./workers');
const path = require('path');
const { lane, host, OSTREL, PROBE, HKCU, readerText, runWine } = require('../ostrel/common');
const { readResults, tempFile } = require('../harness');

const CALLS = 200;
const KEY = `Software\\OstrelThreads-${process.pid}`;

// Each worker on a key of its own below KEY; the refused worker's key exists,
// so a write that went ahead would land there.
const refused = new Function(
  'addon',
  'require',
  'index',
  `
  const key = ${JSON.stringify(KEY)} + '\\\\W' + index;
  addon.CreateRegistryKey(${HKCU}, key, 0);
  const answers = Array.from({ length: ${CALLS} }, () => addon.SetRegistryKeyValue(${HKCU}, key, 0, 5, 'v', 1));
  return [...answers, addon.GetRegistryKeyValues(${HKCU}, key, 0)];`,
);
const valid = new Function(
  'addon',
  'require',
  'index',
  `
  const key = ${JSON.stringify(KEY)} + '\\\\W' + index;
  addon.CreateRegistryKey(${HKCU}, key, 0);
  const answers = Array.from({ length: ${CALLS} }, (_, i) =>
    [addon.SetRegistryKeyValue(${HKCU}, key, 0, 'n', 'v' + index + '-' + i, 1), addon.GetRegistryKeyValues(${HKCU}, key, 0)]).flat();
  return [...answers, addon.GetRegistryKeyValues(${HKCU}, key, 0)];`,
);
const once = (addon) => [addon.IsRegistryKeyExists(0x80000001, 'Software', 0)];
// node.exe initialises COM on none of its threads: the jump list answers
// false on a worker as on the main thread, with the failure line of
// CO_E_NOTINITIALIZED.
const jumpList = (addon) => [addon.SetJumpListToWindow([{ title: 'T', program: 'C:\\x.exe' }], 'Ostrel.Threads.Test')];

const REFUSED_ANSWER = readerText('SetRegistryKeyValue', 'string');
const validAnswers = (index) => [...Array.from({ length: CALLS }, (_, i) => [undefined, { n: `v${index}-${i}` }]).flat(), { n: `v${index}-${CALLS - 1}` }];

// [row, plan, answers of each worker in plan order, the host's output]
const ROWS = [
  [
    'SetRegistryKeyValue refused on one worker while three write',
    {
      workers: [
        { body: refused, count: 1 },
        { body: valid, count: 3 },
      ],
    },
    [[...Array(CALLS).fill(REFUSED_ANSWER), {}], validAnswers(1), validAnswers(2), validAnswers(3)],
  ],
  ['IsRegistryKeyExists, load, call and exit of a worker, ten times', { workers: [{ body: once, count: 1 }], rounds: 10 }, Array(10).fill([true])],
  [
    'SetJumpListToWindow on a worker, where COM is not initialised',
    { workers: [{ body: jumpList, count: 1 }] },
    [[false]],
    'CreateJumpList returned error -2147221008',
  ],
];

describe('ostrel on worker threads', lane, () => {
  for (const [name, plan, answers, stdout] of ROWS) {
    it(name, () => {
      try {
        const r = runWorkers({ addon: OSTREL, plan, host: host() });
        assertCleanExit(assert, r);
        assert.deepStrictEqual(r.results, answers);
        if (stdout !== undefined) assert.strictEqual(r.stdout, stdout);
      } finally {
        runWine(`(addon) => addon.DeleteRegistryKeyTree(${HKCU}, ${JSON.stringify(KEY)})`);
      }
    });
  }
});

// A worker that is the addon's only holder unloads the DLL on its own thread
// before the thread ends; the runtime's per-thread records and its key lock
// (four handles per load) stayed behind. [row, plan, growth after each
// counted round]
const CYCLES = 15;
const flat = Array(CYCLES).fill(0);
const CYCLE_ROWS = [
  ['load and end, the worker the only holder', { body: (require) => require(process.env.ADDON), workers: 1 }, flat],
  ['load, call and end', { body: (require) => require(process.env.ADDON).IsRegistryKeyExists(0x80000001, 'Software', 0), workers: 1 }, flat],
  [
    'load, a call that throws (a NUL in the path), end',
    { body: (require) => require(process.env.ADDON).IsRegistryKeyExists(0x80000001, 'a\0b', 0), workers: 1 },
    flat,
  ],
  ['four workers at once each round', { body: (require) => require(process.env.ADDON).GetSubkeys(0x80000001, ''), workers: 4 }, flat],
  // Each worker's end is a thread end of a loaded DLL here.
  [
    'the main thread holds the addon as well',
    { body: (require) => require(process.env.ADDON).IsRegistryKeyExists(0x80000001, 'Software', 0), workers: 1, main: true },
    flat,
  ],
  // The witness: a worker that keeps one key open each round.
  [
    'control: a worker that leaks one key handle',
    { body: (require) => require(process.env.PROBE).Leak(0x80000001, 'Software'), workers: 1 },
    Array.from({ length: CYCLES }, (_, i) => i + 1),
  ],
];

// Each load also cost the host a TLS index, which no handle count shows:
// with about 1,060 workers the system's indexes ran out and the runtime
// aborted the host (status 3). The long run is asked for by
// OSTREL_CHURN_ROUNDS (1200 goes past that point; about 2.5 minutes under
// Wine), and its rounds must stay flat as well.
const CHURN = Number(process.env.OSTREL_CHURN_ROUNDS) || 0;

describe('ostrel: a host that runs short workers stays flat', lane, () => {
  const rows = [...CYCLE_ROWS.map(([name, plan, growth]) => [name, { ...plan, rounds: CYCLES }, growth])];
  rows.push([
    `churn: ${CHURN || 'OSTREL_CHURN_ROUNDS'} workers one after another`,
    { ...CYCLE_ROWS[1][1], rounds: CHURN },
    Array(CHURN).fill(0),
    { skip: CHURN ? false : 'asked for by OSTREL_CHURN_ROUNDS' },
  ]);
  for (const [name, plan, growth, options = {}] of rows) {
    it(name, options, () => {
      const h = host();
      const resultFile = tempFile('ostrel-cycles');
      const env = {
        PATH: process.env.PATH,
        ADDON: h.toHostPath(OSTREL),
        PROBE: h.toHostPath(PROBE),
        RESULT_FILE: h.toHostPath(resultFile),
        PLAN: JSON.stringify({ ...plan, body: plan.body.toString() }),
      };
      const out = h.run({ childScript: h.toHostPath(path.join(__dirname, '..', 'ostrel', 'worker-cycles.js')), env, timeout: 240000 + plan.rounds * 1000 });
      const r = { ...out, ...readResults(resultFile, out) };
      assertCleanExit(assert, r);
      assert.deepStrictEqual(r.results, [growth]);
    });
  }
});
