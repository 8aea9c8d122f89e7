'use strict';
// Under Wine with Xvfb, in one node.exe: IsWindowVisible and FindWindowEx
// calls per second on a real window, as ratios against the cheapest export
// of a test-only addon (winhelper's `nothing`, the baseline of the same
// run), and SetJumpListToWindow with 10 items (Wine's shell links, the COM
// double's destination list) against the same call with no items.
const { withWineSession } = require('./wine-session');
const { HELPER, DOUBLE } = require('../test/ostrel-ui/common');

async function run() {
  const r = await withWineSession('windows', ({ run: runChild, toHostPath }) => runChild((addon, record, require) => {
    const helper = require(process.env.HELPER);
    helper.registerDouble(process.env.DOUBLE);
    helper.coInitialize(2);
    const w = helper.createWindow('OstrelBenchWindow', true);
    const time = (n, fn) => {
      for (let i = 0; i < Math.min(n, 200); i++) fn();
      const t = process.hrtime.bigint();
      for (let i = 0; i < n; i++) fn();
      return Number(process.hrtime.bigint() - t) / 1e3 / n;
    };
    const items = Array.from({ length: 10 }, (_, i) => (i === 4
      ? { type: 'separator' }
      : { program: 'C:\\app\\app.exe', args: `--task ${i}`, iconPath: 'C:\\app\\app.ico', iconIndex: i, title: `Task ${i}`, description: `Run task ${i}` }));
    record({
      bare: time(200000, () => helper.nothing()),
      visible: time(100000, () => addon.IsWindowVisible(w)),
      find: time(100000, () => addon.FindWindowEx(0, 0, 'OstrelBenchWindow')),
      jump10: time(300, () => addon.SetJumpListToWindow(items, 'Ostrel.Bench')),
      jump0: time(300, () => addon.SetJumpListToWindow([], 'Ostrel.Bench')),
    });
  }, {
    // The double's log stays off (JUMPLIST_DOUBLE_LOG unset) for the figures.
    env: { HELPER: toHostPath(HELPER), DOUBLE: toHostPath(DOUBLE) },
  }));
  if (r.failure) throw new Error(`${r.failure.name}: ${r.failure.message}`);
  const { bare, visible, find, jump10, jump0 } = r.results[0];
  const perSecond = (us) => Math.round(1e6 / us).toLocaleString('en-US');
  console.log(`bare export (baseline):         ${perSecond(bare)} calls/s (${bare.toFixed(3)} us)`);
  console.log(`IsWindowVisible:                ${perSecond(visible)} calls/s (${visible.toFixed(3)} us), ${(visible / bare).toFixed(1)}x the baseline's time`);
  console.log(`FindWindowEx (by class):        ${perSecond(find)} calls/s (${find.toFixed(3)} us), ${(find / bare).toFixed(1)}x the baseline's time`);
  console.log(`SetJumpListToWindow, 10 items:  ${jump10.toFixed(0)} us per call, ${(jump10 / jump0).toFixed(1)}x the call with no items (${jump0.toFixed(0)} us)`);
}

module.exports = { run };
