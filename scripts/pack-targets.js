'use strict';
// What gathering and packing share: the addon packages under packages/ with
// their targets (each package.json's "desktopAddon" field: the binary's
// name and, per <platform>-<arch>, the fixed build path it comes from), and
// the check that a binary really is one for its target. The check keeps the
// Linux stand-in builds of the macOS addons (ELF files) out of any darwin
// slot, and anything else that is not the target's own format.
const fs = require('fs');
const path = require('path');

const ROOT = path.resolve(__dirname, '..');
const PACKAGES = path.join(ROOT, 'packages');

// [{ dir, name, version, description, binary, builds }] of every package,
// sorted by directory.
function listPackages() {
  return fs
    .readdirSync(PACKAGES, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && fs.existsSync(path.join(PACKAGES, entry.name, 'package.json')))
    .map((entry) => {
      const pkg = JSON.parse(fs.readFileSync(path.join(PACKAGES, entry.name, 'package.json'), 'utf8'));
      return { dir: entry.name, name: pkg.name, version: pkg.version, description: pkg.description, ...pkg.desktopAddon };
    })
    .sort((a, b) => a.dir.localeCompare(b.dir));
}

// The PE machine types of Windows x86-64 and Windows on Arm64.
const PE_MACHINE = { 0x8664: 'win32-x64', 0xaa64: 'win32-arm64' };
const MACHO_CPU = { 0x0100000c: 'darwin-arm64', 0x01000007: 'darwin-x64' };

// The C libraries a Linux binary was linked against, from the names in its
// dynamic string table: glibc's versioned symbols ("GLIBC_2.14") or musl's
// libc ("libc.musl-x86_64.so.1"); both when it names neither.
function elfLibc(bytes) {
  if (bytes.includes('GLIBC_2.')) return ['glibc'];
  if (bytes.includes('libc.musl-')) return ['musl'];
  return ['glibc', 'musl'];
}

// The targets a binary runs on, from its header: PE, ELF, Mach-O (thin or
// universal). [] for anything else.
function binaryTargets(bytes) {
  const u16 = (at) => (at + 2 <= bytes.length ? bytes.readUInt16LE(at) : -1);
  const u32 = (at, be) => (at + 4 <= bytes.length ? (be ? bytes.readUInt32BE(at) : bytes.readUInt32LE(at)) : -1);
  if (bytes.length >= 64 && bytes.toString('latin1', 0, 2) === 'MZ') {
    const pe = u32(0x3c);
    const isPe = pe > 0 && u32(pe) === 0x00004550;
    const target = isPe && PE_MACHINE[u16(pe + 4)];
    return target ? [target] : [];
  }
  if (bytes.length >= 20 && bytes.toString('latin1', 0, 4) === '\x7fELF') {
    return bytes[4] === 2 && bytes[5] === 1 && u16(18) === 62 ? elfLibc(bytes).map((libc) => `linux-x64-${libc}`) : [];
  }
  if (u32(0) === 0xfeedfacf) return MACHO_CPU[u32(4)] ? [MACHO_CPU[u32(4)]] : [];
  if (u32(0, true) === 0xcafebabe) {
    const count = u32(4, true);
    const targets = [];
    for (let i = 0; i < count && i < 16; i++) {
      const cpu = MACHO_CPU[u32(8 + i * 20, true)];
      if (cpu) targets.push(cpu);
    }
    return targets;
  }
  return [];
}

// A file as messages name it: relative inside the checkout, else absolute.
const shown = (file) => (path.relative(ROOT, file).startsWith('..') ? file : path.relative(ROOT, file));

// Throws unless `file` is a binary for `target` (the whole file: a Linux
// binary's C library shows in its dynamic string table).
function checkBinary(file, target) {
  const targets = binaryTargets(fs.readFileSync(file));
  if (!targets.includes(target)) {
    const what = targets.length ? `a binary for ${targets.join(', ')}` : 'no binary this project packages';
    throw new Error(`${shown(file)} is ${what}, not one for ${target}`);
  }
}

// Where a package's prebuild of `target` lies below `root` (packages/ or a
// copy of its layout).
const prebuildPath = (root, pkg, target) => path.join(root, pkg.dir, 'prebuilds', target, `${pkg.binary}.node`);

// Copies a binary that checkBinary accepts for `target` to `dest`.
function copyChecked(source, target, dest) {
  checkBinary(source, target);
  fs.mkdirSync(path.dirname(dest), { recursive: true });
  fs.copyFileSync(source, dest);
}

// The index.js a package ships: its own (packages/<dir>/index.js) with the
// shared packages/loader.js joined in where it calls require('./loader'). A
// host then reads and compiles one module per package, not two: a second
// module costs a require about as much as the loader's own work does. Given
// the package's "desktopAddon" field with its "shipped" record, the loader
// carries it, and a require reads no package.json for it.
const LOADER_CALL = "require('./loader')";
const PACKED_LINE = 'const PACKED = null;\n';
function shippedIndex(dir, addon) {
  const own = fs.readFileSync(path.join(PACKAGES, dir, 'index.js'), 'utf8');
  if (own.split(LOADER_CALL).length !== 2) throw new Error(`packages/${dir}/index.js must call ${LOADER_CALL} exactly once`);
  let loader = fs.readFileSync(path.join(PACKAGES, 'loader.js'), 'utf8');
  if (loader.split(PACKED_LINE).length !== 2) throw new Error(`packages/loader.js must hold "${PACKED_LINE.trim()}" exactly once`);
  if (addon) loader = loader.replace(PACKED_LINE, () => `const PACKED = ${JSON.stringify(addon)};\n`);
  const joined = `((module) => {\n${loader}return module.exports;\n})({ exports: {} })`;
  return own.replace(LOADER_CALL, () => joined);
}

// The start of a package's tarball names: "@scope/name" packs as "scope-name-<version>.tgz".
const tarballBase = (pkg) => `${pkg.name.replace(/^@/, '').replace('/', '-')}-`;

// Throws on a command-line word that is none of `known` ({ option: number of
// values it takes }): a mistyped --require-all must not pack a release with
// gaps in silence.
function checkOptions(args, known) {
  for (let i = 0; i < args.length; i += 1 + known[args[i]]) {
    if (!Object.hasOwn(known, args[i])) throw new Error(`unknown option ${args[i]} (options: ${Object.keys(known).join(', ')})`);
  }
}

// The directory after `name` on a command line, resolved; undefined without `name`.
function dirOption(args, name) {
  const at = args.indexOf(name);
  if (at < 0) return undefined;
  if (!args[at + 1]) throw new Error(`${name} needs a directory`);
  return path.resolve(args[at + 1]);
}

module.exports = {
  ROOT,
  PACKAGES,
  listPackages,
  binaryTargets,
  checkBinary,
  shown,
  prebuildPath,
  copyChecked,
  shippedIndex,
  tarballBase,
  checkOptions,
  dirOption,
};
