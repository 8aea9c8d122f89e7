'use strict';
// The Linux node host: the child is this same node binary.
const { spawnSync } = require('child_process');

// wrapper: a command (argument list) the child runs under, e.g. setpriv.
function run({ childScript, env, timeout, wrapper = [] }) {
  const argv = [...wrapper, process.execPath, childScript];
  const done = spawnSync(argv[0], argv.slice(1), {
    env,
    encoding: 'buffer',
    timeout: timeout || 60000,
    maxBuffer: 64 * 1024 * 1024,
  });
  if (done.error) throw done.error;
  return { stdout: done.stdout, stderr: done.stderr.toString('utf8'), status: done.status, signal: done.signal };
}

module.exports = { name: 'linux', run, toHostPath: (p) => p };
