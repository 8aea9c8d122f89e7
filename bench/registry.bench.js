'use strict';
// Under Wine, in one node.exe: GetRegistryKeyValues on a key of 50 values
// of mixed types against spawning `reg.exe query` for the same key (the
// baseline, same run), and IsRegistryKeyExists calls per second.
const { withWineSession } = require('./wine-session');
const { ratios, ratioText, samplesText } = require('./stats');

async function run() {
  const r = await withWineSession('registry', ({ run: runChild }) =>
    runChild(
      (a, record, require) => {
        const { execFileSync } = require('child_process');
        const HKCU = 0x80000001;
        const key = `Software\\OstrelBench\\${process.pid}`;
        a.CreateRegistryKey(HKCU, key, 0);
        for (let i = 0; i < 50; i++) {
          if (i % 2) a.SetRegistryKeyValue(HKCU, key, 0, `n${i}`, i * 1000, 4);
          else a.SetRegistryKeyValue(HKCU, key, 0, `s${i}`, `text value ${i}`.repeat(3), 1);
        }
        const time = (n, fn) => {
          const t = process.hrtime.bigint();
          for (let i = 0; i < n; i++) fn();
          return Number(process.hrtime.bigint() - t) / 1e3 / n;
        };
        // [calls per round, call]; rounds of each in turn, the order
        // reversed every other round.
        const sides = {
          values: [400, () => a.GetRegistryKeyValues(HKCU, key, 0)],
          spawn: [4, () => execFileSync('reg.exe', ['query', `HKCU\\${key}`])],
          exists: [4000, () => a.IsRegistryKeyExists(HKCU, key, 0)],
        };
        const names = Object.keys(sides);
        for (const n of names) time(sides[n][0] / 4, sides[n][1]);
        const samples = { values: [], spawn: [], exists: [] };
        for (let r = 0; r < Number(process.env.ROUNDS); r++) {
          for (const n of r % 2 ? [...names].reverse() : names) samples[n].push(time(...sides[n]));
        }
        a.DeleteRegistryKeyTree(HKCU, `Software\\OstrelBench\\${process.pid}`);
        record(samples);
      },
      { env: { ROUNDS: '5' } },
    ),
  );
  if (r.failure) throw new Error(`${r.failure.name}: ${r.failure.message}`);
  const { values, spawn, exists } = r.results[0];
  console.log(`${values.length} rounds interleaved, median (spread):`);
  console.log(`GetRegistryKeyValues, 50 values:              ${samplesText(values, 'us')} per call`);
  console.log(`reg.exe query (spawned), same key (baseline): ${samplesText(spawn, 'us', 0)} per call`);
  console.log(`ratio reg.exe / addon:                        ${ratioText(ratios(spawn, values))}`);
  console.log(`IsRegistryKeyExists:                          ${samplesText(exists, 'us', 2)} per call`);
}

module.exports = { run };
