'use strict';
// The ostrel entry in the Windows node.exe (under Wine, or natively): the
// export table, the start-up lines for each DEBUG value, and Windows
// text-mode output.
// Builds: the one Windows build of this run (harness.windowsBuild()).
const test = require('node:test');
const assert = require('node:assert');
const { EXPORTS, MSVC, crlf, lane, runWine } = require('./common');

const { debugLine, startupBlock } = require('../output');

const startup = (value) => crlf(debugLine(value), startupBlock(3, 'ostrel', EXPORTS));

test('ostrel entry', lane, async (t) => {
  // An empty DEBUG counts as unset on Windows; another module's name only
  // shows the DEBUG line.
  const cases = [
    { DEBUG: undefined, stdout: '' },
    { DEBUG: '', stdout: '' },
    { DEBUG: 'ostrel', stdout: startup('ostrel') },
    { DEBUG: 'napi', stdout: startup('napi') },
    { DEBUG: 'pomerine', stdout: crlf('[NAPI-UTILS] DEBUG=pomerine') },
    { DEBUG: 'OSTREL', stdout: crlf('[NAPI-UTILS] DEBUG=OSTREL') },
  ];
  for (const { DEBUG, stdout } of cases) {
    await t.test(`DEBUG=${JSON.stringify(DEBUG)}`, () => {
      const r = runWine((addon, record) => record(Object.keys(addon)), { env: { DEBUG } });
      assert.strictEqual(r.failure, null);
      assert.deepStrictEqual(r.results, [EXPORTS]);
      assert.strictEqual(r.stdout, stdout);
    });
  }
});

test('Node-API comes from the host executable, whatever its name', lane, () => {
  const { renamedNode } = require('./common');
  const exe = renamedNode('host.exe');
  const r = runWine(
    (addon, record, require) => {
      const probe = require(process.env.PROBE);
      record(addon.IsRegistryKeyExists(0x80000001, 'Software', 0));
      record([probe.Loaded('host.exe'), probe.Loaded('node.exe')]);
    },
    { exe },
  );
  assert.strictEqual(r.failure, null);
  assert.deepStrictEqual(r.results, [true, [true, false]]);
  assert.strictEqual(r.stdout, '');
});

test('load order: library initialiser before registration (.CRT$XCT before .CRT$XCU)', lane, () => {
  const r = runWine((addon, record, require) => record(require(process.env.PROBE).LoadOrder()));
  assert.deepStrictEqual(r.results, [['library', 'register']]);
});

// Reads the image with mingw-w64's binutils, where they are installed.
const objdump = require('child_process').spawnSync('x86_64-w64-mingw32-objdump', ['--version']).status === 0;
const mingwImage = MSVC ? { skip: 'the MSVC image: imports.test.js reads it' } : objdump ? lane : { skip: 'x86_64-w64-mingw32-objdump is not installed' };
test('ostrel.node: its two exports, system DLLs only, Node-API bound lazily', mingwImage, () => {
  const { execFileSync } = require('child_process');
  const { OSTREL } = require('./common');
  const dump = execFileSync('x86_64-w64-mingw32-objdump', ['-p', OSTREL]).toString();
  const exported = [...dump.matchAll(/^\s+\[\s*\d+\] (\S+)$/gm)].map((m) => m[1]);
  assert.deepStrictEqual(exported, ['_register_addon_', 'napi_register_module_v1']);
  const dlls = [...dump.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1].toLowerCase()).sort();
  assert.deepStrictEqual(dlls, ['advapi32.dll', 'kernel32.dll', 'msvcrt.dll', 'ole32.dll', 'user32.dll']);
  // In this image the library's slot comes before the registration's.
  const nm = execFileSync('x86_64-w64-mingw32-nm', [OSTREL]).toString();
  const at = (name) => BigInt(`0x${nm.match(new RegExp(`^([0-9a-f]+) D ${name}$`, 'm'))[1]}`);
  assert.ok(at('__xc_a') < at('napi_utils_load_') && at('napi_utils_load_') < at('_register_addon_') && at('_register_addon_') < at('__xc_z'));
});
