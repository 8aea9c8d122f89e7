'use strict';
// Starts a private Xvfb display for a test or benchmark run and stops it by
// its PID. Xvfb picks a free display number itself (-displayfd), so parallel
// runs never collide; a run that restarts its own server names the number.
//
// Every server started here is stopped when the process exits, and also when
// it is ended by SIGINT, SIGTERM or SIGHUP (the signal is then raised again,
// so the process still ends the way the sender meant).
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const running = new Set();
const SIGNALS = ['SIGINT', 'SIGTERM', 'SIGHUP'];

// Newest first (a child before the server it uses, a server before the
// directory it lives in); one that fails does not keep the others running.
function stopAll() {
  for (const server of [...running].reverse()) {
    try {
      server.stop();
    } catch (error) {
      process.stderr.write(`cleanup: ${error.message}\n`);
    }
  }
}

function onSignal(signal) {
  stopAll();
  for (const s of SIGNALS) process.removeListener(s, onSignal);
  process.kill(process.pid, signal);
}

let installed = false;
function installCleanup() {
  if (installed) return;
  installed = true;
  process.once('exit', stopAll);
  for (const s of SIGNALS) process.once(s, onSignal);
}

// Where the pixels start in the XWD file that -fbdir keeps in step with the
// screen: after the header and the colour map (12 bytes per entry).
function pixelOffset(file) {
  const header = Buffer.alloc(100);
  const fd = fs.openSync(file, 'r');
  try {
    fs.readSync(fd, header, 0, header.length, 0);
  } finally {
    fs.closeSync(fd);
  }
  return { offset: header.readUInt32BE(0) + header.readUInt32BE(76) * 12, bytesPerLine: header.readUInt32BE(48) };
}

// Resolves to { display: ':N', number, pid, stop(), kill(), paint(bgrx) } once the
// server accepts clients.
//   display:     a display number to use instead of a free one (a restart)
//   framebuffer: keep the screen in a file, so paint() can set every pixel
//                (bgrx: width * height * 4 bytes, blue, green, red, unused)
//   reset:       reset the server whenever its last client leaves (the X
//                default; every other run keeps it with -noreset)
//   log:         a file for the server's own output, with a line for each
//                client that connects or leaves (-audit 4)
function startXvfbAsync({ width = 1280, height = 800, depth = 24, display, framebuffer = false, reset = false, log } = {}) {
  installCleanup();
  const fbdir = framebuffer ? fs.mkdtempSync(path.join(os.tmpdir(), 'xvfb-fb-')) : null;
  const args = [
    ...(display !== undefined ? [`:${display}`] : []),
    '-displayfd',
    '3',
    '-screen',
    '0',
    `${width}x${height}x${depth}`,
    '-nolisten',
    'tcp',
    ...(reset ? [] : ['-noreset']),
    ...(fbdir ? ['-fbdir', fbdir] : []),
    ...(log ? ['-audit', '4'] : []),
  ];
  const output = log ? fs.openSync(log, 'a') : 'ignore';
  const removeFbdir = () => {
    if (fbdir) fs.rmSync(fbdir, { recursive: true, force: true });
  };
  return new Promise((resolve, reject) => {
    const child = spawn('Xvfb', args, { stdio: ['ignore', 'ignore', output, 'pipe'], detached: false });
    if (log) fs.closeSync(output);
    const exited = new Promise((done) => child.on('exit', () => done()));
    let text = '';
    const fail = (error) => {
      clearTimeout(timer);
      try {
        child.kill('SIGKILL');
      } catch (_) {
        /* already gone */
      }
      removeFbdir();
      reject(error);
    };
    const timer = setTimeout(() => fail(new Error('Xvfb did not start')), 20000);
    child.on('error', fail);
    child.on('exit', (code, signal) => {
      if (!text.includes('\n')) fail(new Error(`Xvfb ended at start (${code ?? signal})`));
    });
    child.stdio[3].on('data', (chunk) => {
      text += chunk.toString();
      const m = text.match(/^(\d+)\n/);
      if (!m) return;
      clearTimeout(timer);
      child.stdio[3].destroy();
      child.unref();
      const server = {
        display: `:${m[1]}`,
        number: Number(m[1]),
        pid: child.pid,
        stop(signal = 'SIGTERM') {
          running.delete(server);
          try {
            process.kill(child.pid, signal);
          } catch (_) {
            /* already gone */
          }
          removeFbdir();
        },
        // The server dying at once, as a crashed display would; resolves
        // once it is gone (its display number is free again).
        kill() {
          server.stop('SIGKILL');
          return exited;
        },
        paint(bgrx) {
          if (!fbdir) throw new Error('paint needs a server started with framebuffer: true');
          const file = path.join(fbdir, 'Xvfb_screen0');
          const { offset, bytesPerLine } = pixelOffset(file);
          if (bytesPerLine !== width * 4 || bgrx.length !== width * height * 4) throw new Error('paint: not a 32-bit screen of this size');
          const fd = fs.openSync(file, 'r+');
          try {
            fs.writeSync(fd, bgrx, 0, bgrx.length, offset);
          } finally {
            fs.closeSync(fd);
          }
        },
      };
      running.add(server);
      resolve(server);
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A server on the given display number (a restart), or on a free high one:
// other runs take the lowest free number, so one of theirs could otherwise
// take ours while it is away. The old server's socket and lock file may stay
// behind a moment after it died; a few tries get past them.
async function serverOn(number, options = {}) {
  for (let attempt = 1; ; attempt++) {
    try {
      const display = number !== undefined ? number : 1000 + Math.floor(Math.random() * 30000);
      return await startXvfbAsync({ ...options, display });
    } catch (error) {
      if (attempt === 10) throw error;
      await sleep(100 * attempt);
    }
  }
}

// Kills `server` `kills` times while a host runs and starts it again on its
// number: `up` ms before each kill (plus up to 49 ms more, varied so that
// the kills land at different points of a request), `down` ms after it,
// and `settle` ms after the last start. `ready`, when given, is a file the
// host makes once it is at work: the first kill waits for it, so that a
// host slow to start (a sanitizer build, a loaded machine) still meets
// every kill. `lost`, when given, is a file the host makes when a call has
// failed: each restart waits for it too (and it is removed before each
// kill), so that every kill is seen to fail a call however long the host's
// calls take. `screen` is the size of each new server. `replaced(server)`
// hears of each new server (so that the caller can stop it, also when this
// throws); when the host ends first (`finished` settles), this throws.
async function killAndRestart(server, finished, { kills, up, down, settle = 0, ready, lost, screen, replaced = () => {} }) {
  const early = finished.then((r) => {
    throw new Error(`the host ended early (${r.status}, ${r.signal}): ${String(r.stderr).slice(-3000)}`);
  });
  early.catch(() => {});
  const step = (promise) => Promise.race([promise, early]);
  const made = async (file) => {
    const deadline = Date.now() + 120000;
    while (!fs.existsSync(file)) {
      if (Date.now() > deadline) throw new Error(`the host never made ${file}`);
      await step(sleep(20));
    }
  };
  if (ready) await made(ready);
  for (let k = 0; k < kills; k++) {
    await step(sleep(up + ((37 * k) % 50)));
    if (lost) fs.rmSync(lost, { force: true });
    await step(server.kill());
    await step(sleep(down));
    if (lost) await made(lost);
    server = await step(serverOn(server.number, screen));
    replaced(server);
  }
  if (settle) await step(sleep(settle));
  return server;
}

// Stops something else a run started (a child process) together with the
// servers, on exit or on a signal. Returns the function that forgets it.
function stopWithServers(stop) {
  installCleanup();
  const entry = {
    stop: () => {
      running.delete(entry);
      stop();
    },
  };
  running.add(entry);
  return () => running.delete(entry);
}

module.exports = { startXvfb: startXvfbAsync, serverOn, killAndRestart, stopWithServers };
