'use strict';
// Starts a private Xvfb display for a test run and stops it by its PID.
// Xvfb picks a free display number itself (-displayfd), so parallel runs
// never collide.
const { spawn } = require('child_process');

// Resolves to { display: ':N', pid, stop() } once the server accepts clients.
function startXvfbAsync({ width = 1280, height = 800, depth = 24 } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x${depth}`, '-nolisten', 'tcp', '-noreset'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
      detached: false,
    });
    let text = '';
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error('Xvfb did not start')); }, 20000);
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.stdio[3].on('data', (chunk) => {
      text += chunk.toString();
      const m = text.match(/^(\d+)\n/);
      if (!m) return;
      clearTimeout(timer);
      child.stdio[3].destroy();
      child.unref();
      const stop = () => { try { process.kill(child.pid, 'SIGTERM'); } catch (_) { /* already gone */ } };
      process.once('exit', stop);
      resolve({ display: `:${m[1]}`, pid: child.pid, stop });
    });
  });
}

module.exports = { startXvfb: startXvfbAsync };
