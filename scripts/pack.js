#!/usr/bin/env node
'use strict';
// npm run pack: one tarball per addon package, in dist/.
//   node scripts/pack.js [--prebuilds <dir>] [--out <dir>]
// Each package is staged in a temporary directory from an allow-list, so a
// tarball holds exactly: package.json, the loader (index.js and the shared
// packages/loader.js), the declarations, the constants, README.md (the
// addon's part of the repository README), LICENSE and the prebuilds of the
// package's own targets, each checked to be a binary for its target.
// Prebuilds come from <dir>/<package>/prebuilds/ (default: packages/, where
// scripts/gather-prebuilds.js puts them).
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { ROOT, PACKAGES, listPackages, prebuildPath, copyChecked, tarballBase, dirOption } = require('./pack-targets');

const OWN_FILES = ['package.json', 'index.js', 'index.d.ts', 'constants.js', 'constants.d.ts'];

// The lines of `text` from the heading line `heading` up to the next heading
// of the same or a higher level (of any level with `body`: the text before
// its first subsection).
function section(text, heading, { body = false } = {}) {
  const lines = text.split('\n');
  const start = lines.indexOf(heading);
  if (start < 0) throw new Error(`README.md has no section "${heading}"`);
  const level = heading.match(/^#+/)[0].length;
  const ends = (line) => /^#+ /.test(line) && (body || line.match(/^#+/)[0].length <= level);
  let end = start + 1;
  while (end < lines.length && !ends(lines[end])) end++;
  return lines.slice(start + 1, end).join('\n').trim();
}

// The package's README: its part of the repository README (`readme`).
function packageReadme(pkg, readme) {
  const tarball = `${tarballBase(pkg)}${pkg.version}.tgz`;
  return [
    `# ${pkg.name}`,
    '',
    `${pkg.description}.`,
    '',
    '## Install',
    '',
    `\`npm install ${tarball}\` (no dependencies). The package installs on every platform;`,
    `\`require('${pkg.name}')\` loads the binary for the running platform and architecture`,
    `(\`prebuilds/<platform>-<arch>/${pkg.binary}.node\`) and throws an Error naming the builds the`,
    `package has where there is none. \`require('${pkg.name}/constants')\` loads everywhere.`,
    '',
    '## API',
    '',
    section(readme, '## API reference', { body: true }),
    '',
    section(readme, `### ${pkg.name}`),
    '',
    '## Electron',
    '',
    section(readme, '### Electron'),
    '',
    '## Licence',
    '',
    'MIT, see LICENSE.',
    '',
  ].join('\n');
}

// Stages one package in `stage`; returns the prebuilds it holds.
function stagePackage(pkg, stage, prebuilds, readme) {
  const source = path.join(PACKAGES, pkg.dir);
  for (const file of OWN_FILES) fs.copyFileSync(path.join(source, file), path.join(stage, file));
  fs.copyFileSync(path.join(PACKAGES, 'loader.js'), path.join(stage, 'loader.js'));
  fs.copyFileSync(path.join(ROOT, 'LICENSE'), path.join(stage, 'LICENSE'));
  fs.writeFileSync(path.join(stage, 'README.md'), packageReadme(pkg, readme));
  const held = [];
  for (const target of Object.keys(pkg.builds)) {
    const file = prebuildPath(prebuilds, pkg, target);
    if (!fs.existsSync(file)) continue;
    copyChecked(file, target, path.join(stage, 'prebuilds', target, `${pkg.binary}.node`));
    held.push(target);
  }
  return held;
}

// Runs npm without a shell: the npm that runs this script (npm run pack),
// else on Windows the npm beside node.exe, else npm on PATH.
function npm(args, cwd) {
  const beside = path.join(path.dirname(process.execPath), 'node_modules', 'npm', 'bin', 'npm-cli.js');
  const cli = /\.c?js$/.test(process.env.npm_execpath || '') ? process.env.npm_execpath
    : process.platform === 'win32' && fs.existsSync(beside) ? beside : null;
  const options = { cwd, encoding: 'utf8' };
  return cli ? execFileSync(process.execPath, [cli, ...args], options) : execFileSync('npm', args, options);
}

// Returns [{ name, tarball, prebuilds }], one per package.
function pack({ prebuilds = PACKAGES, out = path.join(ROOT, 'dist') } = {}) {
  fs.mkdirSync(out, { recursive: true });
  const readme = fs.readFileSync(path.join(ROOT, 'README.md'), 'utf8');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'addon-pack-'));
  try {
    return listPackages().map((pkg) => {
      const stage = path.join(work, pkg.dir);
      fs.mkdirSync(stage);
      const held = stagePackage(pkg, stage, prebuilds, readme);
      const base = tarballBase(pkg);
      for (const old of fs.readdirSync(out)) {
        if (old.startsWith(base) && old.endsWith('.tgz')) fs.rmSync(path.join(out, old));
      }
      const report = JSON.parse(npm(['pack', stage, '--pack-destination', out, '--json', '--ignore-scripts', '--silent'], work));
      return { name: pkg.name, tarball: path.join(out, report[0].filename), prebuilds: held };
    });
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

if (require.main === module) {
  try {
    const args = process.argv.slice(2);
    for (const p of pack({ prebuilds: dirOption(args, '--prebuilds'), out: dirOption(args, '--out') })) {
      console.log(`pack: ${p.tarball} (prebuilds: ${p.prebuilds.join(', ') || 'none'})`);
    }
  } catch (error) {
    console.error(`pack: ${error.message}`);
    process.exit(1);
  }
}

module.exports = { pack, section };
