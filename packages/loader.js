'use strict';
// Finds, checks and loads the binary of one addon package for the running
// platform and architecture. Every package ships this file as its loader.js.
//
// Order: in a source checkout of the addons, the fixed build path of this
// target (a fresh local build wins, as in node-gyp-build); then the package's
// prebuilds/<platform>-<arch>/<binary>.node (the prebuildify layout). The
// targets and their build paths are the "desktopAddon" field of the
// package's package.json, which also drives the gathering of prebuilds;
// packing adds "shipped": the size and SHA-256 of each prebuild it put in.
//
// A prebuild loads only when it is a regular file with exactly the size and
// SHA-256 the package shipped: a truncated copy would end the host inside
// the system loader, and a folder in its place must never run as a
// package. It is opened with process.dlopen, never require, which would
// take a folder for a package. Whatever goes wrong here throws an Error
// with a stable `code` and the fields `addon`, `target` and `builds` (the
// targets the package shipped), so that a cross-platform host can require
// each addon only where it runs and tell why elsewhere without reading text:
//   ERR_ADDON_NO_BUILD   the package has no build for this target
//   ERR_ADDON_BAD_BUILD  the build for this target is not what the package
//                        shipped (missing, not a regular file, another size
//                        or SHA-256); `file` names it and nothing is loaded
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

function addonError(code, message, fields) {
  return Object.assign(new Error(message), { code, ...fields });
}

// What is wrong with `file` against its record, or null when it is the file
// the package shipped. One descriptor for the type, size and bytes.
function damage(file, record) {
  let fd;
  try {
    fd = fs.openSync(file, 'r');
  } catch (error) {
    // Windows refuses to open a folder at all (EISDIR).
    const why = { ENOENT: 'is missing', EISDIR: 'is not a regular file' }[error.code];
    return why || `cannot be read (${error.code})`;
  }
  try {
    const stat = fs.fstatSync(fd);
    if (!stat.isFile()) return 'is not a regular file';
    if (stat.size !== record.size) return `holds ${stat.size} bytes, not the ${record.size} the package shipped`;
    const bytes = Buffer.alloc(stat.size);
    let at = 0;
    while (at < bytes.length) {
      const got = fs.readSync(fd, bytes, at, bytes.length - at, at);
      if (got === 0) return 'ended while being read';
      at += got;
    }
    const sha256 = crypto.createHash('sha256').update(bytes).digest('hex');
    return sha256 === record.sha256 ? null : 'is not the file the package shipped (its SHA-256 differs)';
  } finally {
    fs.closeSync(fd);
  }
}

const isFile = (file) => {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
};

// What require does with a .node file, without its folder fallback.
function open(file) {
  const loaded = { exports: {} };
  process.dlopen(loaded, path.toNamespacedPath(file));
  return loaded.exports;
}

function load(dir) {
  const { binary, builds, shipped = {} } = require(path.join(dir, 'package.json')).desktopAddon;
  const target = `${process.platform}-${process.arch}`;
  const file = `${binary}.node`;
  const fields = { addon: binary, target, builds: Object.keys(shipped).filter((t) => builds[t]).sort() };
  const checkout = path.join(dir, '..', '..');
  if (builds[target] && fs.existsSync(path.join(checkout, 'modules', binary, 'CMakeLists.txt'))) {
    const local = path.join(checkout, ...builds[target].split('/'), file);
    if (isFile(local)) return open(local);
  }
  const record = builds[target] && shipped[target];
  const have = fields.builds.join(', ') || 'none';
  if (!record) throw addonError('ERR_ADDON_NO_BUILD', `${binary} has no build for ${target} (built for ${have})`, fields);
  const prebuild = path.join(dir, 'prebuilds', target, file);
  const wrong = damage(prebuild, record);
  if (wrong) {
    const message = `${binary}'s build for ${target} is damaged (built for ${have}): ${prebuild} ${wrong}; nothing was loaded`;
    throw addonError('ERR_ADDON_BAD_BUILD', message, { ...fields, file: prebuild });
  }
  return open(prebuild);
}

module.exports = load;
