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

const { median, interleave, ratios, ratioText, samplesText } = require('./stats');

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

// In the child: the scaling run on the screen of $DISPLAY. Capture (the
// linux-v3 build) and node-screenshots interleaved, one capture each per
// round; the minor page faults of each of our captures, read from
// /proc/self/stat around it. Prints one line of JSON for the parent.
function measureScaling(dir) {
  const { Monitor } = require('node-screenshots');
  const monitor = Monitor.all()[0];
  const addon = require(path.join(ROOT, 'build', BUILDS[0], 'screenshot.node'));
  const ours = path.join(dir, 'scaling-ours.png');
  const theirs = path.join(dir, 'scaling-theirs.png');
  const minor = () => Number(fs.readFileSync('/proc/self/stat', 'utf8').split(') ')[1].split(' ')[7]);
  const faults = [];
  const sides = {
    Capture: () => {
      const before = minor();
      addon.Capture(0, 0, 0, 0, ours);
      faults.push(minor() - before);
    },
    baseline: () => fs.writeFileSync(theirs, monitor.captureImageSync().toPngSync()),
  };
  for (const fn of Object.values(sides)) fn(); // warm up
  for (const fn of Object.values(sides)) fn();
  faults.length = 0;
  const samples = interleave(Object.keys(sides), Number(process.env.SCALING_ROUNDS), (side) => time(sides[side]));
  process.stdout.write(`${JSON.stringify({ ...samples, faults, bytes: fs.statSync(ours).size })}\n`);
}

// The scaling table: each size, flat (one colour) and noisy, on a private
// Xvfb of its own, measured in a child of its own (node-screenshots keeps
// its first connection). Per row: our time per capture and per pixel, the
// ratio to node-screenshots within each round, and the minor page faults
// per capture after warm-up; then the time per pixel of each size against
// 1920x1080 of the same screen (ratio of the rounds' medians, with the
// spread of round-by-round ratios).
const SCALING = ['640x480', '1280x800', '1920x1080', '3840x2160', '7680x4320'];
const scalingRounds = (pixels) => (pixels > 8e6 ? 8 : pixels > 2e6 ? 16 : 30);

async function benchScaling(dir) {
  const rows = [];
  for (const kind of ['flat', 'noisy']) {
    for (const size of SCALING) {
      const [width, height] = size.split('x').map(Number);
      const xvfb = await startXvfb({ width, height, framebuffer: kind === 'noisy' });
      try {
        if (kind === 'noisy') xvfb.paint(SCREENS.noisy.draw(width, height));
        const env = { ...process.env, DISPLAY: xvfb.display, SCALING_ROUNDS: String(scalingRounds(width * height)) };
        const out = await new Promise((resolve, reject) => {
          const child = fork(__filename, ['scaling', dir], { env, stdio: ['ignore', 'pipe', 'inherit', 'ipc'] });
          const forget = stopWithServers(() => child.kill('SIGKILL'));
          let text = '';
          child.stdout.on('data', (d) => (text += d));
          child.on('error', reject);
          child.on('exit', (code, signal) => {
            forget();
            if (code === 0) resolve(JSON.parse(text));
            else reject(new Error(`the ${kind} ${size} scaling run ended with ${code ?? signal}`));
          });
        });
        rows.push({ kind, size, pixels: width * height, ...out });
      } finally {
        xvfb.stop();
      }
    }
  }
  console.log('Capture scaling (linux-v3 against node-screenshots, interleaved rounds), median (spread):');
  for (const row of rows) {
    const perPixel = row.Capture.map((ms) => (ms * 1e6) / row.pixels);
    console.log(
      `  ${row.kind.padEnd(5)} ${row.size.padEnd(9)} ${samplesText(row.Capture, 'ms')}, ${samplesText(perPixel, 'ns/pixel', 2)}; ` +
        `node-screenshots ${samplesText(row.baseline, 'ms')}; ours / theirs ${ratioText(ratios(row.Capture, row.baseline))}; ` +
        `${samplesText(row.faults, 'faults', 0)} a capture; ${row.bytes} bytes`,
    );
  }
  for (const kind of ['flat', 'noisy']) {
    const base = rows.find((r) => r.kind === kind && r.size === '1920x1080');
    const perPixel = (r) => r.Capture.map((ms) => ms / r.pixels);
    for (const row of rows.filter((r) => r.kind === kind && r !== base)) {
      const mine = perPixel(row);
      const theirs = perPixel(base);
      const n = Math.min(mine.length, theirs.length);
      const r = ratios(mine.slice(0, n), theirs.slice(0, n));
      console.log(`  ${kind} time per pixel, ${row.size} / 1920x1080: ${(median(mine) / median(theirs)).toFixed(2)}x (round by round ${ratioText(r)})`);
    }
  }
}

// The encoder alone against libpng storing the same rows (bench/png-encode.cc,
// built here with the encoder's sources and Debian's libpng), at 1920x1080:
// the noisy screen of the captures above, a gradient under finer noise,
// random pixels and one colour; the ratio is the program's own, round by
// round.
function benchEncode(dir) {
  const { execFileSync } = require('child_process');
  const exe = path.join(dir, 'png-encode');
  const src = path.join(ROOT, 'platform', 'apple', 'graphics');
  execFileSync('g++', [
    '-O2',
    '-std=c++17',
    '-I',
    path.join(src, 'include'),
    '-I',
    path.join(src, 'src'),
    path.join(__dirname, 'png-encode.cc'),
    path.join(src, 'src', 'png_encode.cc'),
    path.join(src, 'src', 'scratch.cc'),
    '-lpng',
    '-lz',
    '-o',
    exe,
  ]);
  console.log('PNG encode of 1920x1080 in memory, our encoder against libpng storing the same rows (Up filter, level 0), 20 rounds:');
  const noisy = path.join(dir, 'noisy.bgrx');
  fs.writeFileSync(noisy, SCREENS.noisy.draw(1920, 1080));
  for (const [name, env] of [
    ['the noisy screen', { PIXELS_FILE: noisy }],
    ['a gradient under 6 bits of noise', {}],
    ['random pixels', { RANDOM_PIXELS: '1' }],
    ['one colour', { FLAT_PIXELS: '1' }],
  ]) {
    const out = JSON.parse(execFileSync(exe, ['1920', '1080', '20'], { env: { ...process.env, ...env } }).toString());
    console.log(
      `  ${name}: ours ${samplesText(out.ours, 'ms')} ${out.oursBytes} bytes, libpng ${samplesText(out.libpng, 'ms')} ${out.libpngBytes} bytes; ` +
        `ours / libpng ${ratioText(out.ratio)}`,
    );
  }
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
  const screens = only.filter((name) => SCREENS[name]);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'screenshot-bench-'));
  const removeDir = () => fs.rmSync(dir, { recursive: true, force: true });
  const forget = stopWithServers(removeDir);
  try {
    for (const name of screens) await benchScreen(name, dir);
    if (!process.env.SCREENSHOT_BENCH_SCREENS || only.includes('noisy')) await benchScreen('noisy', dir, true);
    if (!process.env.SCREENSHOT_BENCH_SCREENS || only.includes('scaling')) await benchScaling(dir);
    if (!process.env.SCREENSHOT_BENCH_SCREENS || only.includes('encode')) benchEncode(dir);
  } finally {
    forget();
    removeDir();
  }
}

if (require.main === module) {
  if (process.argv[2] === 'scaling') {
    measureScaling(process.argv[3]);
  } else if (process.argv[4] === 'delay') {
    measureDelay(process.argv[2], process.argv[3]).catch((error) => {
      console.error(error);
      process.exit(1);
    });
  } else {
    measure(process.argv[2], process.argv[3]);
  }
}

module.exports = { run };
