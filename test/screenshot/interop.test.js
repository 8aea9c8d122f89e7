'use strict';
// screenshot: the PNG files read right in every decoder at hand, not only in
// zlib. Screens that encoders find hard or easy are shown on a private Xvfb
// through its framebuffer; each build captures them, the files of every
// build must be the same bytes, and one set is read by each decoder (npm's
// pngjs, fast-png and upng-js; Debian's pngcheck and Pillow; node's zlib
// through png.js) and compared pixel for pixel with the screen.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { runLinux, linuxBuilds } = require('../harness');
const { startXvfb } = require('../xvfb');
const { decodePng, chunks } = require('./png');
const { SCREENS } = require('./screens');
const { onlyOn } = require('../lanes');

const WIDTH = 1920;
const HEIGHT = 1080;
// The longest IDAT chunk any decoder should meet here: libpng and zlib-based
// writers cut their streams far below a chunk length's limit (2^31 - 1).
const LONGEST_IDAT = 1 << 20;

const grey = (v) => [v, v, v];
function paint(colour) {
  const bgrx = Buffer.alloc(WIDTH * HEIGHT * 4);
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) {
      const [r, g, b] = colour(x, y);
      bgrx.writeUInt32LE(((r << 16) | (g << 8) | b) >>> 0, (y * WIDTH + x) * 4);
    }
  }
  return bgrx;
}

// Each screen with the rectangles captured from it. The one-pixel
// checkerboard is all literals to a deflate coder (no pixel repeats the one
// before it), the longest run of them a decoder meets.
const CASES = [
  { name: 'flat', draw: () => paint(() => [0x30, 0x60, 0xa0]), rects: [[0, 0, WIDTH, HEIGHT]] },
  { name: 'noise', draw: () => SCREENS.noisy.draw(WIDTH, HEIGHT), rects: [[0, 0, WIDTH, HEIGHT]] },
  // Nothing to compress: stored blocks, and chunks cut after them.
  {
    name: 'random',
    draw: () => {
      let n = 0x2545f491;
      return paint(() => {
        n ^= n << 13;
        n ^= n >>> 17;
        n ^= n << 5;
        return [n & 255, (n >>> 8) & 255, (n >>> 16) & 255];
      });
    },
    rects: [
      [0, 0, WIDTH, HEIGHT],
      [0, 0, 97, 3],
    ],
  },
  // Noise the encoder stores from a sample, next to flat bands it codes: the
  // stream goes from one kind of block to the other and back.
  {
    name: 'noise between flat bands',
    draw: () => {
      let n = 0x6b43a9b5;
      return paint((x, y) => {
        n ^= n << 13;
        n ^= n >>> 17;
        n ^= n << 5;
        return y % 64 < 8 ? [0x20, 0x80, 0x40] : [n & 255, (n >>> 8) & 255, (n >>> 16) & 255];
      });
    },
    rects: [
      [0, 0, WIDTH, HEIGHT],
      [5, 50, 1001, 300],
    ],
  },
  {
    name: 'one-pixel checkerboard',
    draw: () => paint((x, y) => grey((x + y) & 1 ? 255 : 0)),
    rects: [
      [0, 0, WIDTH, HEIGHT],
      [3, 4, 1, 1],
      [1, 0, 640, 1],
    ],
  },
  { name: 'gradients', draw: () => SCREENS.smooth.draw(WIDTH, HEIGHT), rects: [[0, 0, WIDTH, HEIGHT]] },
  {
    name: 'desktop',
    draw: () => SCREENS.desktop.draw(WIDTH, HEIGHT),
    rects: [
      [0, 0, WIDTH, HEIGHT],
      [7, 3, 333, 201],
    ],
  },
];

// The rectangle of the screen as RGB bytes, row after row.
function expectedRgb(bgrx, [left, top, w, h]) {
  const out = Buffer.alloc(w * h * 3);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = ((top + y) * WIDTH + left + x) * 4;
      out.set([bgrx[i + 2], bgrx[i + 1], bgrx[i]], (y * w + x) * 3);
    }
  }
  return out;
}

// RGB bytes of decoded pixels with `channels` bytes each.
function rgbOf(data, channels) {
  const bytes = Buffer.from(data.buffer, data.byteOffset, data.byteLength);
  if (channels === 3) return bytes;
  const out = Buffer.alloc((bytes.length / channels) * 3);
  for (let i = 0, o = 0; i < bytes.length; i += channels, o += 3) out.set(bytes.subarray(i, i + 3), o);
  return out;
}

// Each decoder: file -> { width, height, rgb }.
let fastPng;
const PILLOW =
  'import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n' +
  'sys.stdout.write("%d %d\\n" % im.size)\nsys.stdout.flush()\nsys.stdout.buffer.write(im.convert("RGB").tobytes())\n';
const DECODERS = {
  zlib: (file) => {
    const png = decodePng(fs.readFileSync(file));
    return { width: png.width, height: png.height, rgb: rgbOf(png.data, png.channels) };
  },
  pngjs: (file) => {
    const png = require('pngjs').PNG.sync.read(fs.readFileSync(file));
    return { width: png.width, height: png.height, rgb: rgbOf(png.data, 4) };
  },
  'fast-png': (file) => {
    const png = fastPng.decode(fs.readFileSync(file));
    return { width: png.width, height: png.height, rgb: rgbOf(png.data, png.channels) };
  },
  'upng-js': (file) => {
    const UPNG = require('upng-js');
    const png = UPNG.decode(fs.readFileSync(file));
    return { width: png.width, height: png.height, rgb: rgbOf(new Uint8Array(UPNG.toRGBA8(png)[0]), 4) };
  },
  Pillow: (file) => {
    const out = execFileSync('/usr/bin/python3', ['-c', PILLOW, file], { maxBuffer: 64 << 20 });
    const end = out.indexOf(10);
    const [width, height] = out.toString('latin1', 0, end).split(' ').map(Number);
    return { width, height, rgb: out.subarray(end + 1) };
  },
};

// How far a decoded image is from the expected pixels: null when equal.
function difference(got, rgb, w, h) {
  if (got.width !== w || got.height !== h) return `size ${got.width}x${got.height}, expected ${w}x${h}`;
  if (got.rgb.equals(rgb)) return null;
  let wrong = 0;
  let first = -1;
  for (let i = 0; i < w * h; i++) {
    if (got.rgb.compare(rgb, i * 3, i * 3 + 3, i * 3, i * 3 + 3) !== 0) {
      if (first < 0) first = i;
      wrong++;
    }
  }
  return `${wrong} wrong pixels, the first at (${first % w}, ${Math.floor(first / w)})`;
}

describe('screenshot PNG files in every decoder', onlyOn('gnustep', 'paints the screen through an Xvfb framebuffer'), () => {
  let xvfb;
  let work;
  before(async () => {
    fastPng = await import('fast-png');
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'screenshot-interop-'));
    xvfb = await startXvfb({ width: WIDTH, height: HEIGHT, framebuffer: true });
  });
  after(() => {
    if (xvfb) xvfb.stop();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  for (const { name, draw, rects } of CASES) {
    describe(`${name} screen`, () => {
      let screen;
      // Captured by every build; the first build's file stands for all.
      let files;
      before(() => {
        screen = draw();
        xvfb.paint(screen);
        files = rects.map((_, i) => path.join(work, `${name.replace(/\W/g, '-')}-${i}`));
        for (const build of linuxBuilds()) {
          const r = runLinux(
            build,
            'screenshot',
            (addon, record) => {
              for (const [rect, file] of JSON.parse(process.env.CALLS)) record(addon.Capture(...rect, file));
            },
            { DISPLAY: xvfb.display, CALLS: JSON.stringify(rects.map((rect, i) => [rect, `${files[i]}-${build.name}.png`])) },
          );
          assert.strictEqual(r.failure, null, `${build.name}: ${r.stderr}`);
        }
      });

      it('every build writes the same bytes, in IDAT chunks of at most 1 MiB', () => {
        const [first, ...others] = linuxBuilds();
        rects.forEach((rect, i) => {
          const bytes = fs.readFileSync(`${files[i]}-${first.name}.png`);
          for (const build of others) assert.ok(fs.readFileSync(`${files[i]}-${build.name}.png`).equals(bytes), `${build.name}, ${rect}`);
          const idat = chunks(bytes)
            .filter((c) => c.type === 'IDAT')
            .map((c) => c.body.length);
          assert.ok(Math.max(...idat) <= LONGEST_IDAT, `${rect}: IDAT chunks of ${idat}`);
          // A stream longer than a chunk is cut into several.
          const stream = idat.reduce((a, b) => a + b, 0);
          if (stream > LONGEST_IDAT) assert.ok(idat.length > 1, `${rect}: ${stream} bytes in one IDAT chunk`);
        });
      });

      it('pngcheck finds the files valid', () => {
        for (const i of rects.keys()) {
          const out = execFileSync('pngcheck', [`${files[i]}-${linuxBuilds()[0].name}.png`]).toString();
          assert.match(out, /^OK: /, out);
        }
      });

      for (const [decoder, decode] of Object.entries(DECODERS)) {
        it(`${decoder} reads every pixel`, () => {
          rects.forEach((rect, i) => {
            const got = decode(`${files[i]}-${linuxBuilds()[0].name}.png`);
            assert.strictEqual(difference(got, expectedRgb(screen, rect), rect[2], rect[3]), null, `${rect}`);
          });
        });
      }
    });
  }
});
