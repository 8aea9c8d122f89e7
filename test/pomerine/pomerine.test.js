'use strict';
// SetPriority on processes the test starts, never on the test runner. The
// effect is checked through os.getPriority in this process, not through the
// addon's own answer.
const test = require('node:test');
const assert = require('node:assert');
const os = require('os');
const { spawn } = require('child_process');
const { builds, runLinux, lines } = require('../harness');
const { holds } = require('../lanes');
const { typeCode, debugLine, startupBlock } = require('../output');
// What can change this suite's result: the library version (type codes) and
// the sanitizer (it reads numbers); gcc and clang builds of its C++ print alike.
const BUILDS = builds({ differs: ['version', 'sanitizer'] });

const isRoot = process.getuid() === 0;

// A sleeping process at the given nice value (negative values need root).
function sleeper(nice = 0) {
  const child = spawn('nice', ['-n', String(nice), 'sleep', '60'], { stdio: 'ignore' });
  return { pid: child.pid, stop: () => child.kill('SIGKILL') };
}

// Waits until `nice` has applied its value (it execs sleep right after).
async function settled(pid, nice) {
  for (let i = 0; i < 200 && os.getPriority(pid) !== nice; i++) await new Promise((r) => setTimeout(r, 5));
  assert.strictEqual(os.getPriority(pid), nice);
}

const call = (build, pidExpression, env = {}, options = {}) =>
  runLinux(build, 'pomerine', `(addon, record) => record(addon.SetPriority(${pidExpression}))`, { ...env }, options);

for (const build of BUILDS) {
  test(`SetPriority on a child process (${build.name})`, async (t) => {
    const cases = [
      // [start nice, argument built from the pid, expected result, end nice]
      [0, (pid) => `${pid}`, isRoot ? '0 -> -20' : 'setpriority ERROR: Permission denied', isRoot ? -20 : 0],
      [5, (pid) => `${pid}`, isRoot ? '5 -> -20' : 'setpriority ERROR: Permission denied', isRoot ? -20 : 5],
      ...(isRoot
        ? [
            [-1, (pid) => `${pid}`, '-1 -> -20', -20],
            [-20, (pid) => `${pid}`, '-20', -20],
          ]
        : []),
    ];
    for (const [nice, arg, expected, after] of cases) {
      await t.test(`nice ${nice}, SetPriority(${arg('pid')})`, async () => {
        const p = sleeper(nice);
        try {
          await settled(p.pid, nice);
          const r = call(build, arg(p.pid));
          assert.deepStrictEqual(r.results, [expected]);
          assert.strictEqual(r.stdout, '');
          assert.strictEqual(os.getPriority(p.pid), after);
        } finally {
          p.stop();
        }
      });
    }
  });

  // A number that only aliases a process once truncated to 64 bits or cut
  // to pid_t names none: no process is touched, neither the child it
  // aliases nor the host's calling thread (what 0 would name).
  test(`SetPriority with a number that is not exactly a process id (${build.name})`, async (t) => {
    const missing = 'getpriority ERROR: No such process';
    const cases = [
      // argument built from the child's pid
      (pid) => `${pid} + 0.9`,
      (pid) => `${pid} + 0.75`,
      (pid) => `${pid} + 2 ** 32`,
      (pid) => `${pid} + 2 ** 40`,
      (pid) => `-${pid}.5`,
      () => 'NaN',
      () => 'Infinity',
      () => '-Infinity',
      () => '2 ** 31',
      () => '-(2 ** 31) - 1',
      () => '2 ** 32',
      () => '2 ** 53',
      () => '-0.5',
      () => '5e-324',
      () => '1.9',
    ];
    for (const arg of cases) {
      await t.test(`SetPriority(${arg('pid')})`, async () => {
        const p = sleeper(0);
        try {
          await settled(p.pid, 0);
          const r = runLinux(
            build,
            'pomerine',
            `(addon, record, require) => { const os = require('os'); const before = os.getPriority();
            record(addon.SetPriority(${arg(p.pid)})); record(os.getPriority() - before); }`,
          );
          assert.deepStrictEqual(r.results, [missing, 0]);
          assert.strictEqual(r.stdout, '');
          assert.strictEqual(os.getPriority(p.pid), 0);
        } finally {
          p.stop();
        }
      });
    }
    await t.test('-0 is 0, the host itself', () => {
      const r = runLinux(build, 'pomerine', "(addon, record, require) => { record(addon.SetPriority(-0)); record(require('os').getPriority()); }");
      assert.deepStrictEqual(r.results, isRoot ? ['0 -> -20', -20] : ['setpriority ERROR: Permission denied', 0]);
    });
  });

  test(`SetPriority failures are result texts (${build.name})`, async (t) => {
    await t.test('a pid that does not exist: setpriority is not attempted', () => {
      // Above the kernel's pid_max, so never a live process.
      const r = call(build, '4194305');
      assert.deepStrictEqual(r.results, ['getpriority ERROR: No such process']);
    });
    // As nobody: raising its own priority is refused with EACCES, touching
    // root's process with EPERM; either way the priority stays.
    const asNobody = { wrapper: ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'] };
    // setpriv is Linux's (util-linux); the answers are POSIX's and hold on a Mac too.
    const dropsToNobody = !holds('gnustep') ? 'drops to nobody with setpriv, which macOS lacks' : !isRoot && 'needs root to drop to another user';
    await t.test('a caller without the right to raise priorities', { skip: dropsToNobody }, async () => {
      const own = runLinux(
        build,
        'pomerine',
        "(addon, record, require) => { record(addon.SetPriority(0)); record(require('os').getPriority()); }",
        {},
        asNobody,
      );
      assert.deepStrictEqual(own.results, ['setpriority ERROR: Permission denied', 0]);
      const p = sleeper(0);
      try {
        await settled(p.pid, 0);
        const other = call(build, `${p.pid}`, {}, asNobody);
        assert.deepStrictEqual(other.results, ['setpriority ERROR: Operation not permitted']);
        assert.strictEqual(os.getPriority(p.pid), 0);
      } finally {
        p.stop();
      }
    });
  });

  test(`SetPriority without a number acts on the host itself (${build.name})`, async (t) => {
    // [argument source, description of the rejected value]
    const cases = [
      ['', null],
      ['"5"', 'IsString {4} = "5"'],
      ['null', 'IsNull {1}'],
      ['10n', 'type 9'],
      ['Symbol("s")', 'IsSymbol {5}'],
    ];
    const tc = (code) => typeCode(build.version, code);
    for (const [arg, described] of cases) {
      await t.test(`SetPriority(${arg})`, () => {
        const r = runLinux(build, 'pomerine', `(addon, record, require) => { record(addon.SetPriority(${arg})); record(require('os').getPriority()); }`, {
          DEBUG: 'napi',
        });
        const id = '[NAPI-UTILS] [pomerine/SetPriority]';
        const expand = (s) => s.replace(/\{(\d)\}/g, (_, c) => tc(c));
        const result = isRoot ? '0 -> -20' : 'setpriority ERROR: Permission denied';
        const body =
          described === null
            ? [
                `${id} With no argument`,
                `${id} ERROR: Argument #0 not available (number expected)`,
                `${id} Value to convert: ${tc(0).replace(/^/, 'IsUndefined ')}`,
              ]
            : [
                `${id} With 1 argument(s)`,
                `${id} #0: ${expand(described)}`,
                `${id} Retrieving argument #0 (number expected)`,
                `${id} Value to convert: ${expand(described)}`,
              ];
        const expected = lines(
          debugLine('napi'),
          startupBlock(build.version, 'pomerine', ['SetPriority']),
          '',
          `${id} Calling method: "SetPriority"`,
          ...body,
          `${id} ERROR: Not a number (use 0 instead)`,
          `${id} returns string: "${result}"`,
          '',
        );
        assert.strictEqual(r.stdout, expected);
        assert.deepStrictEqual(r.results, [result, isRoot ? -20 : 0]);
      });
    }
  });
}
