'use strict';
// The Node lines the package check runs in: the runner's node (when it is
// not one of them), and the official Linux x86-64 binaries of each
// supported line pinned in scripts/node-linux-x64.pin (setup unpacks them into
// .cache/node-linux/<version>/node). Each line is a harness host whose
// child is that node binary.
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { ROOT } = require('../harness');

function lineHost(exe) {
  const run = ({ childScript, env, timeout }) => {
    const done = spawnSync(exe, [childScript], { env, encoding: 'buffer', timeout: timeout || 60000 });
    if (done.error) throw done.error;
    return { stdout: done.stdout, stderr: done.stderr.toString('utf8'), status: done.status, signal: done.signal };
  };
  return { name: 'linux', run, toHostPath: (p) => p };
}

// [{ name, version, exe, host, missing }]: missing says why a pinned line
// cannot run (setup has not fetched it).
function nodeLines() {
  const pin = fs.readFileSync(path.join(ROOT, 'scripts', 'node-linux-x64.pin'), 'utf8');
  const pinned = [...pin.matchAll(/^line=(\S+) /gm)].map(([, version]) => ({
    version,
    exe: path.join(ROOT, '.cache', 'node-linux', version, 'node'),
  }));
  // The runner's own node counts once: the test command runs it on the
  // pinned 22, which is then that line, not a line of its own.
  const own = pinned.some((line) => fs.existsSync(line.exe) && fs.realpathSync(line.exe) === fs.realpathSync(process.execPath))
    ? []
    : [{ version: process.versions.node, exe: process.execPath, own: true }];
  return [...own, ...pinned].map((line) => ({
    ...line,
    name: `node ${line.version}${line.own ? " (this machine's)" : ''}`,
    host: lineHost(line.exe),
    missing: fs.existsSync(line.exe) ? false : `${path.relative(ROOT, line.exe)} not fetched (bash scripts/setup.sh)`,
  }));
}

module.exports = { nodeLines };
