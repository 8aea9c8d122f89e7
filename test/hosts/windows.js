'use strict';
// The Windows host: the child is the real node.exe running this suite
// (process.execPath), no Wine; the same run() shape as hosts/linux.js and
// the parts of hosts/wine.js the ostrel suites call (runProgram,
// renamedNode, stop). Paths are Windows paths already.
// Output bytes are what Windows gives: the addon's C stdio is text mode, so
// its "\n" arrives as "\r\n"; JavaScript's own writes keep "\n".
const fs = require('fs');
const os = require('os');
const path = require('path');
const copyAs = require('./copy-as');
const { spawnSync } = require('child_process');

const NODE_EXE = process.execPath;

// What every Windows process expects besides the scenario's own variables
// (without SystemRoot, for one, node.exe cannot start its crypto or its
// sockets); none of them steers an addon.
const SYSTEM = ['SystemRoot', 'SystemDrive', 'windir', 'ComSpec', 'PATHEXT', 'TEMP', 'TMP', 'USERPROFILE', 'LOCALAPPDATA', 'APPDATA'];
function windowsEnv(env) {
  const full = {};
  for (const key of SYSTEM) if (process.env[key] !== undefined) full[key] = process.env[key];
  return { ...full, ...env };
}

// This process's directory (the outputs, renamed copies), removed by stop().
let dir;
const ownDir = () => dir || (dir = fs.mkdtempSync(path.join(os.tmpdir(), 'windows-host-')));
let outputs = 0;
// Runs a Windows program (node.exe unless `file` says otherwise) with its
// standard output and error on regular files, read after it exits, as the
// Wine host does: the batch runner cuts each call's output at the file's
// size, which a pipe does not have.
function runProgram(file, args, { env = {}, timeout = 60000, cwd } = {}) {
  const base = path.join(ownDir(), `out-${process.pid}-${++outputs}`);
  const fds = [fs.openSync(`${base}.stdout`, 'w+'), fs.openSync(`${base}.stderr`, 'w+')];
  let done;
  try {
    done = spawnSync(file, args, {
      env: windowsEnv({ PATH: process.env.PATH, ...env }),
      stdio: ['ignore', ...fds],
      timeout,
      cwd,
      // No windowsHide: its hidden show state would also reach the first
      // window the child shows, which the window suites need visible.
    });
  } finally {
    fds.forEach((fd) => fs.closeSync(fd));
  }
  const [stdout, stderr] = ['stdout', 'stderr'].map((name) => {
    const bytes = fs.readFileSync(`${base}.${name}`);
    fs.rmSync(`${base}.${name}`, { force: true });
    return bytes;
  });
  if (done.error && done.error.code !== 'ETIMEDOUT') throw done.error;
  return { stdout, stderr: stderr.toString('utf8'), status: done.status, signal: done.signal };
}

// The harness's host interface. `exe` runs node.exe under another file name.
function run({ childScript, env, timeout, exe }) {
  return runProgram(exe || NODE_EXE, [childScript], { env, timeout });
}

// A copy of node.exe under another file name, in this process's directory.
function renamedNode(name) {
  return copyAs(NODE_EXE, path.join(ownDir(), path.basename(name)));
}

function stop() {
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
  dir = undefined;
}

module.exports = { name: 'windows', run, runProgram, toHostPath: (p) => p, renamedNode, stop, NODE_EXE };
