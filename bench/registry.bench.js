'use strict';
// Under Wine, in one node.exe: GetRegistryKeyValues on a key of 50 values
// of mixed types against spawning `reg.exe query` for the same key (the
// baseline, same run), and IsRegistryKeyExists calls per second.
const { withWineSession } = require('./wine-session');

async function run() {
  const r = await withWineSession('registry', ({ run: runChild }) => runChild(
    (a, record, require) => {
      const { execFileSync } = require('child_process');
      const HKCU = 0x80000001;
      const key = `Software\\OstrelBench\\${process.pid}`;
      a.CreateRegistryKey(HKCU, key, 0);
      for (let i = 0; i < 50; i++) {
        if (i % 2) a.SetRegistryKeyValue(HKCU, key, 0, `n${i}`, i * 1000, 4);
        else a.SetRegistryKeyValue(HKCU, key, 0, `s${i}`, `text value ${i}`.repeat(3), 1);
      }
      const time = (n, fn) => { const t = process.hrtime.bigint(); for (let i = 0; i < n; i++) fn(); return Number(process.hrtime.bigint() - t) / 1e3 / n; };
      time(50, () => a.GetRegistryKeyValues(HKCU, key, 0));
      const values = time(Number(process.env.ROUNDS), () => a.GetRegistryKeyValues(HKCU, key, 0));
      const spawn = time(Number(process.env.SPAWNS), () => execFileSync('reg.exe', ['query', `HKCU\\${key}`]));
      const exists = time(20000, () => a.IsRegistryKeyExists(HKCU, key, 0));
      a.DeleteRegistryKeyTree(HKCU, `Software\\OstrelBench\\${process.pid}`);
      record({ values, spawn, exists });
    },
    { env: { ROUNDS: '2000', SPAWNS: '20' } },
  ));
  if (r.failure) throw new Error(`${r.failure.name}: ${r.failure.message}`);
  const { values, spawn, exists } = r.results[0];
  console.log(`GetRegistryKeyValues, 50 values:  ${values.toFixed(1)} us per call`);
  console.log(`reg.exe query (spawned), same key: ${spawn.toFixed(0)} us per call`);
  console.log(`ratio reg.exe / addon:             ${(spawn / values).toFixed(0)}x`);
  console.log(`IsRegistryKeyExists:               ${Math.round(1e6 / exists)} calls/s (${exists.toFixed(2)} us)`);
}

module.exports = { run };
