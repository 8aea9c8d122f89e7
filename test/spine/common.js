'use strict';
// Shared pieces of the support-library suites: builds, the type-code form of
// each library version, and a call runner for the test-only probe addon.
const fs = require('fs');
const path = require('path');
const harness = require('../harness');
const { runLinux, lines } = harness;

// The probe is a test-only addon: the macOS presets do not build it, so on a
// Mac these suites run only on a build that has it. Everywhere else a build
// without it is a build fault, and fails.
const linuxBuilds = () => harness.linuxBuilds()
  .filter((b) => process.platform !== 'darwin' || fs.existsSync(path.join(b.dir, 'probe.node')));

// Version 3 writes "(type N)", version 2 "(N)".
const typeCode = (build, code) => (build.version === 3 ? `(type ${code})` : `(${code})`);

// What a probe child printed after loading: its load-time slot line, the
// DEBUG line and the start-up block are checked by the start-up tests.
const STARTUP = /^(\[PROBE\] registration slot: [^\n]*\n|\[NAPI-UTILS\] DEBUG=[^\n]*\n)*(\n\[NAPI-UTILS\] Version \d\n[^]*?\[NAPI-UTILS\] Done\n\n)?/;

// Runs `scenario` against the probe addon of `build` with DEBUG as given;
// `calls` is the output after start-up.
function probe(build, scenario, debug) {
  const r = runLinux(build, 'probe', scenario, { DEBUG: debug });
  r.calls = r.stdout.replace(STARTUP, '');
  return r;
}

module.exports = { typeCode, probe, lines, linuxBuilds, runLinux };

// Expected output of one probe call, from a compact case description:
//   fn:     export name; args: argument list as JavaScript source
//   dump:   the argument dump lines (informational)
//   body:   lines of the body; a leading "i:" marks an informational line
//   result: the result line (informational)
// Lines name the identifier prefix as "$" and type codes as "{N}".
function expectCall(build, debug, { fn, dump = [], body = [], result, blankAfter = true }, moduleName = 'probe') {
  const expand = (l) => l.replace(/^\$/, `[NAPI-UTILS] [${moduleName}/${fn}] `).replace(/\{(\d)\}/g, (_, c) => typeCode(build, c));
  const out = [];
  if (debug) out.push('', `$Calling method: "${fn}"`, ...(dump.length ? dump : ['$With no argument']));
  for (const l of body) {
    if (l.startsWith('i:')) {
      if (debug) out.push(l.slice(2));
    } else out.push(l);
  }
  if (debug && result !== undefined) {
    out.push(result);
    if (blankAfter) out.push('');
  }
  return lines(out.map(expand));
}

module.exports.expectCall = expectCall;
