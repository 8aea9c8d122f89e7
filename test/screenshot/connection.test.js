'use strict';
// screenshot: the capture layer's X connection. The process holds one, which
// every capture shares (the size queries of a capture with sizes 0 too), so
// an X server that resets whenever its last client leaves (the X default)
// never resets between two captures. The suite's own Xvfb resets and logs
// each client that connects.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { runLinux, builds } = require('../harness');
const { startXvfb } = require('../xvfb');
const { decodePng } = require('./png');
const { onlyOn } = require('../lanes');
// What can change this suite's result: the library version, the compiler
// and the sanitizer (the connection is shared between threads and calls).
const BUILDS = builds({ differs: ['version', 'compiler', 'sanitizer'] });

const WIDTH = 640;
const HEIGHT = 400;
const CAPTURES = 100;

let work;
let log;
let xvfb;
before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'screenshot-connection-'));
  log = path.join(work, 'xvfb.log');
  xvfb = await startXvfb({ width: WIDTH, height: HEIGHT, reset: true, log });
});
after(() => {
  if (xvfb) xvfb.stop();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

const connects = () =>
  fs
    .readFileSync(log, 'utf8')
    .split('\n')
    .filter((l) => /client \d+ connected/.test(l)).length;

describe("screenshot's X connection", onlyOn('gnustep', "the connection is the X stand-in's"), () => {
  for (const build of BUILDS) {
    it(`${build.name}: ${CAPTURES} whole-screen captures on a resetting server write ${CAPTURES} files over one connection`, () => {
      const dir = fs.mkdtempSync(path.join(work, `${build.name}-`));
      const before = connects();
      const r = runLinux(
        build,
        'screenshot',
        (addon, record, require) => {
          const { join } = require('path');
          for (let i = 0; i < Number(process.env.CAPTURES); i++) record(addon.Capture(0, 0, 0, 0, join(process.env.DIR, `${i}.png`)));
        },
        { DISPLAY: xvfb.display, DIR: dir, CAPTURES: String(CAPTURES) },
      );
      assert.strictEqual(r.failure, null, r.stderr);
      assert.strictEqual(r.stderr, '');
      assert.deepStrictEqual(r.results, Array(CAPTURES).fill(null));
      // null for a capture that wrote nothing.
      const sizes = Array.from({ length: CAPTURES }, (_, i) => {
        const file = path.join(dir, `${i}.png`);
        if (!fs.existsSync(file)) return null;
        const png = decodePng(fs.readFileSync(file));
        return [png.width, png.height];
      });
      assert.deepStrictEqual(sizes, Array(CAPTURES).fill([WIDTH, HEIGHT]));
      assert.strictEqual(connects() - before, 1);
    });
  }
});
