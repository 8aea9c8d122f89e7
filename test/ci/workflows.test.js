'use strict';
// The GitHub Actions workflows: each file validates against the workflow
// schema (the validator pinned in package.json, offline), the jobs run on the
// runners the platforms need, and every step runs the project's own scripts
// (no second copy of the build or test logic), naming presets, scripts and
// build directories that exist.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { ROOT } = require('../harness');

const WORKFLOWS = path.join(ROOT, '.github', 'workflows');
const files = fs.existsSync(WORKFLOWS) ? fs.readdirSync(WORKFLOWS).filter((f) => /\.ya?ml$/.test(f)).sort() : [];
const VALIDATOR = path.join(ROOT, 'node_modules', '.bin', 'action-validator');
const PRESETS = JSON.parse(fs.readFileSync(path.join(ROOT, 'CMakePresets.json'), 'utf8')).configurePresets;

// The jobs of a workflow, read from the one layout our files use (two-space
// indents, one-line values; the schema check above holds the rest):
// { name, runsOn, container, containerOptions, needs, runs: [{ run, shell, env }],
// uses: [{ uses, with }] }.
function jobsOf(text) {
  const lines = text.split('\n');
  const start = lines.indexOf('jobs:');
  assert.notStrictEqual(start, -1, 'a top-level jobs: key');
  const jobs = [];
  let job;
  let step;
  let map; // the env: or with: map being read
  for (const line of lines.slice(start + 1)) {
    if (/^\S/.test(line)) break;
    let m;
    if ((m = /^ {2}([\w-]+):$/.exec(line))) {
      job = { name: m[1], runs: [], uses: [], env: {} };
      jobs.push(job);
      step = map = undefined;
    } else if ((m = /^ {4}(runs-on|container|needs): (.+)$/.exec(line))) {
      job[{ 'runs-on': 'runsOn', container: 'container', needs: 'needs' }[m[1]]] = m[2].trim();
    } else if (!step && (m = /^ {6}(image|options): (.+)$/.exec(line))) {
      job[m[1] === 'image' ? 'container' : 'containerOptions'] = m[2].trim();
    } else if ((m = /^ {6}- (?:name: .*|(uses|run): (.*))$/.exec(line))) {
      step = { env: {}, with: {} };
      if (m[1] === 'uses') job.uses.push(Object.assign(step, { uses: m[2] }));
      if (m[1] === 'run') job.runs.push(Object.assign(step, { run: m[2] }));
      map = undefined;
    } else if (step && (m = /^ {8}(uses|run|shell): (.*)$/.exec(line))) {
      step[m[1]] = m[2];
      if (m[1] === 'uses') job.uses.push(step);
      if (m[1] === 'run') job.runs.push(step);
      assert.notStrictEqual(m[2], '|', `${job.name}: one command per step, on one line`);
    } else if (step && (m = /^ {8}(env|with):$/.exec(line))) {
      map = step[m[1]];
    } else if (map && (m = /^ {10}([\w-]+): (.*)$/.exec(line))) {
      map[m[1]] = m[2];
    }
  }
  return jobs;
}

const all = files.map((file) => ({ file, jobs: jobsOf(fs.readFileSync(path.join(WORKFLOWS, file), 'utf8')) }));
const jobs = all.flatMap((w) => w.jobs);
const onRunner = (runner) => jobs.filter((j) => j.runsOn === runner);
const commands = (job) => job.runs.map((s) => s.run);

test('the workflows exist', () => {
  assert.ok(files.length > 0, `no workflow under ${WORKFLOWS}`);
});

test('every workflow validates against the workflow schema', { concurrency: true }, async (t) => {
  await Promise.all(files.map((file) => t.test(file, () => {
    // The validator's bin is a node script: run it with this node, so that
    // it works wherever the suite does.
    try {
      execFileSync(process.execPath, [fs.realpathSync(VALIDATOR), path.join(WORKFLOWS, file)], { stdio: 'pipe' });
    } catch (error) {
      assert.fail(`${file}: ${error.stderr || error.stdout || error.message}`);
    }
  })));
});

// runner, the commands its job must run, the prebuild artifact it uploads.
const PLATFORMS = [
  ['macos-15', ['bash scripts/build.sh --preset macos-arm64', 'bash scripts/test.sh --no-build'], 'darwin-arm64'],
  ['macos-15-intel', ['bash scripts/build.sh --preset macos-x64', 'bash scripts/test.sh --no-build'], 'darwin-x64'],
  ['windows-2022', [
    'bash scripts/build.sh --preset windows-mingw',
    'bash scripts/build.sh --preset windows-msvc',
    'bash scripts/build.sh --preset windows-msvc-debug',
    'bash scripts/test.sh --no-build',
  ], 'win32-x64'],
];

test('each platform job: its runner, its preset, its suites, its prebuilds', async (t) => {
  for (const [runner, wanted, platform] of PLATFORMS) {
    await t.test(runner, () => {
      const [job, ...more] = onRunner(runner);
      assert.ok(job, `a job runs on ${runner}`);
      assert.strictEqual(more.length, 0, `one job on ${runner}`);
      for (const command of [...wanted, 'node scripts/gather-prebuilds.js']) {
        assert.ok(commands(job).includes(command), `${job.name} runs ${command}`);
      }
      const upload = job.uses.find((s) => s.uses.startsWith('actions/upload-artifact@'));
      assert.ok(upload, `${job.name} uploads its prebuilds`);
      assert.strictEqual(upload.with.name, `prebuilds-${platform}`);
      assert.strictEqual(upload.with.path, `packages/*/prebuilds/${platform}/`);
    });
  }
});

test('the Windows job tests the mingw-w64 build and both MSVC builds', () => {
  const [job] = onRunner('windows-2022');
  const tested = job.runs.filter((s) => s.run.startsWith('bash scripts/test.sh')).map((s) => s.env.WINDOWS_BUILD || 'build/windows-x64');
  const dirOf = (name) => PRESETS.find((p) => p.name === name).binaryDir.replace('${sourceDir}/', '');
  assert.deepStrictEqual(tested, ['windows-mingw', 'windows-msvc', 'windows-msvc-debug'].map(dirOf));
  // mingw-w64 from MSYS2 builds in MSYS2's shell; MSVC from a developer prompt.
  assert.strictEqual(job.runs.find((s) => s.run.endsWith('--preset windows-mingw')).shell, 'msys2 {0}');
  assert.ok(job.uses.some((s) => s.uses.startsWith('msys2/setup-msys2@')));
  assert.ok(job.uses.some((s) => s.uses.startsWith('ilammy/msvc-dev-cmd@')));
});

test('the Linux job is .ci/run on Debian 12', () => {
  const linux = jobs.filter((j) => commands(j).includes('bash .ci/run'));
  assert.strictEqual(linux.length, 1);
  assert.strictEqual(linux[0].container, 'debian:12');
  // Root raises priorities in pomerine's suite: Docker drops that capability.
  assert.match(linux[0].containerOptions || '', /--cap-add=SYS_NICE/);
});

test('the release gathers the three prebuild artifacts after every platform job and packs', () => {
  const release = jobs.find((j) => commands(j).includes('npm run pack'));
  assert.ok(release, 'a job runs npm run pack');
  const needs = release.needs.replace(/[[\]\s]/g, '').split(',');
  for (const job of [...PLATFORMS.map(([runner]) => onRunner(runner)[0]), jobs.find((j) => commands(j).includes('bash .ci/run'))]) {
    assert.ok(needs.includes(job.name), `release needs ${job.name}`);
  }
  const download = release.uses.find((s) => s.uses.startsWith('actions/download-artifact@'));
  assert.deepStrictEqual(download.with, { pattern: 'prebuilds-*', path: 'packages', 'merge-multiple': 'true' });
});

// Every command is one of the project's entry points (or the package
// manager's install, or git's own setting before a checkout).
const ENTRY = /^(bash (scripts\/[\w.-]+\.sh|\.ci\/run)( [\w./-]+)*|node scripts\/[\w.-]+\.js|npm ci( --[\w-]+)*|npm run [\w-]+|git config --global [\w.]+ \w+)$/;

test('every step runs one of the project\'s own scripts', () => {
  for (const job of jobs) {
    for (const command of commands(job)) assert.match(command, ENTRY, `${job.name}: ${command}`);
  }
});

test('what the steps name exists: scripts, presets, npm scripts', async (t) => {
  const presets = new Set(PRESETS.map((p) => p.name));
  const npmScripts = JSON.parse(fs.readFileSync(path.join(ROOT, 'package.json'), 'utf8')).scripts || {};
  const named = jobs.flatMap(commands);
  const found = (re) => [...new Set(named.map((c) => re.exec(c)).filter(Boolean).map((m) => m[1]))];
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
