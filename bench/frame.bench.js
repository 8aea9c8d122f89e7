'use strict';
// Cost of one exported call through the frame (DEBUG unset), as a ratio
// against a bare Node-API function doing the same work (read a number
// argument, return it), both in the test-only probe addon, in this process.
// Also pomerine's SetPriority against node's own os.getPriority/setPriority
// doing the same three system calls, and, where valgrind is installed, the
// same frame ratio in instructions (repeatable on a noisy machine).
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');

const ROOT = path.resolve(__dirname, '..');
const build = (version, name) => path.join(ROOT, 'build', `linux-v${version}`, `${name}.node`);

// A timing loop of its own per subject, so every call site stays monomorphic.
function loop(fn) {
  const body = 'const start = process.hrtime.bigint(); for (let i = 0; i < calls; i++) fn(i); return Number(process.hrtime.bigint() - start) / calls;';
  const timed = new Function('fn', 'calls', body);
  return (calls) => timed(fn, calls);
}

const median = (xs) => xs.slice().sort((x, y) => x - y)[xs.length >> 1];

// Alternating rounds, median ratio: robust against a noisy shared machine.
function compare(name, subjectFn, baselineFn, calls, rounds = 15) {
  const subject = loop(subjectFn);
  const baseline = loop(baselineFn);
  subject(calls);
  baseline(calls);
  const s = [];
  const b = [];
  const ratios = [];
  for (let r = 0; r < rounds; r++) {
    // Which runs first alternates, so neither side always meets a warm cache.
    let subjectNs;
    let baselineNs;
    if (r % 2) {
      subjectNs = subject(calls);
      baselineNs = baseline(calls);
    } else {
      baselineNs = baseline(calls);
      subjectNs = subject(calls);
    }
    s.push(subjectNs);
    b.push(baselineNs);
    ratios.push(subjectNs / baselineNs);
  }
  console.log(`${name}: ${median(s).toFixed(1)} ns vs ${median(b).toFixed(1)} ns per call, ratio ${median(ratios).toFixed(2)}x`);
}

function rssPerCall(fn, calls) {
  const before = process.memoryUsage().rss;
  for (let i = 0; i < calls; i++) fn(i);
  return (process.memoryUsage().rss - before) / calls;
}

// Instructions per call under callgrind: (n calls - 0 calls) / n.
function instructionsPerCall(addonPath, fn, calls) {
  const count = (n) => {
    const script = `const a = require(${JSON.stringify(addonPath)}); const f = a.${fn}; for (let i = 0; i < ${n}; i++) f(i);`;
    const r = spawnSync('valgrind', ['--tool=callgrind', '--callgrind-out-file=/dev/null', process.execPath, '-e', script], { encoding: 'utf8', env: { PATH: process.env.PATH } });
    const m = /refs:\s+([\d,]+)/.exec(r.stderr);
    return m ? Number(m[1].replace(/,/g, '')) : NaN;
  };
  return (count(calls) - count(0)) / calls;
}

async function run() {
  delete process.env.DEBUG;
  for (const version of [3, 2]) {
    const probe = require(build(version, 'probe'));
    compare(`frame call, library version ${version}`, (i) => probe.FrameEcho(i), (i) => probe.BareEcho(i), 200000);
    console.log(`  resident growth over 1e6 calls: frame ${rssPerCall((i) => probe.FrameEcho(i), 1e6).toFixed(3)} B/call, bare ${rssPerCall((i) => probe.BareEcho(i), 1e6).toFixed(3)} B/call`);
  }
  if (spawnSync('valgrind', ['--version']).status === 0) {
    const frame = instructionsPerCall(build(3, 'probe'), 'FrameEcho', 300000);
    const bare = instructionsPerCall(build(3, 'probe'), 'BareEcho', 300000);
    console.log(`frame call in instructions (callgrind, version 3): ${frame.toFixed(0)} vs ${bare.toFixed(0)} per call, ratio ${(frame / bare).toFixed(2)}x`);
  }
  const pomerine = require(build(3, 'pomerine'));
  const child = spawn('sleep', ['60'], { stdio: 'ignore' });
  try {
    compare('pomerine SetPriority(child) vs os.getPriority/setPriority', () => pomerine.SetPriority(child.pid), () => {
      os.getPriority(child.pid);
      try { os.setPriority(child.pid, -20); } catch (_) { /* unprivileged: the same refused call */ }
      os.getPriority(child.pid);
    }, 20000);
  } finally {
    child.kill('SIGKILL');
  }
}

module.exports = { run };
