'use strict';
// Under Wine with Xvfb, in one node.exe: IsWindowVisible and FindWindowEx
// calls per second on a real window, as ratios against the cheapest export
// of a test-only addon (winhelper's `nothing`, the baseline of the same
// run), and SetJumpListToWindow with 10 items (Wine's shell links, the COM
// double's destination list) against the same call with no items.
const { withWineSession } = require('./wine-session');
const { ratios, ratioText, samplesText } = require('./stats');
const { HELPER, DOUBLE } = require('../test/ostrel-ui/common');

async function run() {
  const r = await withWineSession('windows', ({ run: runChild, toHostPath }) =>
    runChild(
      (addon, record, require) => {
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
        const items = Array.from({ length: 10 }, (_, i) =>
          i === 4
            ? { type: 'separator' }
            : {
                program: 'C:\\app\\app.exe',
                args: `--task ${i}`,
                iconPath: 'C:\\app\\app.ico',
                iconIndex: i,
                title: `Task ${i}`,
                description: `Run task ${i}`,
              },
        );
        // [calls per round, call]; rounds of each in turn, the order reversed
        // every other round.
        const sides = {
          bare: [40000, () => helper.nothing()],
          visible: [20000, () => addon.IsWindowVisible(w)],
          find: [20000, () => addon.FindWindowEx(0, 0, 'OstrelBenchWindow')],
          jump10: [60, () => addon.SetJumpListToWindow(items, 'Ostrel.Bench')],
          jump0: [60, () => addon.SetJumpListToWindow([], 'Ostrel.Bench')],
        };
        const names = Object.keys(sides);
        const samples = Object.fromEntries(names.map((n) => [n, []]));
        for (let r = 0; r < 5; r++) for (const n of r % 2 ? [...names].reverse() : names) samples[n].push(time(...sides[n]));
        record(samples);
      },
      {
        // The double's log stays off (JUMPLIST_DOUBLE_LOG unset) for the figures.
        env: { HELPER: toHostPath(HELPER), DOUBLE: toHostPath(DOUBLE) },
      },
    ),
  );
  if (r.failure) throw new Error(`${r.failure.name}: ${r.failure.message}`);
  const { bare, visible, find, jump10, jump0 } = r.results[0];
  console.log(`${bare.length} rounds interleaved, median (spread):`);
  console.log(`bare export (baseline):         ${samplesText(bare, 'us', 3)} per call`);
  console.log(`IsWindowVisible:                ${samplesText(visible, 'us', 3)}, ${ratioText(ratios(visible, bare))} the baseline's time`);
  console.log(`FindWindowEx (by class):        ${samplesText(find, 'us', 3)}, ${ratioText(ratios(find, bare))} the baseline's time`);
  console.log(
    `SetJumpListToWindow, 10 items:  ${samplesText(jump10, 'us', 0)}, ${ratioText(ratios(jump10, jump0))} the call with no items (baseline, ${samplesText(jump0, 'us', 0)})`,
  );
}

module.exports = { run };
