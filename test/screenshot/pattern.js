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

module.exports = { drawPattern, expected };
