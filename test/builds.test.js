'use strict';
// Each build is what the harness's table of builds says it is. A row that
// lies would run a suite's cases twice on one combination and leave the one
// it names unchecked, with every test passing.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { builds, runLinux } = require('./harness');
const { startupBlock } = require('./output');

// Every build made on this machine: one per distinct combination of all
// dimensions is each row once.
for (const build of builds({ sanitizers: ['address', 'thread'] })) {
  test(`${build.name} is what the table says`, async (t) => {
    await t.test('library version', () => {
      const r = runLinux(build, 'pomerine', () => {}, { DEBUG: 'napi' });
      assert.ok(r.stdout.includes(startupBlock(build.version, 'pomerine', ['SetPriority']).join('\n')), r.stdout);
    });
    // ELF objects name their compiler in .comment and carry the sanitizer's
    // entry symbol; a Mac's bundles are Apple clang's, unsanitized.
    await t.test('compiler and sanitizer', { skip: process.platform === 'darwin' && 'Mach-O has no .comment' }, () => {
      const binary = fs.readFileSync(path.join(build.dir, 'pomerine.node')).toString('latin1');
      assert.strictEqual(binary.includes('clang version'), build.compiler === 'clang', 'compiler');
      assert.strictEqual(binary.includes('__asan_init'), build.sanitizer === 'address', 'AddressSanitizer');
      assert.strictEqual(binary.includes('__tsan_init'), build.sanitizer === 'thread', 'ThreadSanitizer');
    });
  });
}
