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
const fs = require('fs');
const os = require('os');
const path = require('path');
const { fork } = require('child_process');
const { ROOT } = require('../test/harness');
const { startXvfb, stopWithServers } = require('../test/xvfb');
const { SCREENS } = require('../test/screenshot/screens');

const ROUNDS = Number(process.env.SCREENSHOT_BENCH_ROUNDS) || 40;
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
  const samples = interleave(runners.map(([n]) => n), ROUNDS, (n) => time(byName[n]));
  const size = (n) => fs.statSync(files[n]).size;
  console.log(`${name} screen ${width}x${height}, ${ROUNDS} rounds interleaved, median ms (spread):`);
  console.log(`  node-screenshots (baseline)  ${samplesText(samples.baseline, 'ms')}  ${size('baseline')} bytes`);
  for (const build of BUILDS) {
    console.log(`  Capture ${build.padEnd(9)}           ${samplesText(samples[build], 'ms')}  ${size(build)} bytes  ` +
      `time ratio ${ratioText(ratios(samples[build], samples.baseline))}, size ratio ${(size(build) / size('baseline')).toFixed(2)}`);
  }
}

// In the parent: a private Xvfb of the screen's size showing it, and the
// child that measures it; both are stopped on every way out.
async function benchScreen(name, dir) {
  const { width, height, draw } = SCREENS[name];
  const xvfb = await startXvfb({ width, height, framebuffer: true });
  try {
    xvfb.paint(draw(width, height));
    const child = fork(__filename, [name, dir], { env: { ...process.env, DISPLAY: xvfb.display } });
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
  } finally {
    forget();
    removeDir();
  }
}

if (require.main === module) measure(process.argv[2], process.argv[3]);

module.exports = { run };
