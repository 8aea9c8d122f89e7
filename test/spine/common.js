'use strict';
// Shared pieces of the support-library suites: builds, the type-code form of
// each library version, and a call runner for the test-only probe addon.
const { runLinux, lines, linuxBuilds } = require('../harness');

// Version 3 writes "(type N)", version 2 "(N)".
const typeCode = (build, code) => (build.version === 3 ? `(type ${code})` : `(${code})`);

// Runs `scenario` against the probe addon of `build` with DEBUG as given.
function probe(build, scenario, debug) {
  return runLinux(build, 'probe', scenario, { DEBUG: debug });
}

module.exports = { typeCode, probe, lines, linuxBuilds, runLinux };
