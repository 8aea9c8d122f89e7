'use strict';
// What the README, CONTRIBUTING.md and docs/ cite must exist: the files and
// folders of the tree they name, the pages they link, the npm scripts and the
// presets they tell a reader to run. A rename that forgets its docs fails here.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const ROOT = path.join(__dirname, '..', '..');
const PAGES = [
  'README.md',
  'CONTRIBUTING.md',
  ...fs
    .readdirSync(path.join(ROOT, 'docs'))
    .filter((f) => f.endsWith('.md'))
    .map((f) => `docs/${f}`),
];
// Folders of the tree itself; build/, dist/ and .cache/ are made by the tools.
const TRACKED = /^(utils|modules|platform|packages|test|scripts|bench|cmake|docs|\.github|\.ci)\//;
const PATTERN = /[<>*{}$]/; // a pattern of paths, not one path

const text = (page) => fs.readFileSync(path.join(ROOT, page), 'utf8');
const scripts = Object.keys(require(path.join(ROOT, 'package.json')).scripts);
const presets = JSON.parse(text('CMakePresets.json')).configurePresets.map((p) => p.name);

for (const page of PAGES) {
  test(`${page} cites what exists`, () => {
    const body = text(page);
    const missing = [];
    // `path/in/the/tree` (a trailing ":line" or "#anchor" is not part of it)
    for (const [, cited] of body.matchAll(/`([^`\s]+)`/g)) {
      const file = cited.replace(/[:#].*$/, '');
      if (TRACKED.test(file) && !PATTERN.test(file) && !fs.existsSync(path.join(ROOT, file))) missing.push(`file ${cited}`);
    }
    // [text](relative link)
    for (const [, link] of body.matchAll(/\]\(([^)\s]+)\)/g)) {
      if (/^[a-z]+:|^#/.test(link)) continue;
      const file = path.join(ROOT, path.dirname(page), link.replace(/#.*$/, ''));
      if (!fs.existsSync(file)) missing.push(`link ${link}`);
    }
    for (const [, name] of body.matchAll(/npm run ([\w:-]+)/g)) if (!scripts.includes(name)) missing.push(`npm script ${name}`);
    for (const [, name] of body.matchAll(/--preset[ =]([\w-]+)/g)) if (!presets.includes(name)) missing.push(`preset ${name}`);
    assert.deepStrictEqual(missing, []);
  });
}
