'use strict';
// Shared by the window, focus, jump-list and process suites: one node.exe
// child under Wine runs a whole table of cases, with winhelper.node (the
// independent witness, see test/helpers/windows) as `helper` and Xvfb as the
// display. Each case's addon output is cut out of the child's output by the
// offsets the helper reports, so every case is compared byte for byte on its
// own. The addon writes Windows text mode: its lines end in CR LF.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { BUILD, OSTREL, crlf, wine } = require('../ostrel/common');
const { runScenario, tempFile } = require('../harness');
const { startXvfb } = require('../xvfb');

const HELPER = path.join(BUILD, 'winhelper.node');
const PEER = path.join(BUILD, 'winpeer.exe');
const DOUBLE = path.join(BUILD, 'jumplist_double.dll');

const lane = { skip: [OSTREL, HELPER, PEER, DOUBLE].every((f) => fs.existsSync(f)) ? false : 'Windows lane not built' };

let display;
async function xvfb() {
  if (!display) display = await startXvfb();
  return display.display;
}

// The session's desktop is made by its first process, and one made without
// a display can show no window for the rest of the session (Wine then
// answers every CreateWindow with no window). So each suite file of this
// lane gets a prefix of its own, made with its Xvfb display: its foreground
// is also its own, untouched by the suites running beside it. A reaper stops
// its server and removes it when this process ends.
let ownPrefix;
async function uiPrefix() {
  if (ownPrefix || process.env.WINE_LANE_PREFIX) return;
  const host = wine();
  const disp = await xvfb();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wine-ui-'));
  const pfx = path.join(dir, 'prefix');
  spawn(process.execPath, [path.join(__dirname, '..', 'hosts', 'wine-reaper.js'), String(process.pid), dir, host.WINESERVER], {
    detached: true,
    stdio: 'ignore',
    env: { ...process.env, WINEPREFIX: pfx },
  }).unref();
  host.makePrefix(pfx, { DISPLAY: disp });
  process.env.WINE_LANE_PREFIX = pfx;
  ownPrefix = { dir, pfx };
}

// Scenario-side helper (stringified into the child): runs fn, returns
// { value, out: [from, to], handles: growth of the handle count }.
const MEASURE = `(helper, fn) => {
  const before = helper.handleCount();
  const from = helper.outputOffset();
  let value;
  try { value = fn(); } catch (e) { value = { thrown: String(e && e.message) }; }
  const to = helper.outputOffset();
  return { value, out: [from, to], handles: helper.handleCount() - before };
}`;

// Runs `scenario(addon, record, require, helper, paths, measure)` in one node.exe
// under Wine. Inside, `paths` has the Windows paths of the peer program, the
// COM double and the double's log. Returns the harness result plus `log`
// (the double's log lines) and `cut(range)` (the output of one case).
async function runCases(scenario, { env = {}, display: withDisplay = true, timeout = 120000 } = {}) {
  await uiPrefix();
  const host = wine();
  const log = tempFile('jumplist-double-log');
  const paths = { peer: host.toHostPath(PEER), double: host.toHostPath(DOUBLE) };
  const wrapped = `(addon, record, require) => {
    const helper = require(process.env.HELPER);
    const paths = JSON.parse(process.env.PATHS);
    const measure = (${MEASURE}).bind(null, helper);
    return (${scenario.toString()})(addon, record, require, helper, paths, measure);
  }`;
  const r = runScenario({
    addon: OSTREL,
    scenario: wrapped,
    host: 'wine',
    timeout,
    env: {
      HELPER: host.toHostPath(HELPER),
      PATHS: JSON.stringify(paths),
      JUMPLIST_DOUBLE_LOG: host.toHostPath(log),
      DISPLAY: withDisplay ? await xvfb() : undefined,
      ...env,
    },
  });
  r.log = fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : [];
  fs.rmSync(log, { force: true });
  r.cut = ([from, to]) => r.stdoutBytes.subarray(from, to).toString('utf8');
  r.cases = Object.fromEntries(r.results.filter((x) => x && x.name).map((x) => [x.name, x]));
  return r;
}

// Stops this file's server and display (the reaper would, at exit).
function stop() {
  if (ownPrefix) {
    require('child_process').spawnSync(wine().WINESERVER, ['-k'], { stdio: 'ignore', env: { ...process.env, WINEPREFIX: ownPrefix.pfx } });
    fs.rmSync(ownPrefix.dir, { recursive: true, force: true });
    if (process.env.WINE_LANE_PREFIX === ownPrefix.pfx) delete process.env.WINE_LANE_PREFIX;
    wine().stop(); // forgets the prefix it was handed
    ownPrefix = undefined;
  }
  if (display) display.stop();
  display = undefined;
}

module.exports = { HELPER, PEER, DOUBLE, lane, runCases, MEASURE, crlf, stop };
