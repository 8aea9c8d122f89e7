'use strict';
// ostrel's registry under Wine: create a key, write and read values, list
// subkeys, save the key to a hive file, load it elsewhere, unload it and
// delete the tree, printing what each call returns.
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
  try {
    ctx.scenario({
      addon,
      host: 'wine',
      env: { DEBUG: 'ostrel', HIVE: hive },
      scenario: (a, record) => {
        const HKCU = 0x80000001;
        const HKU = 0x80000003;
        const key = 'Software\\OstrelTour';
        record(a.CreateRegistryKey(HKCU, `${key}\\Child`, 0));
        record(a.SetRegistryKeyValue(HKCU, key, 0, 'greeting', 'hello', 1));
        record(a.SetRegistryKeyValue(HKCU, key, 0, 'answer', 42, 4));
        record(a.GetRegistryKeyValues(HKCU, key, 0));
        record(a.GetSubkeys(HKCU, key));
        record(a.SaveRegistryKey(HKCU, key, 0, process.env.HIVE));
        record(a.LoadHive(HKU, 'OstrelTourHive', process.env.HIVE));
        record(a.GetRegistryKeyValues(HKU, 'OstrelTourHive', 0));
        record(a.UnloadHive(HKU, 'OstrelTourHive'));
        record(a.DeleteRegistryKeyTree(HKCU, key));
        record(a.IsRegistryKeyExists(HKCU, key, 0));
      },
    });
  } finally {
    wine.stop();
  }
}

module.exports = { run };
