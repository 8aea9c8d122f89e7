'use strict';
// What a benchmark under Wine starts for itself, the way the test suites
// do, and stops again on every path (failure and Ctrl-C included): its own
// Xvfb display, and its own Wine prefix made with that display, whose
// server is stopped with `wineserver -k` for that prefix. Nothing is taken
// from the machine (no display that happens to be free, no prefix of a test
// run), and nothing is left running when the benchmark ends.
const fs = require('fs');
const { runScenario } = require('../test/harness');
const { startXvfb, stopWithServers } = require('../test/xvfb');
const { OSTREL } = require('../test/ostrel/common');
const wine = require('../test/hosts/wine');

// Runs body(session) with session.run(scenario, options): runScenario with
// ostrel.node in node.exe under this session's prefix and display.
async function withWineSession(name, body) {
  if (!fs.existsSync(wine.NODE_EXE)) throw new Error(`${wine.NODE_EXE} is missing: run scripts/setup.sh`);
  if (process.env.WINE_LANE_PREFIX) throw new Error('WINE_LANE_PREFIX is set: a benchmark makes its own prefix');
  const display = await startXvfb();
  let prefix;
  // The prefix's server first: its processes are clients of the display.
  const stop = () => {
    if (prefix) prefix.close();
    prefix = undefined;
    display.stop();
  };
  // Registered after the display, so a signal stops the server before it.
  const forget = stopWithServers(stop);
  try {
    prefix = wine.privatePrefix(`bench-${name}`, display.display);
    const run = (scenario, { env = {}, timeout = 300000 } = {}) =>
      runScenario({ addon: OSTREL, scenario, host: 'wine', timeout, env: { DISPLAY: display.display, ...env } });
    return await body({ run, toHostPath: wine.toHostPath });
  } finally {
    forget();
    stop();
  }
}

module.exports = { withWineSession };
