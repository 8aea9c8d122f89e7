'use strict';
// Finds and loads the binary of one addon package for the running platform
// and architecture. Every package ships this file as its loader.js.
//
// Order: in a source checkout of the addons, the fixed build path of this
// target (a fresh local build wins, as in node-gyp-build); then the package's
// prebuilds/<platform>-<arch>/<binary>.node (the prebuildify layout). The
// targets and their build paths are the "desktopAddon" field of the
// package's package.json, which also drives the gathering of prebuilds.
//
// No build for this target: an Error naming the addon, the target and the
// builds the package has, so that a cross-platform host can require each
// addon only where it runs and still read why elsewhere.
const fs = require('fs');
const path = require('path');

function load(dir) {
  const { binary, builds } = require(path.join(dir, 'package.json')).desktopAddon;
  const target = `${process.platform}-${process.arch}`;
  const file = `${binary}.node`;
  const candidates = [];
  const checkout = path.join(dir, '..', '..');
  if (builds[target] && fs.existsSync(path.join(checkout, 'modules', binary, 'CMakeLists.txt'))) {
    candidates.push(path.join(checkout, ...builds[target].split('/'), file));
  }
  candidates.push(path.join(dir, 'prebuilds', target, file));
  const found = candidates.find((candidate) => fs.existsSync(candidate));
  if (!found) {
    const have = Object.keys(builds).filter((t) => fs.existsSync(path.join(dir, 'prebuilds', t, file)));
    throw new Error(`${binary} has no build for ${target} (built for ${have.join(', ') || 'none'})`);
  }
  return require(found);
}

module.exports = load;
