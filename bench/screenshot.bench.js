'use strict';
// Capture of the whole 1280x800 screen to a PNG file: screenshot's Capture
// against node-screenshots (capture, PNG encode, file write) on the same
// private Xvfb in the same run. Two screens: a plain colour and the tests'
// busy two-colour pattern.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { ROOT } = require('../test/harness');
const { startXvfb } = require('../test/xvfb');
const { drawPattern } = require('../test/screenshot/pattern');

const WIDTH = 1280;
const HEIGHT = 800;
const ROUNDS = 60;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

function time(fn) {
  const start = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function run() {
  const xvfb = await startXvfb({ width: WIDTH, height: HEIGHT });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'screenshot-bench-'));
  const saved = process.env.DISPLAY;
  try {
    process.env.DISPLAY = xvfb.display;
    const { Monitor } = require('node-screenshots');
    const builds = ['linux-v3', 'linux-v2'].map((name) => ({
      name, addon: require(path.join(ROOT, 'build', name, 'screenshot.node')),
    }));
    const ours = path.join(dir, 'ours.png');
    const theirs = path.join(dir, 'theirs.png');
    const screens = [
      ['plain', () => execFileSync('xsetroot', ['-solid', '#3060a0'], { env: { PATH: process.env.PATH, DISPLAY: xvfb.display } })],
      ['pattern', () => drawPattern(xvfb.display, WIDTH, HEIGHT)],
    ];
    for (const [screenName, draw] of screens) {
      draw();
      const monitor = Monitor.all()[0];
      const baseline = () => fs.writeFileSync(theirs, monitor.captureImageSync().toPngSync());
      const samples = { baseline: [] };
      for (const b of builds) samples[b.name] = [];
      // Warm up first.
      baseline();
      for (const b of builds) b.addon.Capture(0, 0, 0, 0, ours);
      // Each round runs the three in a rotated order: whichever runs right
      // after another capture pays for the memory that one just gave back.
      const runners = [['baseline', baseline], ...builds.map((b) => [b.name, () => b.addon.Capture(0, 0, 0, 0, ours)])];
      for (let i = 0; i < ROUNDS; i++) {
        for (let k = 0; k < runners.length; k++) {
          const [name, fn] = runners[(i + k) % runners.length];
          samples[name].push(time(fn));
        }
      }
      const base = median(samples.baseline);
      const best = Math.min(...samples.baseline);
      console.log(`${screenName} screen ${WIDTH}x${HEIGHT}, ${ROUNDS} rounds, median (fastest):`);
      console.log(`  node-screenshots   ${base.toFixed(1)} ms (${best.toFixed(1)})  ${fs.statSync(theirs).size} bytes`);
      for (const b of builds) {
        const m = median(samples[b.name]);
        const fastest = Math.min(...samples[b.name]);
        console.log(`  Capture ${b.name.padEnd(9)}  ${m.toFixed(1)} ms (${fastest.toFixed(1)})  ${fs.statSync(ours).size} bytes  ` +
          `time ratio ${(m / base).toFixed(2)} (${(fastest / best).toFixed(2)}); below 1 is faster`);
      }
    }
  } finally {
    if (saved === undefined) delete process.env.DISPLAY;
    else process.env.DISPLAY = saved;
    xvfb.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { run };
