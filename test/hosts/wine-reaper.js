'use strict';
// Waits for the owner of a Wine test prefix to end, then stops that
// prefix's server and removes its directory. Started detached by wine.js.
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const [owner, dir, wineserver] = process.argv.slice(2);
// `node --test test/` runs every file here: without arguments there is nothing to do.
if (!owner) process.exit(0);
const alive = () => {
  try {
    process.kill(Number(owner), 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
};
const timer = setInterval(() => {
  if (alive()) return;
  clearInterval(timer);
  spawnSync(wineserver, ['-k'], { stdio: 'ignore', env: { ...process.env, WINEPREFIX: path.join(dir, 'prefix') }, timeout: 30000 });
  fs.rmSync(dir, { recursive: true, force: true });
}, 500);
