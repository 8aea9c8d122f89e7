'use strict';
// @desktop-addons/screenshot: the screenshot.node built for this platform
// (the loader), and capture(), which runs that binary's Capture on a worker
// thread of the package's own and answers with a promise.
const addon = require('./loader')(__dirname, 'screenshot');

// capture() in short:
// - One worker per JavaScript thread that uses capture(), started on its
//   first call and kept; it loads the same binary through the same loader.
//   Calls run one after the other, in the order they were made. While one
//   runs the worker keeps the host alive, as any pending I/O does; idle, it
//   does not (unref). A worker that ended (it could not load the binary, or
//   it died) fails the call it was running, and the next call starts another.
// - The promise resolves with path when this call wrote a PNG file there:
//   a regular file that was not there before, or whose identity, size or
//   times changed, starting with the PNG signature. Otherwise it rejects
//   with ERR_CAPTURE_NOT_WRITTEN (Capture answers null either way and logs
//   its failure line as it always does), or with ERR_SCREEN_ACCESS when the
//   host has no screen-recording access (the user grants it in System
//   Settings; Capture then writes nothing and logs one line). Capture puts
//   only a whole file at path (renamed into place, or written in place after
//   reserving its room), and a capture in progress finishes before its
//   thread stops, so the worker or the host ending never leaves a partial
//   file at path.
// - Numbers that are not finite and a path that is not a string are refused
//   with ERR_INVALID_ARG_TYPE before any thread is involved; everything else
//   goes to Capture as it is.

// The worker's code: the package has no other file.
const WORKER = `
const fs = require('fs');
const { parentPort, workerData } = require('worker_threads');
// The package itself: its loader, checking and loading the same binary.
const addon = require(workerData);
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const stat = (file) => {
  try {
    return fs.statSync(file, { bigint: true });
  } catch {
    return null;
  }
};
const changed = (before, after) => before === null || ['dev', 'ino', 'size', 'mtimeNs', 'ctimeNs'].some((k) => before[k] !== after[k]);
const startsAsPng = (file) => {
  const head = Buffer.alloc(PNG.length);
  let fd;
  try {
    fd = fs.openSync(file, 'r');
    return fs.readSync(fd, head, 0, head.length, 0) === head.length && head.equals(PNG);
  } catch {
    return false;
  } finally {
    if (fd !== undefined) fs.closeSync(fd);
  }
};
parentPort.on('message', ({ id, args }) => {
  const file = args[4];
  const before = stat(file);
  addon.Capture(...args);
  const after = stat(file);
  const written = after !== null && after.isFile() && changed(before, after) && startsAsPng(file);
  // Why nothing was written, where the addon can tell: no access.
  const access = written || addon.ScreenAccess();
  parentPort.postMessage({ id, written, access });
});
`;

const NUMBERS = ['x', 'y', 'width', 'height'];

// What was given, in the words of Node's own ERR_INVALID_ARG_TYPE.
function received(value, number) {
  if (value === null || value === undefined) return String(value);
  if (typeof value === 'number') return number ? String(value) : `type number (${value})`;
  return `type ${typeof value}`;
}

function invalid(name, expected, value) {
  const error = new TypeError(`The "${name}" argument must be ${expected}. Received ${received(value, name !== 'path')}`);
  error.code = 'ERR_INVALID_ARG_TYPE';
  return error;
}

function notWritten(path, why, cause) {
  const error = new Error(`No PNG was written at ${path}${why ? `: ${why}` : ''}`, cause ? { cause } : undefined);
  error.code = 'ERR_CAPTURE_NOT_WRITTEN';
  error.path = path;
  return error;
}

function noScreenAccess(path) {
  // Read here, not at load: a second module would cost every require.
  const { SCREEN_ACCESS_LOG } = require('./constants');
  const error = new Error(
    `No PNG was written at ${path}: this app has no Screen Recording access. ` +
      'The user grants it in System Settings > Privacy & Security > Screen Recording ' +
      "(requestScreenAccess() shows the system's prompt), then restarts the app.",
  );
  error.code = 'ERR_SCREEN_ACCESS';
  error.path = path;
  error.log = SCREEN_ACCESS_LOG + path;
  return error;
}

let worker = null;
let running = null;
const waiting = [];
let calls = 0;

function startWorker() {
  const { Worker } = require('worker_threads');
  const path = require('path');
  // Its own standard streams, so that the host's are never set up on its
  // behalf (Node turns a piped standard output non-blocking when it does).
  const started = new Worker(WORKER, {
    eval: true,
    stdout: true,
    stderr: true,
    workerData: path.join(__dirname, 'index.js'),
  });
  let failure = null;
  started.on('message', ({ id, written, access }) => {
    const call = running;
    if (call === null || call.id !== id) return;
    running = null;
    if (written) call.resolve(call.args[4]);
    else if (!access) call.reject(noScreenAccess(call.args[4]));
    else call.reject(notWritten(call.args[4]));
    next();
  });
  started.on('error', (error) => {
    failure = error;
  });
  started.on('exit', (code) => {
    if (worker === started) worker = null;
    const call = running;
    if (call === null) return;
    running = null;
    call.reject(notWritten(call.args[4], `the capture thread ended (${failure ? failure.message : `exit code ${code}`})`, failure));
    next();
  });
  return started;
}

function next() {
  if (running !== null) return;
  if (waiting.length === 0) {
    if (worker !== null) worker.unref();
    return;
  }
  running = waiting.shift();
  try {
    if (worker === null) worker = startWorker();
    worker.ref();
    worker.postMessage({ id: running.id, args: running.args });
  } catch (error) {
    // No thread could be started (resources): this call fails, the next tries again.
    const call = running;
    running = null;
    call.reject(notWritten(call.args[4], `no capture thread could be started (${error.message})`, error));
    next();
  }
}

function capture(x, y, width, height, path) {
  const args = [x, y, width, height, path];
  for (const [i, name] of NUMBERS.entries()) {
    if (typeof args[i] !== 'number' || !Number.isFinite(args[i])) {
      return Promise.reject(invalid(name, 'a finite number', args[i]));
    }
  }
  if (typeof path !== 'string') return Promise.reject(invalid('path', 'of type string', path));
  return new Promise((resolve, reject) => {
    waiting.push({ id: ++calls, args, resolve, reject });
    next();
  });
}

// Whether this host may record the screen; never asks the user.
const screenAccess = () => addon.ScreenAccess();

// Shows the system's prompt for screen-recording access (once per app; later
// calls only answer); whether the host has the access now. macOS grants it
// to a running app only after a restart.
const requestScreenAccess = () => addon.RequestScreenAccess();

module.exports = { ...addon, capture, screenAccess, requestScreenAccess };
// The export names for ES module importers: Node reads them from this
// statement, which never runs (the addon's table is known only once loaded).
0 && (module.exports = { Capture, ScreenAccess, RequestScreenAccess, capture, screenAccess, requestScreenAccess });
