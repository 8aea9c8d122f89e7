'use strict';
// ostrel on worker threads of node.exe under Wine: a worker whose
// SetRegistryKeyValue calls are refused (a number for the value name: the
// string reader's error, nothing written) while three workers write and read
// back values of their own at once, and workers that load it, call it and
// end by themselves.
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { runWorkers, assertCleanExit } = require('./workers');
const { lane, host, OSTREL, HKCU, readerText, runWine } = require('../ostrel/common');

const CALLS = 200;
const KEY = `Software\\OstrelThreads-${process.pid}`;

// Each worker on a key of its own below KEY; the refused worker's key exists,
// so a write that went ahead would land there.
const refused = new Function('addon', 'require', 'index', `
  const key = ${JSON.stringify(KEY)} + '\\\\W' + index;
  addon.CreateRegistryKey(${HKCU}, key, 0);
  const answers = Array.from({ length: ${CALLS} }, () => addon.SetRegistryKeyValue(${HKCU}, key, 0, 5, 'v', 1));
  return [...answers, addon.GetRegistryKeyValues(${HKCU}, key, 0)];`);
const valid = new Function('addon', 'require', 'index', `
  const key = ${JSON.stringify(KEY)} + '\\\\W' + index;
  addon.CreateRegistryKey(${HKCU}, key, 0);
  const answers = Array.from({ length: ${CALLS} }, (_, i) =>
    [addon.SetRegistryKeyValue(${HKCU}, key, 0, 'n', 'v' + index + '-' + i, 1), addon.GetRegistryKeyValues(${HKCU}, key, 0)]).flat();
  return [...answers, addon.GetRegistryKeyValues(${HKCU}, key, 0)];`);
const once = (addon) => [addon.IsRegistryKeyExists(0x80000001, 'Software', 0)];

const REFUSED_ANSWER = readerText('SetRegistryKeyValue', 'string');
const validAnswers = (index) => [
  ...Array.from({ length: CALLS }, (_, i) => [undefined, { n: `v${index}-${i}` }]).flat(),
  { n: `v${index}-${CALLS - 1}` },
];

// [row, plan, answers of each worker in plan order]
const ROWS = [
  ['SetRegistryKeyValue refused on one worker while three write', { workers: [{ body: refused, count: 1 }, { body: valid, count: 3 }] },
    [[...Array(CALLS).fill(REFUSED_ANSWER), {}], validAnswers(1), validAnswers(2), validAnswers(3)]],
  ['IsRegistryKeyExists, load, call and exit of a worker, ten times', { workers: [{ body: once, count: 1 }], rounds: 10 },
    Array(10).fill([true])],
];

describe('ostrel on worker threads', lane, () => {
  for (const [name, plan, answers] of ROWS) {
    it(name, () => {
      try {
        const r = runWorkers({ addon: OSTREL, plan, host: host() });
        assertCleanExit(assert, r);
        assert.deepStrictEqual(r.results, answers);
      } finally {
        runWine(`(addon) => addon.DeleteRegistryKeyTree(${HKCU}, ${JSON.stringify(KEY)})`);
      }
    });
  }
});
