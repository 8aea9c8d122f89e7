'use strict';
// Full-colour screen contents for a framebuffer Xvfb (test/xvfb.js paint()):
// each is width * height * 4 bytes in the server's order (blue, green, red,
// unused) and the same every time, so a decoded capture can be compared with
// it pixel for pixel. They are the contents an encoder finds hard or easy:
//   noisy    gradients under per-pixel noise (little to compress)
//   smooth   plain gradients (long runs and small steps between rows)
//   desktop  a wallpaper, windows with text-like glyphs, a taskbar, a photo
const SCREENS = {
  noisy: { width: 1920, height: 1080, draw: noisy },
  smooth: { width: 1920, height: 1080, draw: smooth },
  desktop: { width: 1280, height: 800, draw: desktop },
};

// xorshift32: the same pseudo-random sequence on every run.
function random(seed) {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state;
  };
}

const clamp = (v) => (v < 0 ? 0 : v > 255 ? 255 : v);

function canvas(width, height) {
  const bgrx = Buffer.alloc(width * height * 4);
  const set = (x, y, r, g, b) => {
    const i = (y * width + x) * 4;
    bgrx[i] = b;
    bgrx[i + 1] = g;
    bgrx[i + 2] = r;
  };
  const fill = (x0, y0, w, h, r, g, b) => {
    for (let y = y0; y < y0 + h; y++) for (let x = x0; x < x0 + w; x++) set(x, y, r, g, b);
  };
  return { bgrx, set, fill };
}

function noisy(width, height) {
  const { bgrx, set } = canvas(width, height);
  const next = random(0x9e3779b9);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const n = next();
      set(
        x,
        y,
        clamp((((x * 255) / (width - 1)) | 0) + (n & 31) - 16),
        clamp((((y * 255) / (height - 1)) | 0) + ((n >>> 8) & 31) - 16),
        clamp(((((x + y) * 255) / (width + height - 2)) | 0) + ((n >>> 16) & 31) - 16),
      );
    }
  }
  return bgrx;
}

function smooth(width, height) {
  const { bgrx, set } = canvas(width, height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      set(x, y, ((x * 255) / (width - 1)) | 0, ((y * 255) / (height - 1)) | 0, 255 - ((((x + y) * 255) / (width + height - 2)) | 0));
    }
  }
  return bgrx;
}

function desktop(width, height) {
  const { bgrx, set, fill } = canvas(width, height);
  const next = random(0x2545f491);
  // Wallpaper: a vertical gradient.
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) set(x, y, 20 + (((y * 40) / height) | 0), 60 + (((y * 80) / height) | 0), 120 + (((y * 100) / height) | 0));
  }
  // Windows: border, title bar, white body with lines of 6x9 glyphs.
  const windows = [
    [60, 50, 700, 480],
    [420, 160, 760, 520],
    [900, 40, 340, 300],
  ];
  for (const [wx, wy, ww, wh] of windows) {
    fill(wx, wy, ww, wh, 90, 90, 90);
    for (let y = 1; y < 29; y++) fill(wx + 1, wy + y, ww - 2, 1, 200 - y * 2, 200 - y * 2, 210 - y * 2);
    fill(wx + 1, wy + 29, ww - 2, wh - 30, 255, 255, 255);
    for (let ly = wy + 40; ly + 9 < wy + wh - 8; ly += 16) {
      let lx = wx + 10;
      const end = wx + 10 + (next() % (ww - 40));
      while (lx + 6 < end) {
        const word = 2 + (next() % 8);
        for (let c = 0; c < word && lx + 6 < wx + ww - 10; c++, lx += 7) {
          const bits = next();
          for (let gy = 0; gy < 9; gy++)
            for (let gx = 0; gx < 5; gx++) {
              if ((bits >>> ((gy * 5 + gx) % 32)) & 1) set(lx + gx, ly + gy, 30, 30, 40);
            }
        }
        lx += 7;
      }
    }
  }
  // A photo inside the second window.
  for (let y = 0; y < 200; y++) {
    for (let x = 0; x < 320; x++) {
      const n = next();
      set(800 + x, 420 + y, clamp(100 + (x >> 1) + (n & 15)), clamp(60 + y + ((n >>> 8) & 15)), clamp(40 + ((n >>> 16) & 15)));
    }
  }
  // Taskbar with icons.
  fill(0, height - 40, width, 40, 32, 34, 40);
  for (let i = 0; i < 12; i++) {
    const v = next();
    fill(10 + i * 44, height - 34, 28, 28, 60 + (v & 127), 60 + ((v >>> 8) & 127), 60 + ((v >>> 16) & 127));
  }
  return bgrx;
}

// The first pixel where a decoded PNG (png.js) differs from the part of the
// screen bgrx (width pixels a row) whose top left corner is (left, top), or
// null when every pixel matches.
function firstDifference(png, bgrx, width, left = 0, top = 0) {
  for (let y = 0; y < png.height; y++) {
    for (let x = 0; x < png.width; x++) {
      const got = png.pixel(x, y);
      const i = ((top + y) * width + left + x) * 4;
      if (got[0] !== bgrx[i + 2] || got[1] !== bgrx[i + 1] || got[2] !== bgrx[i]) {
        return `pixel (${x}, ${y}) is ${got}, the screen shows ${[bgrx[i + 2], bgrx[i + 1], bgrx[i]]}`;
      }
    }
  }
  return null;
}

module.exports = { SCREENS, firstDifference };
