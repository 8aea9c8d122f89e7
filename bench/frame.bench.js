'use strict';
// Cost of one exported call through the frame (DEBUG unset), as a ratio
// against a bare Node-API function doing the same work (read a number
// argument, return it), both in the test-only probe addon, in the same
// process. Measured in both of V8's tiers: the optimising tier settled, and
// the interpreter alone (--no-opt --no-sparkplug --no-maglev). Time is noisy
// on a shared machine; where valgrind is installed the instruction count
// under callgrind (repeatable to the instruction) stands beside it.
// Also pomerine's SetPriority against node's own os.getPriority/setPriority
// doing the same three system calls.
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { interleave, ratios, ratioText, samplesText } = require('./stats');

const ROOT = path.resolve(__dirname, '..');
const build = (version, name) => path.join(ROOT, 'build', `linux-v${version}`, `${name}.node`);

const TIERS = [
  // Compilation on the main thread: the optimised code is in place after
  // the warm-up whatever the machine's (or valgrind's) thread timing.
  ['optimising tier', ['--no-concurrent-recompilation', '--no-concurrent-osr']],
  ['interpreter tier', ['--no-opt', '--no-sparkplug', '--no-maglev']],
];
const WARMUP = 300000;
const CALLS = 300000;
const ROUNDS = 15;

// A timing loop of its own per subject, so every call site stays monomorphic.
function loop(fn) {
  const body = 'const start = process.hrtime.bigint(); for (let i = 0; i < calls; i++) fn(i); return Number(process.hrtime.bigint() - start) / calls;';
  const timed = new Function('fn', 'calls', body);
  return (calls) => timed(fn, calls);
}

// A call of one export through a function of its own: a closure shared by
// both library versions would see two targets and stop being monomorphic.
const caller = (addon, name) => new Function('addon', `return (i) => addon.${name}(i);`)(addon);

// Nanoseconds per call of each side, round by round, sides interleaved.
function timeSides(sides, calls, rounds = ROUNDS) {
  const loops = Object.fromEntries(Object.entries(sides).map(([name, fn]) => [name, loop(fn)]));
  for (const l of Object.values(loops)) l(calls);
  return interleave(Object.keys(sides), rounds, (name) => loops[name](calls));
}

function timeLine(label, samples, subject, baseline) {
  return `${label}: ${subject} ${samplesText(samples[subject], 'ns')} vs ${baseline} (baseline) ${samplesText(samples[baseline], 'ns')} per call, ratio ${ratioText(ratios(samples[subject], samples[baseline]))}`;
}

// In a child started with a tier's flags: the frame against the bare call.
function timeTier() {
  delete process.env.DEBUG;
  for (const version of [3, 2]) {
    const probe = require(build(version, 'probe'));
    const samples = timeSides({ FrameEcho: caller(probe, 'FrameEcho'), BareEcho: caller(probe, 'BareEcho') }, 200000);
    console.log(`  ${timeLine(`library version ${version}, time`, samples, 'FrameEcho', 'BareEcho')}`);
  }
}

// Instructions per call under callgrind: the measured loop alone (counting
// starts and stops in the probe, after the warm-up), less an empty window.
function instructionsPerCall(flags, fn) {
  const count = (n) => {
    const script = `const a = require(${JSON.stringify(build(3, 'probe'))}); const f = a.${fn};
      function run(n) { for (let i = 0; i < n; i++) f(i); }
      run(${WARMUP}); a.CallgrindToggle(); run(${n}); a.CallgrindToggle();`;
    const r = spawnSync('valgrind', ['--tool=callgrind', '--collect-atstart=no', '--callgrind-out-file=/dev/null', process.execPath, ...flags, '-e', script], {
      encoding: 'utf8',
      env: { PATH: process.env.PATH },
    });
    const m = /Collected : ([\d,]+)/.exec(r.stderr);
    if (!m) throw new Error(`callgrind counted nothing: ${r.stderr.slice(-400)}`);
    return Number(m[1].replace(/,/g, ''));
  };
  return (count(CALLS) - count(0)) / CALLS;
}

function rssPerCall(fn, calls) {
  for (let i = 0; i < calls / 10; i++) fn(i); // warm: compiled code and heap in place
  const before = process.memoryUsage().rss;
  for (let i = 0; i < calls; i++) fn(i);
  return (process.memoryUsage().rss - before) / calls;
}

async function run() {
  const valgrind = spawnSync('valgrind', ['--version']).status === 0;
  for (const [tier, flags] of TIERS) {
    console.log(`frame call, ${tier} (node ${flags.join(' ')}):`);
    const child = spawnSync(process.execPath, [...flags, __filename, 'time'], { encoding: 'utf8', env: { PATH: process.env.PATH } });
    if (child.status !== 0) throw new Error(`the ${tier} timing child failed: ${child.stderr}`);
    // (The probe announces its load-time slot: not a figure.)
    process.stdout.write(
      child.stdout
        .split('\n')
        .filter((l) => !l.startsWith('[PROBE]'))
        .join('\n'),
    );
    if (valgrind) {
      const frame = instructionsPerCall(flags, 'FrameEcho');
      const bare = instructionsPerCall(flags, 'BareEcho');
      console.log(
        `  library version 3, instructions (callgrind, ${CALLS} calls after ${WARMUP}): FrameEcho ${frame.toFixed(0)} vs BareEcho (baseline) ${bare.toFixed(0)} per call, ratio ${(frame / bare).toFixed(3)}x (spread: one count, repeatable)`,
      );
    }
  }
  const probe = require(build(3, 'probe'));
  console.log(
    `resident growth over 1e6 calls: FrameEcho ${rssPerCall((i) => probe.FrameEcho(i), 1e6).toFixed(3)} B/call, BareEcho (baseline) ${rssPerCall((i) => probe.BareEcho(i), 1e6).toFixed(3)} B/call`,
  );
  const pomerine = require(build(3, 'pomerine'));
  const sleeper = spawn('sleep', ['60'], { stdio: 'ignore' });
  try {
    const samples = timeSides(
      {
        SetPriority: () => pomerine.SetPriority(sleeper.pid),
        'os.getPriority/setPriority': () => {
          os.getPriority(sleeper.pid);
          try {
            os.setPriority(sleeper.pid, -20);
          } catch (_) {
            /* unprivileged: the same refused call */
          }
          os.getPriority(sleeper.pid);
        },
      },
      20000,
    );
    console.log(timeLine('pomerine, time', samples, 'SetPriority', 'os.getPriority/setPriority'));
  } finally {
    sleeper.kill('SIGKILL');
  }
}

if (require.main === module && process.argv[2] === 'time') timeTier();

module.exports = { run };
