'use strict';
// A scenario's child on this machine's node, started without waiting for it,
// for a test that acts on the world (kills a server) while the child runs.
const { spawn } = require('child_process');
const { readResults } = require('./harness');

// { childScript, env, resultFile } as scenarioChild gives them ->
// { child, done }: done resolves to { status, signal, stdout, stderr, results, failure }.
function startChild({ childScript, env, resultFile }) {
  const child = spawn(process.execPath, [childScript], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => {
    stdout += d;
  });
  child.stderr.on('data', (d) => {
    stderr += d;
  });
  const done = new Promise((resolve) =>
    child.on('close', (status, signal) => {
      resolve({ status, signal, stdout, stderr, ...readResults(resultFile, { status, signal, stderr }) });
    }),
  );
  return { child, done };
}

module.exports = { startChild };
