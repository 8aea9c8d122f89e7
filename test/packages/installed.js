'use strict';
// A package directory as npm installs it, made without packing: index.js as
// packing makes it (the package's own, the shared loader joined in, with
// the record of what it shipped: size and fingerprint per target), its
// package.json with the same record, and the files given (by default the
// shipped ones; `files` puts others in their place: bytes, or a function
// that makes the file). `edit(desktopAddon)` changes the record first;
// `packed: false` leaves it out of index.js, which then reads package.json
// (the source tree's form).
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { ROOT } = require('../harness');
const { shippedIndex } = require('../../scripts/pack-targets');

// The fingerprint the loader checks, computed here on its own: the file's
// bytes as one little-endian number, modulo 2^61 - 1, byte by byte from the
// last.
const PRIME = (1n << 61n) - 1n;
function fingerprintOf(bytes) {
  let value = 0n;
  for (let i = bytes.length - 1; i >= 0; i--) value = (value * 256n + BigInt(bytes[i])) % PRIME;
  return value.toString(16);
}

// The record packing writes of a prebuild: its size and both sums (CRC-32
// from Node's zlib).
const recordOf = (bytes) => ({ size: bytes.length, fingerprint: fingerprintOf(bytes), crc32: zlib.crc32(bytes).toString(16) });

function put(file, bytes) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, bytes);
}

function installed(root, name, shipped = {}, files = shipped, { edit = () => {}, packed = true } = {}) {
  const dir = path.join(root, 'node_modules', '@desktop-addons', name);
  fs.mkdirSync(dir, { recursive: true });
  const manifest = JSON.parse(fs.readFileSync(path.join(ROOT, 'packages', name, 'package.json'), 'utf8'));
  manifest.desktopAddon.shipped = Object.fromEntries(Object.entries(shipped).map(([target, bytes]) => [target, recordOf(bytes)]));
  edit(manifest.desktopAddon);
  fs.writeFileSync(path.join(dir, 'index.js'), shippedIndex(name, packed ? manifest.desktopAddon : undefined));
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify(manifest));
  for (const [target, make] of Object.entries(files)) {
    const file = path.join(dir, 'prebuilds', target, `${name}.node`);
    if (typeof make === 'function') make(file);
    else put(file, make);
  }
  return dir;
}

// The ways out that end every ERR_ADDON_NO_BUILD message.
const noBuildAdvice = (addon, target) =>
  `. Use it on a platform it was built for, or set DESKTOP_ADDON_BUILDS to a folder that holds a ${addon}.node built for ${target}`;

module.exports = { installed, put, fingerprintOf, recordOf, noBuildAdvice };
