#!/usr/bin/env node
'use strict';
// npm run pack: one tarball per addon package, in dist/.
//   node scripts/pack.js [--prebuilds <dir>] [--out <dir>] [--require-all]
// Each package is staged in a temporary directory from an allow-list, so a
// tarball holds exactly: package.json, index.js (the package's own with the
// shared packages/loader.js joined in), the declarations (the loader's
// among them), the constants, README.md (the package's own page with the
// shared notes of packages/hosting.md), LICENSE and the prebuilds of the
// package's own targets, each checked to be a binary for its target.
// Prebuilds come from <dir>/<package>/prebuilds/ (default: packages/, where
// scripts/gather-prebuilds.js puts them). The staged package.json records
// the size and fingerprint of each ("desktopAddon.shipped"), which the
// loader checks before it loads one. Every run says which targets each tarball
// holds and which it lacks; with --require-all (a release) a lacking target
// fails the run before anything is packed.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { record: sums } = require('../packages/loader');
const { ROOT, PACKAGES, listPackages, prebuildPath, copyChecked, shippedIndex, tarballBase, checkOptions, dirOption } = require('./pack-targets');

const OWN_FILES = ['index.d.ts', 'constants.js', 'constants.d.ts'];
const SHARED_FILES = ['loader.d.ts'];

// The lines of `text` from the heading line `heading` up to the next heading
// of the same or a higher level (of any level with `body`: the text before
// its first subsection).
function section(text, heading, { body = false } = {}) {
  const lines = text.split('\n');
  const start = lines.indexOf(heading);
  if (start < 0) throw new Error(`no section "${heading}"`);
  const level = heading.match(/^#+/)[0].length;
  const ends = (line) => /^#+ /.test(line) && (body || line.match(/^#+/)[0].length <= level);
  let end = start + 1;
  while (end < lines.length && !ends(lines[end])) end++;
  return lines
    .slice(start + 1, end)
    .join('\n')
    .trim();
}

// The package's README: its own page, then the notes every package shares
// (bundlers, Electron), so that each npm page is whole by itself.
function packageReadme(pkg) {
  const own = fs.readFileSync(path.join(PACKAGES, pkg.dir, 'README.md'), 'utf8').trimEnd();
  const shared = fs.readFileSync(path.join(PACKAGES, 'hosting.md'), 'utf8').trimEnd();
  return `${own}\n\n${shared}\n`;
}

// What the loader checks a prebuild against: its size and sums.
const record = (file) => sums(fs.readFileSync(file));

// Stages one package in `stage`; returns the targets it holds and lacks.
function stagePackage(pkg, stage, prebuilds) {
  const source = path.join(PACKAGES, pkg.dir);
  for (const file of OWN_FILES) fs.copyFileSync(path.join(source, file), path.join(stage, file));
  for (const file of SHARED_FILES) fs.copyFileSync(path.join(PACKAGES, file), path.join(stage, file));
  fs.copyFileSync(path.join(ROOT, 'LICENSE'), path.join(stage, 'LICENSE'));
  fs.writeFileSync(path.join(stage, 'README.md'), packageReadme(pkg));
  const shipped = {};
  for (const target of Object.keys(pkg.builds)) {
    const file = prebuildPath(prebuilds, pkg, target);
    if (!fs.existsSync(file)) continue;
    const dest = path.join(stage, 'prebuilds', target, `${pkg.binary}.node`);
    copyChecked(file, target, dest);
    shipped[target] = record(dest);
  }
  const manifest = JSON.parse(fs.readFileSync(path.join(source, 'package.json'), 'utf8'));
  manifest.desktopAddon.shipped = shipped;
  fs.writeFileSync(path.join(stage, 'package.json'), `${JSON.stringify(manifest, null, 2)}\n`);
  fs.writeFileSync(path.join(stage, 'index.js'), shippedIndex(pkg.dir, manifest.desktopAddon));
  const held = Object.keys(shipped);
  return { held, lacking: Object.keys(pkg.builds).filter((t) => !held.includes(t)) };
}

// The error of a release pack with gaps: each package and the targets it lacks.
function gapError(staged) {
  const gaps = staged.filter((s) => s.lacking.length).map((s) => `${s.pkg.name} (${s.lacking.join(', ')})`);
  return new Error(`--require-all: no binary for ${gaps.join('; ')}; nothing was packed`);
}

// Runs npm without a shell: the npm that runs this script (npm run pack),
// else on Windows the npm beside node.exe, else npm on PATH.
function npm(args, cwd) {
  const beside = path.join(path.dirname(process.execPath), 'node_modules', 'npm', 'bin', 'npm-cli.js');
  const cli = /\.c?js$/.test(process.env.npm_execpath || '') ? process.env.npm_execpath : process.platform === 'win32' && fs.existsSync(beside) ? beside : null;
  const options = { cwd, encoding: 'utf8' };
  return cli ? execFileSync(process.execPath, [cli, ...args], options) : execFileSync('npm', args, options);
}

// Returns [{ name, tarball, prebuilds, lacking }], one per package (the
// targets its tarball holds and those it declares but lacks). requireAll:
// throws, packing nothing, when any package lacks a target.
function pack({ prebuilds = PACKAGES, out = path.join(ROOT, 'dist'), requireAll = false } = {}) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-pack-'));
  try {
    const staged = listPackages().map((pkg) => {
      const stage = path.join(work, pkg.dir);
      fs.mkdirSync(stage);
      return { pkg, stage, ...stagePackage(pkg, stage, prebuilds) };
    });
    if (requireAll && staged.some((s) => s.lacking.length)) throw gapError(staged);
    fs.mkdirSync(out, { recursive: true });
    return staged.map(({ pkg, stage, held, lacking }) => {
      const base = tarballBase(pkg);
      for (const old of fs.readdirSync(out)) {
        if (old.startsWith(base) && old.endsWith('.tgz')) fs.rmSync(path.join(out, old));
      }
      const report = JSON.parse(npm(['pack', stage, '--pack-destination', out, '--json', '--ignore-scripts', '--silent'], work));
      return { name: pkg.name, tarball: path.join(out, report[0].filename), prebuilds: held, lacking };
    });
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

if (require.main === module) {
  try {
    const args = process.argv.slice(2);
    checkOptions(args, { '--prebuilds': 1, '--out': 1, '--require-all': 0 });
    const packed = pack({ prebuilds: dirOption(args, '--prebuilds'), out: dirOption(args, '--out'), requireAll: args.includes('--require-all') });
    for (const p of packed) {
      console.log(`pack: ${p.tarball} holds ${p.prebuilds.join(', ') || 'no binary'}`);
      // stderr, so that it shows however quietly npm runs the script.
      if (p.lacking.length) {
        console.error(`pack: WARNING: ${p.name} lacks ${p.lacking.join(', ')}: require throws ERR_ADDON_NO_BUILD there`);
      }
    }
  } catch (error) {
    console.error(`pack: ${error.message}`);
    process.exit(1);
  }
}

module.exports = { pack, section, packageReadme };
