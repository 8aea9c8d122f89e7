'use strict';
// Runs inside node.exe: a host that runs short workers, one round after the
// other, and counts its open handles (the probe's count, on the main thread)
// after each round. PLAN (JSON):
//   body     source of (require) => void, run in each worker, which then ends
//   workers  workers per round, started together
//   rounds   rounds counted after the first (which pays what a process
//            keeps for good: the first load of a DLL, the first worker)
//   main     whether the main thread holds the addon as well (then the
//            workers' ends are thread ends, not unloads)
// ADDON is handed to the body as process.env.ADDON. The answer is the growth
// after each counted round against the count after the first.
const fs = require('fs');
const { Worker } = require('worker_threads');
const { encode } = require('../codec');

const plan = JSON.parse(process.env.PLAN);
const probe = require(process.env.PROBE);
const write = (results, failure) => fs.writeFileSync(process.env.RESULT_FILE, JSON.stringify({ results: results.map(encode), failure }));

const worker = () =>
  new Promise((resolve, reject) => {
    const w = new Worker(`(${plan.body})(require)`, { eval: true, stdout: true, stderr: true });
    w.on('error', reject);
    w.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`worker ended with ${code}`))));
  });
const round = () => Promise.all(Array.from({ length: plan.workers }, worker));

async function run() {
  if (plan.main) require(process.env.ADDON);
  await round();
  const first = probe.HandleCount();
  const growth = [];
  for (let r = 0; r < plan.rounds; r++) {
    await round();
    growth.push(probe.HandleCount() - first);
  }
  return growth;
}

run().then(
  (growth) => write([growth], null),
  (error) => {
    write([], { name: error && error.name, message: String(error && error.stack) });
    process.exitCode = 1;
  },
);
