#!/usr/bin/env node
'use strict';
// Gathers what this machine built into the packages' prebuilds/:
//   node scripts/gather-prebuilds.js [--from <checkout>] [--to <dir>]
// For every package target whose fixed build path holds the binary (e.g.
// build/windows-x64/ostrel.node, build/macos-arm64/quietude.node,
// build/linux-v3/pomerine.node), copies it to
// <dir>/<package>/prebuilds/<platform>-<arch>/<binary>.node (default dir:
// packages/). Targets this machine did not build are left as they are, so
// prebuilds that other machines built (release artifacts) can be placed
// beside them. A binary that is not one for its target stops the run.
const fs = require('fs');
const path = require('path');
const { ROOT, PACKAGES, listPackages, prebuildPath, copyChecked, dirOption } = require('./pack-targets');

// Returns [{ package, target, from, to }] of what was copied.
function gather({ from = ROOT, to = PACKAGES } = {}) {
  const copied = [];
  for (const pkg of listPackages()) {
    for (const [target, buildDir] of Object.entries(pkg.builds)) {
      const source = path.join(from, ...buildDir.split('/'), `${pkg.binary}.node`);
      if (!fs.existsSync(source)) continue;
      const dest = prebuildPath(to, pkg, target);
      copyChecked(source, target, dest);
      copied.push({ package: pkg.name, target, from: source, to: dest });
    }
  }
  return copied;
}

if (require.main === module) {
  try {
    const args = process.argv.slice(2);
    const copied = gather({ from: dirOption(args, '--from'), to: dirOption(args, '--to') });
    for (const c of copied) console.log(`gather: ${c.package} ${c.target} <- ${path.relative(ROOT, c.from) || c.from}`);
    if (!copied.length) console.log('gather: this machine built no packaged binary');
  } catch (error) {
    console.error(`gather: ${error.message}`);
    process.exit(1);
  }
}

module.exports = { gather };
