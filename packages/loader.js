'use strict';
// Finds, checks and loads the binary of one addon package for the running
// target. Every package ships this file as its loader.js; its index.js calls
// it with the package's folder and the binary's name.
//
// The target is "<platform>-<arch>", on Linux with the C library the host
// runs on ("linux-x64-glibc", "linux-x64-musl"): a glibc build cannot load
// into a musl host. The package's "desktopAddon" field (package.json) names
// the binary and, per target, the build path that gathering takes it from;
// packing adds "shipped": the size and fingerprint of each prebuild.
//
// Order: when DESKTOP_ADDON_BUILDS names a folder (a local build, e.g.
// build/linux-v3), <folder>/<binary>.node and nothing else; otherwise the
// package's prebuilds/<target>/<binary>.node. A prebuild loads only when it
// is a regular file of exactly the size and fingerprint the package shipped;
// a local build has no record, so only its file type is checked.
//
// The check is against accidental damage: a cut or truncated copy (which
// would end the host inside the system loader), another build's or
// package's binary, a folder in its place (which require would run as a
// package), a FIFO (which would block an open for ever). It cannot stop a
// writer who swaps the file between the check and process.dlopen; whoever
// can write there can replace this loader too. So the fingerprint is a cheap
// one that sees every byte, not a cryptographic hash: loading Node's crypto
// costs a host more than the load itself, again in every worker.
//
// Whatever goes wrong here throws an Error with a stable `code` and the
// fields `addon`, `target` and `builds` (the targets the package shipped):
//   ERR_ADDON_NO_BUILD     no build for this target
//   ERR_ADDON_BAD_BUILD    the binary is missing, not a regular file, or not
//                          what the package shipped; `file` names it, nothing
//                          is loaded
//   ERR_ADDON_BAD_PACKAGE  package.json lacks a valid "desktopAddon" field;
//                          `file` names it
//   ERR_ADDON_BUNDLED      the loader runs outside its package (a bundler
//                          moved it): the package must stay external
const fs = require('fs');
const path = require('path');

function addonError(code, message, fields) {
  return Object.assign(new Error(message), { code, ...fields });
}

// The fingerprint of a prebuild: its bytes read as one big-endian number,
// modulo the prime 2^61 - 1, in hex. Every byte counts, and a change inside
// any 7 bytes always shows (256^k is never a multiple of the prime); V8's
// BigInt does the arithmetic natively, so no hashing module is loaded.
const PRIME = (1n << 61n) - 1n;
const fingerprint = (bytes) => (BigInt(`0x0${bytes.toString('hex')}`) % PRIME).toString(16);

// The C library of the running host on Linux, from the program interpreter
// of its own executable ("/lib/ld-musl-x86_64.so.1" on musl): what matters
// is what the process runs on, not which libraries the machine holds.
function libcOf(executable) {
  // The interpreter's name follows the program headers, within the first
  // kilobyte of every executable seen; a longer head is read only if not.
  let found = '';
  try {
    const fd = fs.openSync(executable, 'r');
    try {
      for (let size = 1024; !found && size <= 65536; size *= 8) {
        const head = Buffer.allocUnsafe(size);
        found = interpreter(head.subarray(0, fs.readSync(fd, head, 0, size, 0)));
      }
    } finally {
      fs.closeSync(fd);
    }
  } catch {
    // unreadable: taken as glibc, the C library of every official Node build
  }
  return found.includes('musl') ? 'musl' : 'glibc';
}

// The PT_INTERP path of an ELF file's first bytes, '' when none is there.
function interpreter(elf) {
  if (elf.length < 64 || elf.readUInt32BE(0) !== 0x7f454c46) return '';
  const wide = elf[4] === 2;
  const le = elf[5] === 1;
  const u16 = (at) => (le ? elf.readUInt16LE(at) : elf.readUInt16BE(at));
  const u32 = (at) => (le ? elf.readUInt32LE(at) : elf.readUInt32BE(at));
  const word = (at) => (wide ? Number(le ? elf.readBigUInt64LE(at) : elf.readBigUInt64BE(at)) : u32(at));
  const table = word(wide ? 0x20 : 0x1c);
  const size = u16(wide ? 0x36 : 0x2a);
  const count = u16(wide ? 0x38 : 0x2c);
  for (let i = 0; i < count; i++) {
    const at = table + i * size;
    if (at + size > elf.length) break;
    if (u32(at) !== 3) continue;
    const offset = word(at + (wide ? 8 : 4));
    const length = word(at + (wide ? 32 : 16));
    return offset + length <= elf.length ? elf.toString('latin1', offset, offset + length) : '';
  }
  return '';
}

let running;
const hostTarget = () => {
  if (running) return running;
  running = `${process.platform}-${process.arch}`;
  if (process.platform === 'linux') running += `-${libcOf(process.execPath)}`;
  return running;
};

// What is wrong with `file` (against `record`, when there is one), or null.
// One descriptor for the type, size and bytes, opened without blocking: a
// FIFO in the file's place must not hang the host.
function damage(file, record) {
  let fd;
  try {
    fd = fs.openSync(file, fs.constants.O_RDONLY | (fs.constants.O_NONBLOCK || 0));
  } catch (error) {
    // Windows refuses to open a folder at all (EISDIR); a socket gives ENXIO.
    const why = { ENOENT: 'is missing', EISDIR: 'is not a regular file', ENXIO: 'is not a regular file' }[error.code];
    return why || `cannot be read (${error.code})`;
  }
  try {
    const stat = fs.fstatSync(fd);
    if (!stat.isFile()) return 'is not a regular file';
    if (!record) return null;
    if (stat.size !== record.size) return `holds ${stat.size} bytes, not the ${record.size} the package shipped`;
    const bytes = Buffer.allocUnsafe(stat.size);
    let at = 0;
    while (at < bytes.length) {
      const got = fs.readSync(fd, bytes, at, bytes.length - at, at);
      if (got === 0) return 'ended while being read';
      at += got;
    }
    return fingerprint(bytes) === record.fingerprint ? null : 'is not the file the package shipped (its fingerprint differs)';
  } finally {
    fs.closeSync(fd);
  }
}

// What require does with a .node file, without its folder fallback.
function open(file) {
  const loaded = { exports: {} };
  process.dlopen(loaded, path.toNamespacedPath(file));
  return loaded.exports;
}

const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
const OURS = /^@desktop-addons\//;

// A bundler (esbuild, webpack, Vite) copies this code into the
// application's bundle: then this file is not loader.js, and the folder it
// is given is the bundle's, where no package.json of ours lies.
function bundledError(dir, binary, target) {
  const which = binary ? `${binary}'s loader` : 'The loader of an @desktop-addons package';
  const message =
    `${which} runs outside its package (in ${dir || 'a bundle'}): a bundler moved it; ` +
    'mark @desktop-addons/* as external, so that the packages stay in node_modules with their binaries';
  return addonError('ERR_ADDON_BUNDLED', message, { addon: binary, target, builds: [] });
}

function load(dir, binary) {
  const target = hostTarget();
  const here = typeof __filename === 'string' ? path.basename(__filename) : '';
  if (here !== 'loader.js' || typeof dir !== 'string') throw bundledError(dir, binary, target);
  const manifestFile = path.join(dir, 'package.json');
  let manifest;
  try {
    manifest = JSON.parse(fs.readFileSync(manifestFile, 'utf8'));
  } catch (error) {
    if (error.code === 'ENOENT' || error.code === 'ENOTDIR') throw bundledError(dir, binary, target);
    manifest = null;
  }
  if (isObject(manifest) && !OURS.test(manifest.name)) throw bundledError(dir, binary, target);
  const addon = isObject(manifest) && isObject(manifest.desktopAddon) ? manifest.desktopAddon : {};
  const { builds, shipped = {} } = addon;
  if (typeof addon.binary !== 'string' || (binary && addon.binary !== binary) || !isObject(builds) || !isObject(shipped)) {
    const message =
      `${binary || 'an @desktop-addons package'}: ${manifestFile} has no valid "desktopAddon" field ` +
      '(binary, builds); the package is damaged, install it again';
    throw addonError('ERR_ADDON_BAD_PACKAGE', message, { addon: binary || addon.binary, target, builds: [], file: manifestFile });
  }
  const name = addon.binary;
  const file = `${name}.node`;
  const fields = {
    addon: name,
    target,
    builds: Object.keys(shipped)
      .filter((t) => builds[t])
      .sort(),
  };
  const local = process.env.DESKTOP_ADDON_BUILDS;
  if (local) {
    const built = path.join(path.resolve(local), file);
    const wrong = damage(built, null);
    if (wrong) {
      const message = `${name}'s local build (DESKTOP_ADDON_BUILDS=${local}) is unusable: ${built} ${wrong}; nothing was loaded`;
      throw addonError('ERR_ADDON_BAD_BUILD', message, { ...fields, file: built });
    }
    return open(built);
  }
  const record = builds[target] && shipped[target];
  const have = fields.builds.join(', ') || 'none';
  if (!record) throw addonError('ERR_ADDON_NO_BUILD', `${name} has no build for ${target} (built for ${have})`, fields);
  const prebuild = path.join(dir, 'prebuilds', target, file);
  const wrong = damage(prebuild, record);
  if (wrong) {
    const message = `${name}'s build for ${target} is damaged (built for ${have}): ${prebuild} ${wrong}; nothing was loaded`;
    throw addonError('ERR_ADDON_BAD_BUILD', message, { ...fields, file: prebuild });
  }
  return open(prebuild);
}

module.exports = load;
// For packing (the record it writes) and for the tests of the libc check.
load.fingerprint = fingerprint;
load.interpreter = interpreter;
