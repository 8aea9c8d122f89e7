'use strict';
// GetQuietude on the Monterey path with all three Focus files present, in
// calls per second, against two baselines measured in the same child:
//   - a bare framed export of the test-only probe addon (ReturnBoolean): the
//     cost of the call frame alone;
//   - JavaScript reading and parsing the same files as often as the query
//     does (five reads: Assertions.json three times, the two others once).
// The home has no assertion record and a whole-day schedule under "NONE",
// so one query takes every step: assertion, schedule, active mode, allowed list.
const path = require('path');
const { execFileSync } = require('child_process');
const h = require('../test/quietude/fixtures/homes');
const { ratios, ratioText, samplesText } = require('./stats');

const ROOT = path.resolve(__dirname, '..');

function child(build) {
  return `
    const fs = require('fs');
    const quietude = require(${JSON.stringify(path.join(ROOT, 'build', build, 'quietude.node'))});
    const probe = require(${JSON.stringify(path.join(ROOT, 'build', build, 'probe.node'))});
    const DB = process.env.HOME + '/Library/DoNotDisturb/DB/';
    const files = ['Assertions.json', 'ModeConfigurations.json', 'Assertions.json', 'Assertions.json', 'ModeConfigurationsSecure.json'];
    const jsRead = () => { let n = 0; for (const f of files) n += Object.keys(JSON.parse(fs.readFileSync(DB + f, 'utf8'))).length; return n; };
    const rate = (fn) => {
      for (let i = 0; i < 200; i++) fn();
      let calls = 0;
      const start = process.hrtime.bigint();
      let elapsed = 0n;
      while (elapsed < 200000000n) {
        for (let i = 0; i < 100; i++) fn();
        calls += 100;
        elapsed = process.hrtime.bigint() - start;
      }
      return calls / (Number(elapsed) / 1e9);
    };
    if (quietude.GetQuietude() !== true) throw new Error('the benchmark home must answer true');
    // Rounds of each side in turn, the order reversed every other round.
    const sides = { quietude: () => quietude.GetQuietude(), bare: () => probe.ReturnBoolean(true), js: jsRead };
    const names = Object.keys(sides);
    const out = { quietude: [], bare: [], js: [] };
    for (let r = 0; r < 9; r++) for (const n of (r % 2 ? [...names].reverse() : names)) out[n].push(rate(sides[n]));
    // The addons print on standard output too: the figures go on a line of their own.
    process.stdout.write('\\nFIGURES ' + JSON.stringify(out) + '\\n');
  `;
}

async function run() {
  const home = h.makeHome({
    db: {
      'Assertions.json': h.assertions(),
      'ModeConfigurations.json': h.configurations({ NONE: [h.window(0, 0, 24)] }),
      'ModeConfigurationsSecure.json': h.secure({ NONE: ['com.example.other'] }),
    },
  });
  try {
    for (const build of ['linux-v3', 'linux-v2']) {
      const env = { PATH: process.env.PATH, HOME: home, MACOS_STANDIN_VERSION: '12.6.0', MACOS_STANDIN_BUNDLE_ID: 'com.example.desktop', TZ: 'UTC' };
      const out = execFileSync(process.execPath, ['-e', child(build)], { env }).toString();
      const r = JSON.parse(
        out
          .split('\n')
          .find((l) => l.startsWith('FIGURES '))
          .slice(8),
      );
      const k = (xs) => xs.map((x) => x / 1000);
      console.log(`${build}, 9 rounds interleaved, median (spread):`);
      console.log(`  GetQuietude (Monterey, 3 files, 5 reads) ${samplesText(k(r.quietude), 'k calls/s')}`);
      console.log(
        `  bare framed export (baseline) ${samplesText(k(r.bare), 'k calls/s')}: GetQuietude costs ${ratioText(ratios(r.bare, r.quietude))} a bare call`,
      );
      console.log(
        `  JS read + JSON.parse of the same 5 files (baseline) ${samplesText(k(r.js), 'k calls/s')}: GetQuietude runs at ${ratioText(ratios(r.quietude, r.js))} that rate`,
      );
    }
  } finally {
    h.removeHome(home);
  }
}

module.exports = { run };
