'use strict';
// Runs the tour's sections (scripts/tour.d/*.js, in name order). Each section
// exports async run(ctx); ctx.show prints a heading, ctx.expect says what a
// step that fails on purpose will print, and ctx.scenario runs an addon in a
// child process and prints its output and results. A scenario labels each
// result with the call that gave it: it records the call's text, then its
// value (a pair of records, because only a bare record carries undefined).
const fs = require('fs');
const path = require('path');
const util = require('util');
const { runScenario, ROOT } = require('../test/harness');

// "Call(args) => value" for each pair of records.
function labelled(results) {
  const shown = [];
  for (let i = 0; i + 1 < results.length; i += 2) {
    shown.push(`${results[i]} => ${util.inspect(results[i + 1], { breakLength: Infinity })}`);
  }
  return shown;
}

const ctx = {
  ROOT,
  show(title) {
    const bold = process.stdout.isTTY ? ['\x1b[1m', '\x1b[0m'] : ['', ''];
    process.stdout.write(`\n${bold[0]}== ${title} ==${bold[1]}\n`);
  },
  expect(text) {
    process.stdout.write(`(on purpose) ${text}\n`);
  },
  // Prints the child's addon output as it came, then each recorded result
  // beside the call that gave it.
  scenario(options) {
    const r = runScenario(options);
    process.stdout.write(r.stdout);
    if (r.stderr.trim()) process.stdout.write(`(standard error)\n${r.stderr}`);
    if (r.results.length) process.stdout.write('-- what JavaScript got --\n');
    for (const line of labelled(r.results)) process.stdout.write(`${line}\n`);
    if (r.failure) process.stdout.write(`!! ${r.failure.name}: ${r.failure.message}\n`);
    return r;
  },
};

(async () => {
  const dir = path.join(__dirname, 'tour.d');
  const only = process.argv[2];
  for (const file of fs
    .readdirSync(dir)
    .filter((f) => f.endsWith('.js'))
    .sort()) {
    if (only && !file.includes(only)) continue;
    await require(path.join(dir, file)).run(ctx);
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
