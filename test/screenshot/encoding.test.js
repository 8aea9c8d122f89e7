'use strict';
// screenshot: the PNG files keep every pixel of full-colour screens. Each
// screen is shown on a private Xvfb of its own size through its framebuffer
// file; the files are decoded here (node's zlib checks the stream and its
// checksum, png.js the chunk CRCs) and compared pixel by pixel.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { runLinux, builds } = require('../harness');
const { startXvfb } = require('../xvfb');
const { decodePng } = require('./png');
const { SCREENS, firstDifference } = require('./screens');
const { onlyOn } = require('../lanes');
// What can change this suite's result: the library version, the compiler
// (Objective-C++, which gcc and clang compile differently) and the sanitizer.
const BUILDS = builds({ differs: ['version', 'compiler', 'sanitizer'] });

// Besides the benchmark's screens: one colour everywhere, so that runs of
// equal pixels cross rows and blocks.
const CASES = {
  ...SCREENS,
  plain: { width: 1024, height: 768, draw: (w, h) => Buffer.alloc(w * h * 4, Buffer.from([0x30, 0x60, 0xa0, 0])) },
};

// [x, y, width, height] on a width x height screen: the whole screen and
// narrow or odd-sized parts of it, at the edges too.
const rectangles = (width, height) => [
  [0, 0, width, height],
  [0, 0, 1, 1],
  [5, 7, 3, 2],
  [0, height - 1, width, 1], // the last row alone
  [width - 1, 0, 1, height], // the last column alone
  [width - 7, 11, 7, 29],
  [101, 3, width - 203, height - 5],
];

let work;
before(() => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'screenshot-encoding-'));
});
after(() => {
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

for (const [name, { width, height, draw }] of Object.entries(CASES)) {
  describe(`screenshot encoding, ${name} screen ${width}x${height}`, onlyOn('gnustep', 'paints the screen through an Xvfb framebuffer'), () => {
    let xvfb;
    const screen = draw(width, height);
    before(async () => {
      xvfb = await startXvfb({ width, height, framebuffer: true });
      xvfb.paint(screen);
    });
    after(() => {
      if (xvfb) xvfb.stop();
    });

    for (const build of BUILDS) {
      it(`${build.name}: every pixel of every rectangle`, () => {
        const parts = rectangles(width, height);
        const files = parts.map((_, i) => path.join(work, `${name}-${build.name}-${i}.png`));
        const r = runLinux(
          build,
          'screenshot',
          (addon, record) => {
            for (const [rect, file] of JSON.parse(process.env.CALLS)) record(addon.Capture(...rect, file));
          },
          { DISPLAY: xvfb.display, CALLS: JSON.stringify(parts.map((rect, i) => [rect, files[i]])) },
        );
        assert.strictEqual(r.failure, null);
        assert.strictEqual(r.stdout, '');
        assert.deepStrictEqual(
          r.results,
          parts.map(() => null),
        );
        parts.forEach(([x, y, w, h], i) => {
          const png = decodePng(fs.readFileSync(files[i]));
          assert.deepStrictEqual([png.width, png.height], [w, h], `${[x, y, w, h]}`);
          assert.strictEqual(firstDifference(png, screen, width, x, y), null, `${[x, y, w, h]}`);
        });
      });
    }
  });
}
