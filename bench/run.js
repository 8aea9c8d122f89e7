'use strict';
// Runs every benchmark (bench/*.bench.js, or those whose name contains the
// first argument). Each exports async run() and prints its own ratios
// against a baseline measured in the same run. Benchmarks are never tests.
const fs = require('fs');
const path = require('path');

(async () => {
  const only = process.argv[2];
  for (const file of fs
    .readdirSync(__dirname)
    .filter((f) => f.endsWith('.bench.js'))
    .sort()) {
    if (only && !file.includes(only)) continue;
    console.log(`\n# ${file}`);
    await require(path.join(__dirname, file)).run();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
