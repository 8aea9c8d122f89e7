'use strict';
// What a benchmark under Wine starts for itself, the way the test suites
// do, and stops again on every path (failure and Ctrl-C included): its own
// Xvfb display, and its own Wine prefix made with that display, whose
// server is stopped with `wineserver -k` for that prefix. Nothing is taken
// from the machine (no display that happens to be free, no prefix of a test
// run), and nothing is left running when the benchmark ends.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { runScenario, ROOT } = require('../test/harness');
const { startXvfb } = require('../test/xvfb');
const wine = require('../test/hosts/wine');

const BUILD = path.join(ROOT, 'build', 'windows-x64');

// Sessions still open, stopped by a signal that ends the run early.
const open = new Set();
const onSignal = (signal, code) => () => {
  for (const stop of [...open]) stop();
  process.exit(128 + code);
};
let trapped = false;
function trapSignals() {
  if (trapped) return;
  trapped = true;
  process.once('SIGINT', onSignal('SIGINT', 2));
  process.once('SIGTERM', onSignal('SIGTERM', 15));
}

// Runs body(session) with session.run(scenario, options): runScenario with
// ostrel.node in node.exe under this session's prefix and display.
async function withWineSession(name, body) {
  if (!fs.existsSync(wine.NODE_EXE)) throw new Error(`${wine.NODE_EXE} is missing: run scripts/setup.sh`);
  if (process.env.WINE_LANE_PREFIX) throw new Error('WINE_LANE_PREFIX is set: a benchmark makes its own prefix');
  trapSignals();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `bench-${name}-`));
  const prefix = path.join(dir, 'prefix');
  let display;
  let stopped = false;
  const stop = () => {
    if (stopped) return;
    stopped = true;
    open.delete(stop);
    // The server first: its processes are clients of the display.
    spawnSync(wine.WINESERVER, ['-k'], { stdio: 'ignore', env: { PATH: process.env.PATH, WINEPREFIX: prefix }, timeout: 30000 });
    if (display) display.stop();
    if (process.env.WINE_LANE_PREFIX === prefix) delete process.env.WINE_LANE_PREFIX;
    wine.stop(); // forgets the prefix it was handed
    fs.rmSync(dir, { recursive: true, force: true });
  };
  open.add(stop);
  // Should this process be killed outright, the lane's reaper still stops
  // the server and removes the directory once it is gone.
  spawn(process.execPath, [path.join(ROOT, 'test', 'hosts', 'wine-reaper.js'), String(process.pid), dir, wine.WINESERVER], {
    detached: true,
    stdio: 'ignore',
    env: { PATH: process.env.PATH },
  }).unref();
  try {
    display = await startXvfb();
    wine.makePrefix(prefix, { DISPLAY: display.display });
    // The lane's host runs its children in the prefix this names.
    process.env.WINE_LANE_PREFIX = prefix;
    const run = (scenario, { env = {}, timeout = 300000 } = {}) =>
      runScenario({ addon: path.join(BUILD, 'ostrel.node'), scenario, host: 'wine', timeout, env: { DISPLAY: display.display, ...env } });
    return await body({ run, display: display.display, toHostPath: wine.toHostPath });
  } finally {
    stop();
  }
}

module.exports = { withWineSession, BUILD };
