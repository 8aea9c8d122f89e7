'use strict';
// A scenario's child on this machine's node, started without waiting for it,
// for a test that acts on the world (kills a server) while the child runs.
const { spawn } = require('child_process');
const { readResults } = require('./harness');

// Starts `file` with `args`, collecting its standard output and error:
// { child, closed }, closed resolving to { status, signal, stdout, stderr }.
function spawnCollecting(file, args, env) {
  const child = spawn(file, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => {
    stdout += d;
  });
  child.stderr.on('data', (d) => {
    stderr += d;
  });
  const closed = new Promise((resolve) => child.on('close', (status, signal) => resolve({ status, signal, stdout, stderr })));
  return { child, closed };
}

// { childScript, env, resultFile } as scenarioChild gives them ->
// { child, done }: done resolves to { status, signal, stdout, stderr, results, failure }.
function startChild({ childScript, env, resultFile }) {
  const { child, closed } = spawnCollecting(process.execPath, [childScript], env);
  const done = closed.then((r) => ({ ...r, ...readResults(resultFile, r) }));
  return { child, done };
}

module.exports = { startChild, spawnCollecting };
