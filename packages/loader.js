'use strict';
// Finds, checks and loads the binary of one addon package for the running
// target. Each package's index.js calls it with the package's folder and the
// binary's name; packing joins this file into that index.js (one module for
// a host to read and compile, not two), and in the source tree each
// package's loader.js forwards here.
//
// The target is "<platform>-<arch>", on Linux with the C library the host
// runs on ("linux-x64-glibc", "linux-x64-musl"): a glibc build cannot load
// into a musl host. The package's "desktopAddon" field (package.json) names
// the binary and, per target, the build path that gathering takes it from;
// packing adds "shipped": the size and sums of each prebuild, and puts the
// whole field into index.js too (PACKED, below), so that a require reads
// no package.json.
//
// Order: when DESKTOP_ADDON_BUILDS names a folder (a local build, e.g.
// build/linux-v3), <folder>/<binary>.node and nothing else; otherwise the
// package's prebuilds/<target>/<binary>.node. A prebuild loads only when it
// is a regular file of exactly the size and sum the package shipped; a
// local build has no record, so only its file type is checked.
//
// The check is against accidental damage: a cut or truncated copy (which
// would end the host inside the system loader), another build's or
// package's binary, a folder in its place (which require would run as a
// package), a FIFO (which would block an open for ever). It cannot stop a
// writer who swaps the file between the check and process.dlopen; whoever
// can write there can replace this loader too. So the sum is one that sees
// every byte, not a cryptographic hash, taken the cheapest way the require
// benchmark found for the host and the file's size (docs/figures.md): the
// fingerprint below, by BigInt or by WebAssembly, and CRC-32 on Windows. A
// worker does not read again a prebuild that its parent thread checked and
// that has not changed since (CHECKED, below).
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

// The functions every require runs are written in parentheses (kept from
// the formatter): V8 then compiles them with the module, once, instead of
// pre-parsing them there and parsing them again on their first call (about
// a tenth of a millisecond less a require on the main thread).

function addonError(code, message, fields) {
  return Object.assign(new Error(message), { code, ...fields });
}

// The fingerprint of a prebuild: its bytes read as one little-endian number
// (the first byte the lowest), modulo the prime 2^61 - 1, in hex. Every byte
// counts, and a change inside any 7 bytes always shows (256^k is never a
// multiple of the prime). Below WASM_FROM bytes V8's BigInt does the
// arithmetic natively, on the bytes' hex text (reversed, so that the text
// reads highest first). From there on a small WebAssembly routine does,
// eight bytes a step: its start-up (about 0.3 ms in a fresh thread) costs
// what the BigInt way spends on about 80 KiB. A host where WebAssembly
// cannot run (node --jitless, a page that forbids it) takes the BigInt way
// at any size.
const PRIME = (1n << 61n) - 1n;
const WASM_FROM = 80 * 1024;

// The routine, as WebAssembly text: memory "m" holds the bytes and zeros
// after them; f(length) answers their number modulo p = 2^61 - 1 (an i64: a
// BigInt here). Horner's rule from the last word down, h = h * 2^64 + w,
// with 2^64 = 8 (mod p): h * 8 = ((h & (2^58 - 1)) << 3) + (h >> 58) keeps
// h under 2^62, and FOLD(x) = (x & p) + (x >> 61) brings it back each step;
// no step overflows 64 bits. The last, partial word reads the zeros after
// the bytes, so the memory is one page longer than they are.
//   (memory (export "m") 0)
//   (func (export "f") (param $len i32) (result i64) (local $i i32) (local $h i64) (local $x i64) (local $w i64)
//     (local.set $h (i64.load (local.tee $i (i32.and $len -8))))
//     (block (loop
//       (br_if 1 (i32.eqz $i))
//       (local.set $w (i64.load (local.tee $i (i32.sub $i 8))))
//       (local.set $x (i64.add (i64.add (i64.add (i64.shl (i64.and $h 0x3ffffffffffffff) 3) (i64.shr_u $h 58))
//                                        (i64.and $w p)) (i64.shr_u $w 61)))
//       (local.set $h (FOLD $x)) (br 0)))
//     (local.set $h (FOLD $h))
//     (select (i64.sub $h p) $h (i64.ge_u $h p)))
// The tests check it against a byte-by-byte reference across sizes and byte
// patterns.
const FINGERPRINT_WASM =
  'AGFzbQEAAAABBgFgAX8BfgMCAQAFAwEAAAcJAgFtAgABZgAACp0BAZoBAgF/A34gAEF4cSIBKQMAIQICQANAIAFFDQEgAUEIayIBKQMAIQQgAkL/////' +
  '/////wODQgOGIAJCOoh8IARC//////////8fg3wgBEI9iHwiA0L//////////x+DIANCPYh8IQIMAAsLIAJC//////////8fgyACQj2IfCICQv//////' +
  '////H30gAiACQv//////////H1obCw==';

// Room for `size` bytes to be read into, and the fingerprint of what it then
// holds: the WebAssembly routine's memory from WASM_FROM bytes on, else a
// Buffer (which the fingerprint reverses in place). Nothing is kept: the
// instance goes with its one check.
// prettier-ignore
const fingerprintRoom = (function fingerprintRoom(size) {
  if (size >= WASM_FROM && typeof WebAssembly === 'object') {
    try {
      const { m, f } = new WebAssembly.Instance(new WebAssembly.Module(Buffer.from(FINGERPRINT_WASM, 'base64'))).exports;
      m.grow((size >>> 16) + 1);
      return { bytes: Buffer.from(m.buffer, 0, size), fingerprint: () => f(size).toString(16) };
    } catch {
      // WebAssembly refused here: the BigInt way below
    }
  }
  const bytes = Buffer.allocUnsafe(size);
  return { bytes, fingerprint: () => (BigInt(`0x0${bytes.reverse().toString('hex')}`) % PRIME).toString(16) };
});

// The fingerprint of `bytes`, as the loader computes it for their size.
function fingerprint(bytes) {
  const room = fingerprintRoom(bytes.length);
  bytes.copy(room.bytes);
  return room.fingerprint();
}

// Whether the file open as `fd` filled `bytes` (false: it ended first).
// prettier-ignore
const readInto = (function readInto(fd, bytes) {
  for (let at = 0; at < bytes.length;) {
    const got = fs.readSync(fd, bytes, at, bytes.length - at, at);
    if (got === 0) return false;
    at += got;
  }
  return true;
});

// The fingerprint of the first `size` bytes of the file open as `fd`, read
// straight into the room that takes it; null when the file ends first.
// prettier-ignore
const readFingerprint = (function readFingerprint(fd, size) {
  const room = fingerprintRoom(size);
  return readInto(fd, room.bytes) ? room.fingerprint() : null;
});

// On Windows a prebuild is checked by its CRC-32 instead, which Node's zlib
// computes (from Node 22.2): there the WebAssembly routine's memory alone
// costs a host about 1 ms to reserve (measured under Wine), more than
// loading zlib, while everywhere else the fingerprint costs less (the
// require benchmark). CRC-32 sees every byte too, and a change inside any 4
// bytes always shows. Packing records both sums.
const CRC_HOST = process.platform === 'win32';

// The sum of the file open as `fd` that its record holds, and the one
// recorded: [null, ...] when the file ends first.
// prettier-ignore
const readSum = (function readSum(fd, size, record) {
  const zlib = CRC_HOST && typeof record.crc32 === 'string' ? require('zlib') : null;
  if (!zlib || typeof zlib.crc32 !== 'function') return [readFingerprint(fd, size), record.fingerprint];
  const bytes = Buffer.allocUnsafe(size);
  return [readInto(fd, bytes) ? zlib.crc32(bytes).toString(16) : null, record.crc32];
});

// The record packing writes of a prebuild's bytes.
const record = (bytes) => ({ size: bytes.length, fingerprint: fingerprint(bytes), crc32: require('zlib').crc32(bytes).toString(16) });

// What this thread and the threads that started it learnt: the target, and
// the prebuilds they checked and loaded, by file. Node copies a thread's
// environment data into each worker it starts. A worker takes the target
// from there, and a prebuild its parent checked is not read again while it
// keeps the identity it had (device, inode, size, both times: any write
// changes the times) and its package the same record: its bytes are those
// that were checked. The environment data lives in worker_threads, which a
// worker has always loaded and which costs a main thread about as much as a
// whole require: there it is used only once the host has loaded it (workers
// that a host starts before that check the file again).
const CHECKED = '@desktop-addons/loader checked';
// What the environment data holds under CHECKED, as long as it has the
// shape this loader gives it (anything else is as if nothing were known).
// prettier-ignore
const learnt = (function learnt(workers) {
  const known = workers && workers.getEnvironmentData(CHECKED);
  const usable = isObject(known) && typeof known.target === 'string' && isObject(known.files);
  return usable ? known : { target: null, files: {} };
});
// prettier-ignore
const threads = (function threads() {
  const loaded = process.moduleLoadList;
  return Array.isArray(loaded) && loaded.includes('NativeModule worker_threads') ? require('worker_threads') : null;
});

// The C library of the running host on Linux, from the start of its own
// executable: what matters is what the process runs on, not which libraries
// the machine holds. A musl executable names musl's dynamic loader
// ("/lib/ld-musl-x86_64.so.1") as its program interpreter, and a linker puts
// that name right after the program headers, in the first page. Searching
// that page costs a host a fraction of what parsing the headers does.
const HEAD = 4096;
const libcOf = (head) => (head.indexOf('/ld-musl-') >= 0 ? 'musl' : 'glibc');

// prettier-ignore
const hostLibc = (function hostLibc() {
  const head = Buffer.allocUnsafe(HEAD);
  let fd;
  try {
    fd = fs.openSync(process.execPath, 'r');
    return libcOf(head.subarray(0, fs.readSync(fd, head, 0, HEAD, 0)));
  } catch {
    // unreadable: taken as glibc, the C library of every official Node build
    return 'glibc';
  } finally {
    if (fd !== undefined) fs.closeSync(fd);
  }
});

const hostTarget = () => `${process.platform}-${process.arch}${process.platform === 'linux' ? `-${hostLibc()}` : ''}`;

// What is wrong with `file` (against `record`, when there is one), or null;
// `check.identity` becomes the file's as checked, and a file whose identity
// is `check.seen` (checked before) is not read. One descriptor for the type,
// size and bytes, opened without blocking: a FIFO in the file's place must
// not hang the host.
// prettier-ignore
const damage = (function damage(file, record, check) {
  let fd;
  try {
    fd = fs.openSync(file, fs.constants.O_RDONLY | (fs.constants.O_NONBLOCK || 0));
  } catch (error) {
    // Windows refuses to open a folder at all (EISDIR); a socket gives ENXIO.
    const why = { ENOENT: 'is missing', EISDIR: 'is not a regular file', ENXIO: 'is not a regular file' }[error.code];
    return why || `cannot be read (${error.code})`;
  }
  try {
    const stat = fs.fstatSync(fd, { bigint: true });
    if (!stat.isFile()) return 'is not a regular file';
    if (!record) return null;
    const size = Number(stat.size);
    if (size !== record.size) return `holds ${size} bytes, not the ${record.size} the package shipped`;
    check.identity = `${record.fingerprint} ${stat.dev} ${stat.ino} ${size} ${stat.mtimeNs} ${stat.ctimeNs}`;
    if (check.identity === check.seen) return null;
    const [sum, recorded] = readSum(fd, size, record);
    if (sum === null) return 'ended while being read';
    return sum === recorded ? null : 'is not the file the package shipped (its fingerprint differs)';
  } finally {
    fs.closeSync(fd);
  }
});

const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);

// A bundler (esbuild, webpack, Vite) copies this code into the
// application's bundle: then it runs from neither loader.js (the source
// tree's) nor index.js (a package's, which packing joins the loader into),
// and the folder it is given is the bundle's, where no package.json of ours
// lies.
function bundledError(dir, binary, target) {
  const which = binary ? `${binary}'s loader` : 'The loader of an @desktop-addons package';
  const message =
    `${which} runs outside its package (in ${dir || 'a bundle'}): a bundler moved it; ` +
    'mark @desktop-addons/* as external, so that the packages stay in node_modules with their binaries';
  return addonError('ERR_ADDON_BUNDLED', message, { addon: binary, target, builds: [] });
}

// The package's "desktopAddon" field as packing put it here; its
// package.json holds the same. A packed package's require reads no
// package.json then: Node has read it already, to resolve the package.
// null where index.js carries none (the source tree): package.json is read.
const PACKED = null;

// The package's manifest in `dir`, unless the loader runs outside its
// package (nothing there, or another package's).
function ownManifest(dir, binary, target) {
  const file = path.join(dir, 'package.json');
  let manifest = null;
  try {
    manifest = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (error) {
    if (error.code === 'ENOENT' || error.code === 'ENOTDIR') throw bundledError(dir, binary, target);
  }
  if (isObject(manifest) && !String(manifest.name).startsWith('@desktop-addons/')) throw bundledError(dir, binary, target);
  return { file, manifest };
}

// The package's "desktopAddon" field: the packed one, else its package.json's.
// prettier-ignore
const desktopAddon = (function desktopAddon(dir, binary, target) {
  const here = typeof __filename === 'string' ? path.basename(__filename) : '';
  if ((here !== 'index.js' && here !== 'loader.js') || typeof dir !== 'string') throw bundledError(dir, binary, target);
  if (PACKED) return PACKED;
  const { file, manifest } = ownManifest(dir, binary, target);
  const addon = isObject(manifest) && isObject(manifest.desktopAddon) ? manifest.desktopAddon : {};
  if (addon.shipped === undefined) addon.shipped = {};
  if (typeof addon.binary !== 'string' || (binary && addon.binary !== binary) || !isObject(addon.builds) || !isObject(addon.shipped)) {
    const who = binary || 'an @desktop-addons package';
    const message = `${who}: ${file} has no valid "desktopAddon" field (binary, builds); the package is damaged, install it again`;
    throw addonError('ERR_ADDON_BAD_PACKAGE', message, { addon: binary || addon.binary, target, builds: [], file });
  }
  return addon;
});

// The error of a binary that cannot be loaded: no build for the target (no
// `file`), or `file` (a prebuild, or the one in the local build folder
// `local`) and what is wrong with it.
function buildError(addon, target, file, wrong, local) {
  const fields = {
    addon: addon.binary,
    target,
    builds: Object.keys(addon.shipped)
      .filter((t) => addon.builds[t])
      .sort(),
  };
  const have = fields.builds.join(', ') || 'none';
  // Each message ends with the ways out.
  const own = `set DESKTOP_ADDON_BUILDS to a folder that holds a ${addon.binary}.node built for ${target}`;
  if (!file) {
    const message = `${addon.binary} has no build for ${target} (built for ${have}). Use it on a platform it was built for, or ${own}`;
    return addonError('ERR_ADDON_NO_BUILD', message, fields);
  }
  const message = local
    ? `${addon.binary}'s local build (DESKTOP_ADDON_BUILDS=${local}) is unusable: ${file} ${wrong}; nothing was loaded. ` +
      "Build it into that folder, or unset DESKTOP_ADDON_BUILDS to load the package's own build"
    : `${addon.binary}'s build for ${target} is damaged (built for ${have}): ${file} ${wrong}; nothing was loaded. ` + `Reinstall the package, or ${own}`;
  return addonError('ERR_ADDON_BAD_BUILD', message, { ...fields, file });
}

// prettier-ignore
const load = (function load(dir, binary) {
  const workers = threads();
  const known = learnt(workers);
  const target = known.target || hostTarget();
  const addon = desktopAddon(dir, binary, target);
  const local = process.env.DESKTOP_ADDON_BUILDS;
  const record = local ? null : addon.builds[target] && addon.shipped[target];
  if (!local && !record) throw buildError(addon, target);
  const folder = local ? path.resolve(local) : path.join(dir, 'prebuilds', target);
  const file = path.join(folder, `${addon.binary}.node`);
  const check = { seen: record && known.files[file], identity: null };
  const wrong = damage(file, record, check);
  if (wrong) {
    // A packed record read no package.json: a prebuild missing from a
    // folder that is not the package's is the bundler's doing.
    if (PACKED && !local) ownManifest(dir, binary, target);
    throw buildError(addon, target, file, wrong, local);
  }
  // What require does with a .node file, without its folder fallback.
  const loaded = { exports: {} };
  process.dlopen(loaded, path.toNamespacedPath(file));
  if (workers && (target !== known.target || check.identity !== check.seen)) {
    const files = check.identity ? { ...known.files, [file]: check.identity } : known.files;
    workers.setEnvironmentData(CHECKED, { target, files });
  }
  return loaded.exports;
});

module.exports = load;
// For packing (the record it writes), the tests of the libc check and the
// benchmark of the check.
load.fingerprint = fingerprint;
load.record = record;
load.readFingerprint = readFingerprint;
load.libcOf = libcOf;
