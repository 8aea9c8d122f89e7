'use strict';
// Runs the pinned TypeScript compiler (its own entry, under this node: the
// same on every platform) with --noEmit --strict over a project, and fails
// the test with the compiler's report.
const assert = require('node:assert');
const path = require('path');
const { execFileSync } = require('child_process');
const { ROOT } = require('../harness');

const TSC = path.join(ROOT, 'node_modules', 'typescript', 'bin', 'tsc');

function typecheck(tsconfig) {
  try {
    execFileSync(process.execPath, [TSC, '--noEmit', '--strict', '-p', tsconfig], { encoding: 'utf8' });
  } catch (error) {
    assert.fail(`tsc reported:\n${error.stdout}${error.stderr}`);
  }
}

module.exports = { typecheck };
