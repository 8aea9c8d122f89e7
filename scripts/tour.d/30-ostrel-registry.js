'use strict';
// ostrel's registry under Wine: create keys, write and read values, list
// subkeys, delete one key, save the key to a hive file, load it elsewhere,
// unload it and delete the tree, printing what each call returns.
const fs = require('fs');
const path = require('path');

async function run(ctx) {
  const addon = path.join(ctx.ROOT, 'build', 'windows-x64', 'ostrel.node');
  ctx.show('ostrel registry (Windows node.exe under Wine, DEBUG=ostrel)');
  if (!fs.existsSync(addon)) {
    process.stdout.write(`${addon} is not built; skipped\n`);
    return;
  }
  const wine = require('../../test/hosts/wine');
  const hive = wine.toHostPath(path.join(wine.prefix().dir, 'tour.hiv'));
  process.stdout.write('(starting a Wine prefix for the tour: a few seconds on the first run)\n');
  try {
    ctx.scenario({
      addon,
      host: 'wine',
      env: { DEBUG: 'ostrel', HIVE: hive },
      scenario: (a, record) => {
        const HKCU = 0x80000001;
        const HKU = 0x80000003;
        const key = 'Software\\OstrelTour';
        const hive = process.env.HIVE;
        // Each call's text, then what it answered.
        const call = (text, run) => {
          record(text);
          record(run());
        };
        call(`CreateRegistryKey(HKCU, "${key}\\Child", 0)`, () => a.CreateRegistryKey(HKCU, `${key}\\Child`, 0));
        call(`CreateRegistryKey(HKCU, "${key}\\Spare", 0)`, () => a.CreateRegistryKey(HKCU, `${key}\\Spare`, 0));
        call(`SetRegistryKeyValue(HKCU, "${key}", 0, "greeting", "hello", REG_SZ)`, () => a.SetRegistryKeyValue(HKCU, key, 0, 'greeting', 'hello', 1));
        call(`SetRegistryKeyValue(HKCU, "${key}", 0, "answer", 42, REG_DWORD)`, () => a.SetRegistryKeyValue(HKCU, key, 0, 'answer', 42, 4));
        call(`GetRegistryKeyValues(HKCU, "${key}", 0)`, () => a.GetRegistryKeyValues(HKCU, key, 0));
        call(`GetSubkeys(HKCU, "${key}")`, () => a.GetSubkeys(HKCU, key));
        call(`DeleteRegistryKey(HKCU, "${key}\\Spare", 0)`, () => a.DeleteRegistryKey(HKCU, `${key}\\Spare`, 0));
        call(`GetSubkeys(HKCU, "${key}")`, () => a.GetSubkeys(HKCU, key));
        call(`SaveRegistryKey(HKCU, "${key}", 0, "${hive}")`, () => a.SaveRegistryKey(HKCU, key, 0, hive));
        call(`LoadHive(HKU, "OstrelTourHive", "${hive}")`, () => a.LoadHive(HKU, 'OstrelTourHive', hive));
        call('GetRegistryKeyValues(HKU, "OstrelTourHive", 0)', () => a.GetRegistryKeyValues(HKU, 'OstrelTourHive', 0));
        call('UnloadHive(HKU, "OstrelTourHive")', () => a.UnloadHive(HKU, 'OstrelTourHive'));
        call(`DeleteRegistryKeyTree(HKCU, "${key}")`, () => a.DeleteRegistryKeyTree(HKCU, key));
        call(`IsRegistryKeyExists(HKCU, "${key}", 0)`, () => a.IsRegistryKeyExists(HKCU, key, 0));
      },
    });
  } finally {
    wine.stop();
  }
}

module.exports = { run };
