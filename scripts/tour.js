'use strict';
// Runs the tour's sections (scripts/tour.d/*.js, in name order). Each section
// exports async run(ctx); ctx.show prints a heading and ctx.scenario runs an
// addon in a child process and prints its output and results.
const fs = require('fs');
const path = require('path');
const util = require('util');
const { runScenario, ROOT } = require('../test/harness');

const ctx = {
  ROOT,
  show(title) {
    const bold = process.stdout.isTTY ? ['\x1b[1m', '\x1b[0m'] : ['', ''];
    process.stdout.write(`\n${bold[0]}== ${title} ==${bold[1]}\n`);
  },
  // Prints the child's addon output as it came, then each recorded result.
  scenario(options) {
    const r = runScenario(options);
    process.stdout.write(r.stdout);
    if (r.stderr.trim()) process.stdout.write(`(standard error)\n${r.stderr}`);
    for (const value of r.results) process.stdout.write(`=> ${util.inspect(value)}\n`);
    if (r.failure) process.stdout.write(`!! ${r.failure.name}: ${r.failure.message}\n`);
    return r;
  },
};

(async () => {
  const dir = path.join(__dirname, 'tour.d');
  const only = process.argv[2];
  for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.js')).sort()) {
    if (only && !file.includes(only)) continue;
    await require(path.join(dir, file)).run(ctx);
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
