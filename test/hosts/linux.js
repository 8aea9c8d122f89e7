'use strict';
// The Linux node host: the child is this same node binary.
const { spawnSync } = require('child_process');

function run({ childScript, env, timeout }) {
  const done = spawnSync(process.execPath, [childScript], {
    env,
    encoding: 'buffer',
    timeout: timeout || 60000,
    maxBuffer: 64 * 1024 * 1024,
  });
  if (done.error) throw done.error;
  return { stdout: done.stdout, stderr: done.stderr.toString('utf8'), status: done.status, signal: done.signal };
}

module.exports = { name: 'linux', run, toHostPath: (p) => p };
