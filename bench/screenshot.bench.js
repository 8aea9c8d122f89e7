'use strict';
// Capture of a whole screen to a PNG file: screenshot's Capture against
// node-screenshots (capture, PNG encode, file write) on the same screen in
// the same run. Each screen has its own private Xvfb of its own size, whose
// pixels are set through its framebuffer file (test/screenshot/screens.js):
// noisy and smooth 1920x1080 screens and a desktop-like 1280x800 one.
// node-screenshots keeps its first X connection for the life of a process,
// so each screen is measured in a child process of its own.
//
// The sides run interleaved, one capture each per round, the order reversed
// every other round (baseline, v3, v2, then v2, v3, baseline): whichever
// runs right after another capture pays for the memory that one just gave
// back, and no side always takes that place. Prints per screen each side's
// median time with the spread of the rounds and its file size, and the
// ratios ours / theirs taken within each round (below 1 is faster or
// smaller), median and spread.
//
// Then what each form holds the host's event loop for: 50 captures of the
// noisy 1920x1080 screen one after the other, with Capture (each in a
// macrotask of its own, as an interface calling it once a frame would) and
// with the package's capture() (each awaited), in interleaved rounds, in a
// child that requires @desktop-addons/screenshot with its binary from
// build/linux-v3 (DESKTOP_ADDON_BUILDS). perf_hooks.monitorEventLoopDelay
// (1 ms resolution: an idle loop reads about 1.1 ms) runs during each side's
// captures only; printed are its p99 and max per side and the time per
// capture, with the ratio capture / Capture taken within each round.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { fork } = require('child_process');
const { ROOT } = require('../test/harness');
const { startXvfb, stopWithServers } = require('../test/xvfb');
const { SCREENS } = require('../test/screenshot/screens');

const ROUNDS = Number(process.env.SCREENSHOT_BENCH_ROUNDS) || 40;
const DELAY_ROUNDS = Number(process.env.SCREENSHOT_BENCH_DELAY_ROUNDS) || 8;
const DELAY_CAPTURES = 50;
const BUILDS = ['linux-v3', 'linux-v2'];

const { interleave, ratios, ratioText, samplesText } = require('./stats');

function time(fn) {
  const start = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// In the child: measures the screen of $DISPLAY and prints the figures.
function measure(name, dir) {
  const { width, height } = SCREENS[name];
  const { Monitor } = require('node-screenshots');
  const monitor = Monitor.all()[0];
  const files = { baseline: path.join(dir, `${name}-theirs.png`) };
  const runners = [['baseline', () => fs.writeFileSync(files.baseline, monitor.captureImageSync().toPngSync())]];
  for (const build of BUILDS) {
    const addon = require(path.join(ROOT, 'build', build, 'screenshot.node'));
    files[build] = path.join(dir, `${name}-${build}.png`);
    runners.push([build, () => addon.Capture(0, 0, 0, 0, files[build])]);
  }
  const byName = Object.fromEntries(runners);
  for (const [, fn] of runners) fn(); // warm up
  const samples = interleave(
    runners.map(([n]) => n),
    ROUNDS,
    (n) => time(byName[n]),
  );
  const size = (n) => fs.statSync(files[n]).size;
  console.log(`${name} screen ${width}x${height}, ${ROUNDS} rounds interleaved, median ms (spread):`);
  console.log(`  node-screenshots (baseline)  ${samplesText(samples.baseline, 'ms')}  ${size('baseline')} bytes`);
  for (const build of BUILDS) {
    console.log(
      `  Capture ${build.padEnd(9)}           ${samplesText(samples[build], 'ms')}  ${size(build)} bytes  ` +
        `time ratio ${ratioText(ratios(samples[build], samples.baseline))}, size ratio ${(size(build) / size('baseline')).toFixed(2)}`,
    );
  }
}

// In the child: the event-loop delay and the time per capture of Capture
// and of capture() on the screen of $DISPLAY.
async function measureDelay(name, dir) {
  const { monitorEventLoopDelay } = require('perf_hooks');
  const { Capture, capture } = require(path.join(ROOT, 'packages', 'screenshot'));
  const file = path.join(dir, `${name}-delay.png`);
  const turn = () => new Promise((resolve) => setImmediate(resolve));
  const sides = {
    Capture: async () => {
      for (let i = 0; i < DELAY_CAPTURES; i++) {
        await turn();
        Capture(0, 0, 0, 0, file);
      }
    },
    capture: async () => {
      for (let i = 0; i < DELAY_CAPTURES; i++) await capture(0, 0, 0, 0, file);
    },
  };
  // A monitor of its own for each side's run: one that was disabled counts
  // the time until it is enabled again as one delay.
  const delays = Object.fromEntries(Object.keys(sides).map((side) => [side, { p99: [], max: [] }]));
  const times = Object.fromEntries(Object.keys(sides).map((side) => [side, []]));
  await capture(0, 0, 0, 0, file); // the worker started and warm
  Capture(0, 0, 0, 0, file);
  for (let round = 0; round < DELAY_ROUNDS; round++) {
    const order = round % 2 ? ['capture', 'Capture'] : ['Capture', 'capture'];
    for (const side of order) {
      const monitor = monitorEventLoopDelay({ resolution: 1 });
      monitor.enable();
      const start = process.hrtime.bigint();
      await sides[side]();
      times[side].push(Number(process.hrtime.bigint() - start) / 1e6 / DELAY_CAPTURES);
      monitor.disable();
      delays[side].p99.push(monitor.percentile(99) / 1e6);
      delays[side].max.push(monitor.max / 1e6);
    }
  }
  console.log(
    `${name} screen, ${DELAY_ROUNDS} interleaved rounds of ${DELAY_CAPTURES} captures each, event-loop delay while they run ` +
      '(median of the rounds, spread):',
  );
  for (const side of Object.keys(sides)) {
    console.log(
      `  ${side.padEnd(8)} delay p99 ${samplesText(delays[side].p99, 'ms')}, max ${samplesText(delays[side].max, 'ms')}; ` +
        `${samplesText(times[side], 'ms')} per capture`,
    );
  }
  console.log(`  time per capture, capture / Capture: ${ratioText(ratios(times.capture, times.Capture))}`);
}

// In the parent: a private Xvfb of the screen's size showing it, and the
// child that measures it; both are stopped on every way out.
async function benchScreen(name, dir, delay = false) {
  const { width, height, draw } = SCREENS[name];
  const xvfb = await startXvfb({ width, height, framebuffer: true });
  try {
    xvfb.paint(draw(width, height));
    const env = { ...process.env, DISPLAY: xvfb.display, DESKTOP_ADDON_BUILDS: path.join(ROOT, 'build', BUILDS[0]) };
    const child = fork(__filename, [name, dir, ...(delay ? ['delay'] : [])], { env });
    const forget = stopWithServers(() => child.kill('SIGKILL'));
    try {
      const [code, signal] = await new Promise((resolve, reject) => {
        child.on('error', reject);
        child.on('exit', (c, s) => resolve([c, s]));
      });
      if (code !== 0) throw new Error(`the ${name} screen's measurement ended with ${code ?? signal}`);
    } finally {
      forget();
      child.kill('SIGKILL');
    }
  } finally {
    xvfb.stop();
  }
}

async function run() {
  const only = process.env.SCREENSHOT_BENCH_SCREENS ? process.env.SCREENSHOT_BENCH_SCREENS.split(',') : Object.keys(SCREENS);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'screenshot-bench-'));
  const removeDir = () => fs.rmSync(dir, { recursive: true, force: true });
  const forget = stopWithServers(removeDir);
  try {
    for (const name of only) await benchScreen(name, dir);
    if (!process.env.SCREENSHOT_BENCH_SCREENS || only.includes('noisy')) await benchScreen('noisy', dir, true);
  } finally {
    forget();
    removeDir();
  }
}

if (require.main === module) {
  if (process.argv[4] === 'delay') {
    measureDelay(process.argv[2], process.argv[3]).catch((error) => {
      console.error(error);
      process.exit(1);
    });
  } else {
    measure(process.argv[2], process.argv[3]);
  }
}

module.exports = { run };
