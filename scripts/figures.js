#!/usr/bin/env node
'use strict';
// npm run figures: every figure the docs quote, from one run, into
// docs/figures.md with the command, the date, the commit and the machine.
// The other pages link to it rather than copy a number.
//   node scripts/figures.js [--no-bench] [--no-tests]
// It gathers the built binaries into a scratch folder (stripped, as a
// release ships them), reads their sizes and the tarballs' sizes from a
// scratch pack, runs the test command on what is built (bash scripts/test.sh
// --no-build) for its counts and times per Node line, and runs every
// benchmark (npm run bench) once, keeping each one's output as it printed
// it. Build first (bash scripts/test.sh builds everything).
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const ROOT = path.join(__dirname, '..');
const OUT = path.join(ROOT, 'docs', 'figures.md');
const run = (file, args, options = {}) => execFileSync(file, args, { cwd: ROOT, encoding: 'utf8', maxBuffer: 256 << 20, ...options });
const bytes = (n) => `${n.toLocaleString('en-US')} B`;

// [{ file, built, stripped }] of every binary this machine built for a package.
function binaries(scratch) {
  const to = path.join(scratch, 'prebuilds');
  const symbols = path.join(scratch, 'symbols');
  run(process.execPath, ['scripts/gather-prebuilds.js', '--to', to, '--symbols', symbols]);
  const found = [];
  for (const pkg of fs.readdirSync(to).sort()) {
    const dir = path.join(to, pkg, 'prebuilds');
    if (!fs.existsSync(dir)) continue;
    for (const target of fs.readdirSync(dir).sort()) {
      for (const name of fs.readdirSync(path.join(dir, target))) {
        const built = path.join(symbols, pkg, target, name);
        found.push({
          file: `${pkg}/prebuilds/${target}/${name}`,
          built: fs.existsSync(built) ? fs.statSync(built).size : null,
          stripped: fs.statSync(path.join(dir, target, name)).size,
        });
      }
    }
  }
  return { found, to };
}

function tarballs(prebuilds, scratch) {
  const out = path.join(scratch, 'dist');
  run(process.execPath, ['scripts/pack.js', '--prebuilds', prebuilds, '--out', out]);
  return fs
    .readdirSync(out)
    .filter((f) => f.endsWith('.tgz'))
    .sort()
    .map((f) => ({ file: f, size: fs.statSync(path.join(out, f)).size }));
}

// Each runner's heading ("test: node 22.24.0 (...): every suite, 48 suite
// file(s)") with its summary (tests, pass, fail, skipped, duration_ms).
function testRuns() {
  const started = Date.now();
  let out;
  try {
    out = run('bash', ['scripts/test.sh', '--no-build'], { stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    throw new Error(`figures: the test command failed; figures are taken from a passing run\n${String(error.stdout).slice(-4000)}`);
  }
  const wall = Math.round((Date.now() - started) / 1000);
  const runs = [];
  for (const line of out.split('\n')) {
    const head = line.match(/^test: node (\S+) \([^)]*\): (.*)$/);
    if (head) runs.push({ node: head[1], what: head[2] });
    const count = line.match(/^(?:#|ℹ) (tests|pass|fail|skipped|duration_ms) ([\d.]+)$/);
    if (count && runs.length) runs[runs.length - 1][count[1]] = Number(count[2]);
  }
  return { runs, wall };
}

// The figures are the project's Node's (22, which the README's commands
// run on): started on another node, run again on that one.
function onProjectNode(argv) {
  const own = path.join(ROOT, '.cache', 'node-tools', 'bin', 'node');
  if (!fs.existsSync(own) || fs.realpathSync(own) === fs.realpathSync(process.execPath)) return false;
  execFileSync(own, [__filename, ...argv], { cwd: ROOT, stdio: 'inherit' });
  return true;
}

// The benchmark output in three: the require benchmark, the capture
// scaling with the encoder (the end of the screenshot benchmark's output,
// from its "Capture scaling" line), and the rest, each without its
// trailing blank lines. A part that is missing says so, rather than leave
// a section empty.
function benchSections(output) {
  const parts = output.split(/^(?=# \S+\.bench\.js$)/m);
  const take = (name) => {
    const at = parts.findIndex((p) => p.startsWith(`# ${name}\n`));
    return at < 0 ? '' : parts.splice(at, 1)[0];
  };
  const requires = take('require.bench.js')
    .replace(/^# .*\n/, '')
    .trim();
  const shot = take('screenshot.bench.js');
  const from = shot.indexOf('\nCapture scaling');
  const scaling = from < 0 ? '' : shot.slice(from + 1).trim();
  const kept = from < 0 ? shot : shot.slice(0, from + 1);
  const rest = [...parts, kept]
    .map((p) => p.trim())
    .filter(Boolean)
    .sort()
    .join('\n\n');
  return { rest, require: requires || '(the require benchmark printed nothing)', scaling: scaling || '(the screenshot benchmark printed no scaling)' };
}

function main(argv) {
  if (onProjectNode(argv)) return;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'figures-'));
  try {
    const when = new Date().toISOString().slice(0, 10);
    const commit = run('git', ['rev-parse', '--short', 'HEAD']).trim();
    const machine = `${os.cpus().length} cores, ${Math.round(os.totalmem() / 2 ** 30)} GiB, ${os.type()} ${os.arch()}, node ${process.version}`;
    const { found, to } = binaries(scratch);
    const packed = tarballs(to, scratch);
    const tests = argv.includes('--no-tests') ? null : testRuns();
    const bench = argv.includes('--no-bench') ? null : run(process.execPath, ['bench/run.js']);
    const page = [
      '# Figures',
      '',
      'Every size, count, time and ratio the README and the other pages quote lives here, from one run',
      `of \`npm run figures\` (\`node scripts/figures.js\`) on ${when}, at commit ${commit}, on ${machine}.`,
      'The machine is shared and busy: read the benchmarks as the ratios against their baselines in the',
      'same run, which each prints beside its own spread. Run it again after a change; other pages link',
      'here rather than copy a figure.',
      '',
      '## Binaries',
      '',
      'Each package binary this machine builds, as built (with symbols) and as a release ships it',
      '(stripped by `scripts/gather-prebuilds.js`), and the packed tarballs (`scripts/pack.js`, with',
      'the binaries this machine built).',
      '',
      '| Binary | As built | Shipped (stripped) |',
      '|---|---|---|',
      ...found.map((b) => `| \`${b.file}\` | ${b.built === null ? '-' : bytes(b.built)} | ${bytes(b.stripped)} |`),
      '',
      '| Tarball | Size |',
      '|---|---|',
      ...packed.map((t) => `| \`${t.file}\` | ${bytes(t.size)} |`),
      '',
    ];
    if (tests) {
      page.push(
        '## The test command',
        '',
        `\`bash scripts/test.sh --no-build\` on what was built: ${tests.wall} s of wall time in all. Skipped cases are`,
        'those whose expectation holds on real Windows or a real Mac only.',
        '',
        '| Node | Suites | Tests | Passed | Failed | Skipped | Time |',
        '|---|---|---|---|---|---|---|',
        ...tests.runs.map((r) => `| ${r.node} | ${r.what} | ${r.tests} | ${r.pass} | ${r.fail} | ${r.skipped} | ${Math.round(r.duration_ms / 1000)} s |`),
        '',
      );
    }
    if (bench) {
      const { rest, require: requires, scaling } = benchSections(bench);
      page.push(
        '## Benchmarks',
        '',
        'The output of `npm run bench` (`node bench/run.js`), each benchmark under its file name; the',
        'require benchmark and the capture scaling have sections of their own below.',
        '',
        '```',
        rest,
        '```',
        '',
        '## Require',
        '',
        "`require('@desktop-addons/<name>')` of each package in a fresh host, against a minimal loader",
        '(the same package, whose index.js only reads its package.json and loads the binary), then',
        "the loader's check against zlib.crc32 and SHA-256 (`bench/require.bench.js`):",
        '',
        '```',
        requires,
        '```',
        '',
        '## Capture scaling',
        '',
        '`Capture` at each size from 640x480 to 7680x4320, flat (one colour) and noisy, against',
        'node-screenshots, with the minor page faults of each capture after warm-up; then the encoder',
        'alone against libpng storing the same rows (`bench/screenshot.bench.js`):',
        '',
        '```',
        scaling,
        '```',
        '',
      );
    }
    fs.writeFileSync(OUT, `${page.join('\n')}`);
    process.stdout.write(`figures: wrote ${path.relative(ROOT, OUT)}\n`);
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main(process.argv.slice(2));
