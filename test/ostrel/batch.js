'use strict';
// Runs a table of registry cases in one node.exe child (a warm child costs
// about 0.4 s under Wine, so one child serves a whole table).
//
// Each case is plain functions, revived in the child from their source, so
// they may use only their parameters:
//   setup(probe, ctx)          fixtures, through the test-only probe
//   call(addon, ctx)           the call under test; its result is recorded
//   check(probe, ctx, result)  what the registry looks like afterwards
// ctx holds K (this table's key path below HKCU), the root numbers, the
// probe and `data` (any JSON the table passes; the environment would not
// carry non-ASCII text into Wine intact). Around every call the child counts the process's open handles;
// `snapshot: [root, path]` takes the probe's tree of that key before and
// after. Results travel back as util.inspect text, which keeps undefined,
// holes and property order.
const fs = require('fs');
const util = require('util');
const { tempFile } = require('../harness');
const { runWine, wine } = require('./common');

const show = (v) => util.inspect(v, { depth: null, breakLength: Infinity, maxArrayLength: null, maxStringLength: null });

function childBatch(addon, record, require) {
  const util = require('util');
  const fs = require('fs');
  const show = (v) => util.inspect(v, { depth: null, breakLength: Infinity, maxArrayLength: null, maxStringLength: null });
  const probe = require(process.env.PROBE);
  const { cases, data } = JSON.parse(fs.readFileSync(process.env.CASES_FILE, 'utf8'));
  const revive = (src) => (src ? (0, eval)(`(${src})`) : undefined);
  const ctx = { K: process.env.BASE_KEY, HKCR: 0x80000000, HKCU: 0x80000001, HKLM: 0x80000002, HKU: 0x80000003, probe, data };
  // First use of a root opens handles the system keeps for the process.
  for (const root of [ctx.HKCR, ctx.HKCU, ctx.HKLM, ctx.HKU]) probe.Snapshot(root, 'NoSuchKeyForWarmUp');
  addon.IsRegistryKeyExists(ctx.HKCU, 'Software', 0);
  // The first C++ exception of a process makes the compiler's runtime open
  // two handles it keeps for good: pay that once, before any count.
  addon.IsRegistryKeyExists(ctx.HKCU, 'warm\0up', 0);
  // Privilege helpers: record ostrel's AdjustTokenPrivileges calls, read
  // them with the token's state, or make one system function fail.
  ctx.recordPrivileges = () => { probe.Fail('ADVAPI32.dll', 'AdjustTokenPrivileges'); probe.Calls(); };
  ctx.privileges = () => [probe.Calls(), probe.Privileges()];
  ctx.failImport = (fn, status) => { probe.Restore(); ctx.recordPrivileges(); probe.Fail('ADVAPI32.dll', fn, status); };
  const handles = () => probe.HandleCount().table;
  for (const c of cases) {
    const out = {};
    try {
      if (c.setup) out.setup = show(revive(c.setup)(probe, ctx));
      const snap = c.snapshot && revive(`(ctx) => [${c.snapshot}]`)(ctx);
      const before = snap && probe.Snapshot(...snap);
      const h0 = handles();
      const result = revive(c.call)(addon, ctx);
      out.handles = handles() - h0;
      out.result = show(result);
      if (snap) out.unchanged = show(probe.Snapshot(...snap)) === show(before);
      if (c.check) out.check = show(revive(c.check)(probe, ctx, result));
    } catch (error) {
      out.error = String(error && error.stack);
    }
    record(out);
  }
  probe.DeleteTree(ctx.HKCU, ctx.K);
}

// What the warm-up above prints.
const PRELUDE = '[NAPI-UTILS] Got Exception in ostrel/IsRegistryKeyExists: name holds a NUL character\r\n';

let tables = 0;
// Runs the cases; answers { stdout, outcomes } with one outcome per case.
function runBatch(cases, { env = {}, name = 'table', data } = {}) {
  const file = tempFile('ostrel-cases');
  const serial = cases.map((c) => ({
    name: c.name,
    setup: c.setup && c.setup.toString(),
    call: c.call.toString(),
    check: c.check && c.check.toString(),
    snapshot: c.snapshot,
  }));
  fs.writeFileSync(file, JSON.stringify({ cases: serial, data }));
  const K = `Software\\OstrelTest\\${name}-${process.pid}-${++tables}`;
  try {
    const r = runWine(childBatch, { env: { ...env, CASES_FILE: wine().toHostPath(file), BASE_KEY: K } });
    if (r.failure) throw new Error(`child failed: ${r.failure.name}: ${r.failure.message}\n${r.stderr}`);
    return { stdout: r.stdout, outcomes: r.results, K };
  } finally {
    fs.rmSync(file, { force: true });
  }
}

// One subtest per case (result, handles, registry state), then the whole
// standard output byte for byte: each case's lines, in case order. A case
// expects `result`, `lines` (printed, CR LF each), and optionally `check`
// and `unchanged` (the snapshot taken around the call).
async function checkTable(t, cases, options) {
  const { crlf } = require('./common');
  const assert = require('node:assert');
  const { stdout, outcomes } = runBatch(cases, options);
  for (const [i, c] of cases.entries()) {
    await t.test(c.name, () => {
      const o = outcomes[i];
      assert.strictEqual(o.error, undefined, o.error);
      if ('result' in c) assert.strictEqual(o.result, show(c.result));
      assert.strictEqual(o.handles, 0, 'handle count grew across the call');
      if ('check' in c) assert.strictEqual(o.check, show(c.expectCheck));
      if (c.snapshot) assert.strictEqual(o.unchanged, c.unchanged !== false, 'registry changed');
    });
  }
  await t.test('standard output, byte for byte', () => {
    assert.strictEqual(stdout, PRELUDE + cases.map((c) => crlf(c.lines || [])).join(''));
  });
}

module.exports = { runBatch, checkTable, show };
