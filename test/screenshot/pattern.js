'use strict';
// Known content for the private Xvfb: a two-colour pattern with no period,
// tiled onto the root window by xsetroot from a screen-sized bitmap, so that
// every captured pixel tells whether the rectangle sits where it should.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const FOREGROUND = [0xff, 0x80, 0x10];
const BACKGROUND = [0x00, 0x40, 0xc0];
const hex = (rgb) => `#${rgb.map((c) => c.toString(16).padStart(2, '0')).join('')}`;

// Pseudo-random bit per pixel: any shift of the rectangle shows.
const bit = (x, y) => ((Math.imul(x + 1, 73856093) ^ Math.imul(y + 1, 19349663)) >>> 11) & 1;
const expected = (x, y) => (bit(x, y) ? FOREGROUND : BACKGROUND);

function drawPattern(display, width, height) {
  const rowBytes = Math.ceil(width / 8);
  const bytes = Buffer.alloc(rowBytes * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (bit(x, y)) bytes[y * rowBytes + (x >> 3)] |= 1 << (x & 7);
    }
  }
  const items = Array.from(bytes, (b) => `0x${b.toString(16).padStart(2, '0')}`);
  const text = `#define p_width ${width}\n#define p_height ${height}\nstatic unsigned char p_bits[] = {\n${items.join(',')}\n};\n`;
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'pattern-')), 'pattern.xbm');
  fs.writeFileSync(file, text);
  execFileSync('xsetroot', ['-bitmap', file, '-fg', hex(FOREGROUND), '-bg', hex(BACKGROUND)], {
    env: { PATH: process.env.PATH, DISPLAY: display },
  });
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
}

// Where a decoded PNG differs from the pattern's rectangle [x, y, width,
// height]: a sentence naming the first wrong pixel, or null.
function mismatch(png, [x, y, width, height]) {
  if (png.width !== width || png.height !== height) return `${png.width}x${png.height}, not ${width}x${height}`;
  for (let row = 0; row < height; row++) {
    for (let column = 0; column < width; column++) {
      const got = png.pixel(column, row);
      const want = expected(x + column, y + row);
      if (got[0] !== want[0] || got[1] !== want[1] || got[2] !== want[2]) {
        return `pixel (${column}, ${row}) is ${got}, screen (${x + column}, ${y + row}) shows ${want}`;
      }
    }
  }
  return null;
}

module.exports = { drawPattern, expected, mismatch };
