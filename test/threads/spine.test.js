'use strict';
// The support library's call state on several JavaScript threads at once:
// workers call the probe together, some with good arguments and some with
// bad, and every answer and every printed line must be that call's own (a
// shared identifier or error state shows up as another call's text, a torn
// identifier or a number answered with an error).
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { runScenario } = require('../harness');
const { expectCall } = require('../spine/common');
const { threadBuilds } = require('./builds');

// What a worker of each role calls in round i: [export, arguments, answer].
// Good calls answer their own argument; bad ones the error line naming
// their own export. (Sent to the workers as source: no outer names.)
const ROLES = {
  good: (i) => [['FrameEcho', [i], i], ['ErrorAsText', [i + 1], i + 1]],
  bad: () => [
    ['ErrorAsText', ['a'], '[NAPI-UTILS] [probe/ErrorAsText] ERROR: Not a number (use 0 instead)'],
    ['TwoErrors', ['a', 2], '[NAPI-UTILS] [probe/TwoErrors] ERROR: Not a string (use "" instead)'],
  ],
  mixed: (i) => [['FrameEcho', [i], i], ['TwoErrors', ['a', 2], '[NAPI-UTILS] [probe/TwoErrors] ERROR: Not a string (use "" instead)']],
};
const ROLES_SOURCE = `{ ${Object.entries(ROLES).map(([k, f]) => `${k}: ${f}`).join(', ')} }`;

// The lines one call prints (the single-thread expectations of the spine
// suites), as a list.
function callLines(build, debug, [fn, args, answer]) {
  const describe = (v) => (typeof v === 'number' ? `IsNumber {3} = ${v}` : `IsString {4} = "${v}"`);
  const dump = [`$With ${args.length} argument(s)`, ...args.map((v, n) => `$#${n}: ${describe(v)}`)];
  const read = (n, expected) => `i:$Retrieving argument #${n} (${expected} expected)`;
  const rejected = (v, text) => [`$Value to convert: ${describe(v)}`, `$ERROR: ${text}`];
  let body;
  let result;
  if (typeof answer === 'number') {
    body = [read(0, 'number'), `i:$Got Number => ${answer}`];
    result = `$returns number: "${answer}"`;
  } else {
    body = [read(0, 'number'), ...rejected(args[0], 'Not a number (use 0 instead)')];
    if (fn === 'TwoErrors') body.push(read(1, 'string'), ...rejected(args[1], 'Not a string (use "" instead)'));
    result = `$returns string: "${answer}"`;
  }
  return expectCall(build, debug, { fn, dump, body, result }).split('\n').slice(0, -1);
}

// Lines printed when the library is loaded (once per load: node unloads an
// addon with the last worker that held it) and when a thread initialises it.
function loadLines(build, debug) {
  const slot = `[PROBE] registration slot: DEBUG ${debug && build.version === 2 ? 'on' : 'off'}, error state ready`;
  return [slot, ...(debug && build.version === 2 ? [`[NAPI-UTILS] DEBUG=${debug}`] : [])];
}
function initLines(build, debug, exportNames) {
  return [
    ...(debug && build.version === 3 ? [`[NAPI-UTILS] DEBUG=${debug}`] : []),
    ...(debug ? ['', `[NAPI-UTILS] Version ${build.version}`, '[NAPI-UTILS] Initializing module: "probe"',
      ...exportNames.map((n) => `[NAPI-UTILS] Exporting function: "${n}"`), '[NAPI-UTILS] Done', ''] : []),
  ];
}

// Lines in `actual` and not in `expected` and the other way round, as
// multisets: at most a few of each.
function difference(actual, expected) {
  const counts = new Map();
  for (const l of expected) counts.set(l, (counts.get(l) || 0) + 1);
  const unexpected = [];
  for (const l of actual) {
    const n = counts.get(l) || 0;
    if (n === 0) unexpected.push(l);
    else counts.set(l, n - 1);
  }
  const missing = [...counts].filter(([, n]) => n > 0).map(([l, n]) => `${l} (x${n})`);
  return { unexpected: unexpected.slice(0, 5), missing: missing.slice(0, 5) };
}

// In the child: workers of the given roles, `batches` of them one after the
// other (all of a batch at once). Each worker loads the probe, waits until
// its whole batch has loaded (so that the library is loaded once per batch),
// makes its calls, checks every answer and reports. The main thread waits
// for every worker without running its event loop (the scenario is
// synchronous) and records the reports.
function scenario(addon, record, require) {
  const { Worker, MessageChannel, receiveMessageOnPort } = require('worker_threads');
  const plan = JSON.parse(process.env.THREAD_PLAN);
  if (addon) record(addon.FrameEcho(-1));
  function worker() {
    const { workerData: w } = require('worker_threads');
    const roles = new Function(`return (${w.roles});`)();
    const loaded = new Int32Array(w.loaded);
    // A worker that cannot load or call still reports: the main thread
    // waits for every report and would otherwise wait for ever.
    let report;
    try {
      const probe = require(w.addon);
      Atomics.add(loaded, 0, 1);
      while (Atomics.load(loaded, 0) < w.batch) Atomics.wait(loaded, 0, Atomics.load(loaded, 0), 10);
      report = { role: w.role, right: 0, wrong: [], exports: Object.keys(probe) };
      for (let i = 0; i < w.calls; i++) {
        for (const [fn, args, answer] of roles[w.role](i)) {
          const got = probe[fn](...args);
          if (got === answer) report.right++;
          else if (report.wrong.length < 3) report.wrong.push({ fn, args, got, answer });
        }
      }
    } catch (error) {
      Atomics.add(loaded, 0, w.batch);
      Atomics.notify(loaded, 0);
      report = { role: w.role, error: String(error && error.message) };
    }
    w.port.postMessage(report);
    Atomics.add(loaded, 1, 1);
    Atomics.notify(loaded, 1);
  }
  for (let b = 0; b < plan.batches; b++) {
    const loaded = new SharedArrayBuffer(8);
    const done = new Int32Array(loaded);
    const ports = plan.roles.map((role) => {
      const { port1, port2 } = new MessageChannel();
      const workerData = { addon: plan.addon, role, roles: plan.source, calls: plan.calls, batch: plan.roles.length, loaded, port: port2 };
      new Worker(`(${worker})()`, { eval: true, workerData, transferList: [port2] });
      return port1;
    });
    while (Atomics.load(done, 1) < plan.roles.length) Atomics.wait(done, 1, Atomics.load(done, 1));
    for (const port of ports) {
      record(receiveMessageOnPort(port).message);
      port.close();
    }
  }
}

// [name, calls per worker, worker roles, batches, main thread loads first, DEBUG]
const rows = [
  ['four workers at once, two good and two bad', 5000, ['good', 'bad', 'good', 'bad'], 1, false, undefined],
  ['the same after the main thread loaded the addon', 5000, ['bad', 'good', 'bad', 'good'], 1, true, undefined],
  ['four workers at once under diagnostics', 400, ['good', 'bad', 'good', 'bad'], 1, false, 'napi'],
  ['load, call and exit, ten workers in turn', 1, ['mixed'], 10, false, 'napi'],
  ['load, call and exit, ten workers in turn', 1, ['mixed'], 10, true, undefined],
];

for (const build of threadBuilds()) {
  test(`call state is per thread (${build.name})`, async (t) => {
    for (const [name, calls, roles, batches, mainFirst, debug] of rows) {
      await t.test(`${name}: ${calls} rounds, DEBUG=${debug}`, () => {
        const addon = path.join(build.dir, 'probe.node');
        const plan = { addon, calls, roles, batches, source: ROLES_SOURCE };
        // (The host gives the child a file for standard output, which
        // keeps every line while workers run.)
        const r = runScenario({ addon: mainFirst ? addon : undefined, scenario, env: build.env({ DEBUG: debug, THREAD_PLAN: JSON.stringify(plan) }), timeout: 300000 });
        assert.strictEqual(r.failure, null, r.stderr);
        assert.strictEqual(r.status, 0, r.stderr);
        const reports = mainFirst ? r.results.slice(1) : r.results;
        if (mainFirst) assert.strictEqual(r.results[0], -1);
        assert.strictEqual(reports.length, roles.length * batches);
        const exportNames = reports[0].exports;
        for (const report of reports) {
          assert.strictEqual(report.error, undefined, `${report.role} worker`);
          assert.deepStrictEqual(report.wrong, [], `${report.role} worker`);
          assert.strictEqual(report.right, calls * 2);
          assert.deepStrictEqual(report.exports, exportNames);
        }
        // Every line is one a single-threaded call prints, each as many times
        // as the calls made: none torn, none lost. Load lines come once per
        // load of the library.
        const perLoad = loadLines(build, debug);
        const printed = r.stdout.split('\n').slice(0, -1);
        const loads = printed.filter((l) => l === perLoad[0]).length;
        assert.ok(loads >= 1 && loads <= (mainFirst ? 1 : batches), `${loads} loads`);
        const expected = [];
        for (let k = 0; k < loads; k++) expected.push(...perLoad);
        const init = initLines(build, debug, exportNames);
        if (mainFirst) expected.push(...init, ...callLines(build, debug, ['FrameEcho', [-1], -1]));
        for (const role of reports.map((rep) => rep.role)) {
          expected.push(...init);
          for (let i = 0; i < calls; i++) for (const call of ROLES[role](i)) expected.push(...callLines(build, debug, call));
        }
        assert.deepStrictEqual(difference(printed, expected), { unexpected: [], missing: [] });
      });
    }
  });
}
