'use strict';
// The GitHub Actions workflows: each file validates against the workflow
// schema (the validator pinned in package.json, offline), the jobs run on the
// runners the platforms need, with maintained actions on their current
// majors and the Node lines the packages support, keep what a failed run
// needs to say why, and every step runs the project's own scripts (no second
// copy of the build or test logic), naming presets, scripts and build
// directories that exist.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const YAML = require('yaml');
const { ROOT } = require('../harness');

const WORKFLOWS = path.join(ROOT, '.github', 'workflows');
const files = fs.existsSync(WORKFLOWS)
  ? fs
      .readdirSync(WORKFLOWS)
      .filter((f) => /\.ya?ml$/.test(f))
      .sort()
  : [];
const VALIDATOR = path.join(ROOT, 'node_modules', '.bin', 'action-validator');
const PRESETS = JSON.parse(fs.readFileSync(path.join(ROOT, 'CMakePresets.json'), 'utf8')).configurePresets;

// Every job of every workflow: { name, ...the job's own keys }, each step
// with `with` and `env` as maps (empty when absent).
const jobs = files.flatMap((file) => {
  const { jobs: all = {} } = YAML.parse(fs.readFileSync(path.join(WORKFLOWS, file), 'utf8'));
  return Object.entries(all).map(([name, job]) => ({
    ...job,
    name,
    steps: (job.steps || []).map((s) => ({ ...s, with: s.with || {}, env: s.env || {} })),
  }));
});
const onRunner = (runner) => jobs.filter((j) => j['runs-on'] === runner);
const commands = (job) => job.steps.filter((s) => s.run !== undefined).map((s) => s.run);
const uses = (job, action) => job.steps.filter((s) => s.uses && s.uses.startsWith(`${action}@`));
const linuxJob = () => jobs.find((j) => commands(j).includes('bash .ci/run'));
const releaseJob = () => jobs.find((j) => commands(j).some((c) => c.startsWith('node scripts/pack.js')));

test('the workflows exist', () => {
  assert.ok(files.length > 0, `no workflow under ${WORKFLOWS}`);
});

test('every workflow validates against the workflow schema', { concurrency: true }, async (t) => {
  await Promise.all(
    files.map((file) =>
      t.test(file, () => {
        // The validator's bin is a node script: run it with this node, so that
        // it works wherever the suite does.
        try {
          execFileSync(process.execPath, [fs.realpathSync(VALIDATOR), path.join(WORKFLOWS, file)], { stdio: 'pipe' });
        } catch (error) {
          assert.fail(`${file}: ${error.stderr || error.stdout || error.message}`);
        }
      }),
    ),
  );
});

// runner, the commands its job must run, the prebuild artifact it uploads.
const PLATFORMS = [
  ['macos-15', ['bash scripts/build.sh --preset macos-arm64', 'bash scripts/test.sh --no-build'], 'darwin-arm64'],
  ['macos-15-intel', ['bash scripts/build.sh --preset macos-x64', 'bash scripts/test.sh --no-build'], 'darwin-x64'],
  [
    'windows-2022',
    [
      'bash scripts/build.sh --preset windows-mingw',
      'bash scripts/build.sh --preset windows-msvc',
      'bash scripts/build.sh --preset windows-msvc-debug',
      'bash scripts/test.sh --no-build',
    ],
    'win32-x64',
  ],
];
const realPlatformJobs = () => PLATFORMS.map(([runner]) => onRunner(runner)[0]);

test('each platform job: its runner, its preset, its suites, its prebuilds', async (t) => {
  for (const [runner, wanted, platform] of PLATFORMS) {
    await t.test(runner, () => {
      const [job, ...more] = onRunner(runner);
      assert.ok(job, `a job runs on ${runner}`);
      assert.strictEqual(more.length, 0, `one job on ${runner}`);
      for (const command of [...wanted, 'node scripts/gather-prebuilds.js']) {
        assert.ok(commands(job).includes(command), `${job.name} runs ${command}`);
      }
      const upload = uses(job, 'actions/upload-artifact').find((s) => s.with.name === `prebuilds-${platform}`);
      assert.ok(upload, `${job.name} uploads its prebuilds`);
      assert.strictEqual(upload.with.path, `packages/*/prebuilds/${platform}/`);
      // One upload of a name per run: the job's matrix runs it on one line only.
      assert.match(String(upload.if), /matrix\.node == \d+/, 'the prebuilds come from one matrix entry');
      assert.ok(
        uses(job, 'actions/upload-artifact').some((s) => s.with.name === `symbols-${platform}`),
        `${job.name} keeps its symbols`,
      );
    });
  }
});

test('the Windows job tests the mingw-w64 build and both MSVC builds', () => {
  const [job] = onRunner('windows-2022');
  const tested = job.steps.filter((s) => /^bash scripts\/test\.sh/.test(s.run || '')).map((s) => s.env.WINDOWS_BUILD || 'build/windows-x64');
  const dirOf = (name) => PRESETS.find((p) => p.name === name).binaryDir.replace('${sourceDir}/', '');
  assert.deepStrictEqual(tested, ['windows-mingw', 'windows-msvc', 'windows-msvc-debug'].map(dirOf));
  // mingw-w64 from MSYS2 builds in MSYS2's shell; MSVC in the developer
  // prompt's environment, set up before its builds by our own script.
  assert.strictEqual(job.steps.find((s) => s.run === 'bash scripts/build.sh --preset windows-mingw').shell, 'msys2 {0}');
  assert.strictEqual(uses(job, 'msys2/setup-msys2').length, 1);
  const order = commands(job);
  assert.ok(order.indexOf('bash scripts/msvc-env.sh') !== -1, 'the MSVC environment is set up');
  assert.ok(order.indexOf('bash scripts/msvc-env.sh') < order.indexOf('bash scripts/build.sh --preset windows-msvc'));
});

test('the Linux job is .ci/run on Debian 12 and gathers the Linux prebuild', () => {
  const job = linuxJob();
  assert.ok(job, 'a job runs bash .ci/run');
  assert.strictEqual(job.container.image, 'debian:12');
  // Root raises priorities in pomerine's suite: Docker drops that capability.
  assert.match(job.container.options || '', /--cap-add=SYS_NICE/);
  const upload = uses(job, 'actions/upload-artifact').find((s) => s.with.name === 'prebuilds-linux-x64');
  assert.strictEqual(upload && upload.with.path, 'packages/*/prebuilds/linux-x64-glibc/');
});

test('the release gathers every prebuild artifact after every platform job, packs refusing gaps, and keeps the symbols', () => {
  const release = releaseJob();
  assert.ok(release, 'a job runs scripts/pack.js');
  assert.ok(commands(release).includes('node scripts/pack.js --require-all'));
  for (const job of [...realPlatformJobs(), linuxJob()]) {
    assert.ok(release.needs.includes(job.name), `release needs ${job.name}`);
  }
  const downloads = uses(release, 'actions/download-artifact').map((s) => s.with);
  assert.deepStrictEqual(
    downloads.find((w) => w.pattern === 'prebuilds-*'),
    { pattern: 'prebuilds-*', path: 'packages', 'merge-multiple': true },
  );
  const symbols = downloads.find((w) => w.pattern === 'symbols-*');
  assert.ok(symbols, "the platform jobs' symbols are downloaded");
  const upload = uses(release, 'actions/upload-artifact').find((s) => s.with.name === 'symbols');
  assert.ok(upload, 'the release keeps the symbols as an artifact of their own');
  assert.strictEqual(upload.with.path.replace(/\/$/, ''), symbols.path.replace(/\/$/, ''));
});

// The lowest major of each action that runs on the runners' current
// JavaScript runtime (node24); anything else used must be listed here too,
// so that an unmaintained action cannot slip in.
const ACTIONS = {
  'actions/checkout': 5,
  'actions/setup-node': 5,
  'actions/upload-artifact': 6,
  'actions/download-artifact': 7,
  'msys2/setup-msys2': 2,
};

test('every action is a maintained one, on a current major', () => {
  for (const job of jobs) {
    for (const step of job.steps.filter((s) => s.uses)) {
      const [, action, major] = /^([\w.-]+\/[\w.-]+)@v(\d+)$/.exec(step.uses) || [];
      assert.ok(action in ACTIONS, `${job.name}: ${step.uses} is not a known maintained action at a major tag`);
      assert.ok(Number(major) >= ACTIONS[action], `${job.name}: ${step.uses} is older than v${ACTIONS[action]}`);
    }
  }
});

// The Node lines the packages support: the real platforms test each; nothing
// runs on an older one.
const NODE_LINES = [22, 24, 26];

test('the real platforms test every supported Node line, and no job sets up an older one', async (t) => {
  for (const job of realPlatformJobs()) {
    await t.test(job.name, () => {
      assert.deepStrictEqual(job.strategy.matrix.node, NODE_LINES);
      assert.ok(job.strategy['fail-fast'] === false, 'one line failing does not cancel the others');
      for (const step of uses(job, 'actions/setup-node')) assert.strictEqual(step.with['node-version'], '${{ matrix.node }}');
    });
  }
  for (const job of jobs) {
    for (const step of uses(job, 'actions/setup-node')) {
      const version = step.with['node-version'];
      if (typeof version === 'number') assert.ok(version >= NODE_LINES[0], `${job.name}: node ${version} is past its end of life`);
    }
  }
});

// What a failed run leaves behind: each suite step writes a report beside
// the TAP output in the log, and a step that runs on failure uploads those
// reports and the builds' logs, under a name of its own per matrix entry.
test("every macOS and Windows job keeps its suites' reports and logs when it fails", async (t) => {
  for (const job of realPlatformJobs()) {
    await t.test(job.name, () => {
      const keep = uses(job, 'actions/upload-artifact').filter((s) => /\b(failure|always)\(\)/.test(String(s.if || '')));
      assert.strictEqual(keep.length, 1, 'one upload that runs on failure');
      const [step] = keep;
      assert.match(step.with.name, /\$\{\{ matrix\.node \}\}/, 'a name per matrix entry');
      const globs = step.with.path
        .split('\n')
        .map((l) => l.trim())
        .filter(Boolean);
      assert.ok(
        globs.some((g) => g.startsWith('build/')),
        "the builds' logs",
      );
      const suites = job.steps.filter((s) => /^bash scripts\/test\.sh/.test(s.run || ''));
      const reports = suites.map((s) => /--test-reporter-destination=(suites-[\w-]+\.xml)(?:\s|$)/.exec(s.env.NODE_OPTIONS || ''));
      assert.ok(reports.every(Boolean), 'every suite step writes a report');
      assert.strictEqual(new Set(reports.map((m) => m[1])).size, reports.length, 'a report file per suite step');
      assert.ok(globs.includes('suites-*.xml'), 'the reports are kept');
      assert.ok(job.steps.indexOf(step) > Math.max(...suites.map((s) => job.steps.indexOf(s))), 'kept after the last suite');
      // A later build's suites still run (and report) after an earlier one failed.
      for (const s of suites.slice(1)) assert.match(String(s.if), /failure\(\)/, `${s.name} runs after a failure`);
    });
  }
});

// A preset's build directory, relative to the source, through what it inherits.
function binaryDir(name) {
  const template = (n) => {
    const preset = PRESETS.find((p) => p.name === n);
    return (
      preset.binaryDir ||
      []
        .concat(preset.inherits || [])
        .map(template)
        .find(Boolean)
    );
  };
  const dir = template(name);
  return dir && dir.replace('${sourceDir}/', '').replace('${presetName}', name);
}

// A first run that fails says why in its log: each real-platform job prints
// what its suites depend on (scripts/runner-facts.sh) right after the
// checkout, before setup, build or suites; a Mac job also prints the
// screen-recording permission once the capture suite's preflight is built.
test('each real-platform job prints what its suites depend on before anything can fail', async (t) => {
  const facts = /^bash scripts\/runner-facts\.sh( (build\/[\w-]+))?$/;
  for (const [runner, , platform] of PLATFORMS) {
    await t.test(runner, () => {
      const [job] = onRunner(runner);
      const steps = job.steps;
      const at = (re) => steps.findIndex((s) => re.test(s.run || ''));
      const first = steps.findIndex((s) => facts.test(s.run || '') && !facts.exec(s.run)[1]);
      assert.ok(first !== -1, `${job.name} runs bash scripts/runner-facts.sh`);
      assert.strictEqual(first, steps.indexOf(uses(job, 'actions/checkout')[0]) + 1, 'right after the checkout');
      for (const later of [/^bash scripts\/setup\.sh$/, /^bash scripts\/build\.sh/, /^bash scripts\/test\.sh/]) {
        assert.ok(first < at(later), `before ${later}`);
      }
      if (!platform.startsWith('darwin')) return;
      // The permission: with the build directory of the job's own preset,
      // after its build and before its suites, bounded in time.
      const preset = platform === 'darwin-arm64' ? 'macos-arm64' : 'macos-x64';
      const dir = binaryDir(preset);
      const permission = steps.findIndex((s) => s.run === `bash scripts/runner-facts.sh ${dir}`);
      assert.ok(permission !== -1, `${job.name} asks for the screen-recording permission with ${dir}`);
      assert.ok(at(new RegExp(`^bash scripts/build\\.sh --preset ${preset}$`)) < permission, 'after the build');
      assert.ok(permission < at(/^bash scripts\/test\.sh/), 'before the suites');
      assert.ok(steps[permission]['timeout-minutes'] > 0, 'bounded in time');
    });
  }
  const script = fs.readFileSync(path.join(ROOT, 'scripts', 'runner-facts.sh'), 'utf8');
  // What each platform's part prints (the tools that tell it).
  for (const [what, tool] of [
    ['integrity level', /whoami \/groups/],
    ['UAC', /EnableLUA/],
    ['Visual Studio', /vswhere/],
    ['macOS', /sw_vers -productVersion/],
    ['screen capture', /pattern_window/],
  ]) {
    assert.ok(script.includes(`say '${what}'`), `it prints ${what}`);
    assert.match(script, tool, `${what} from ${tool}`);
  }
});

// Every command is one of the project's entry points (or the package
// manager's install, or git's own setting before a checkout).
const ENTRY =
  /^(bash (scripts\/[\w.-]+\.sh|\.ci\/run)( [\w./-]+)*|node scripts\/[\w.-]+\.js( --[\w-]+)*|npm ci( --[\w-]+)*|npm run [\w-]+|git config --global [\w.]+ \w+)$/;

test("every step runs one of the project's own scripts, one command per step", () => {
  for (const job of jobs) {
    for (const command of commands(job)) assert.match(command, ENTRY, `${job.name}: ${command}`);
  }
});

test('what the steps name exists: scripts, presets, npm scripts', async (t) => {
  const presets = new Set(PRESETS.map((p) => p.name));
  const npmScripts = JSON.parse(fs.readFileSync(path.join(ROOT, 'package.json'), 'utf8')).scripts || {};
  const named = jobs.flatMap(commands);
  const found = (re) => [
    ...new Set(
      named
        .map((c) => re.exec(c))
        .filter(Boolean)
        .map((m) => m[1]),
    ),
  ];
  for (const script of found(/^(?:bash|node) ((?:scripts\/|\.ci\/)[\w./-]+)/)) {
    await t.test(script, () => assert.ok(fs.existsSync(path.join(ROOT, script)), `${script} exists`));
  }
  for (const preset of found(/--preset ([\w-]+)/)) {
    await t.test(`preset ${preset}`, () => assert.ok(presets.has(preset), `CMakePresets.json has ${preset}`));
  }
  for (const name of found(/^npm run ([\w-]+)/)) {
    await t.test(`npm run ${name}`, () => assert.ok(name in npmScripts, `package.json has the script ${name}`));
  }
});
