'use strict';
// The macOS host: the child is this same node binary, on the machine's own
// Foundation, CoreGraphics and ImageIO. It starts the child as the Linux host
// does (hosts/linux.js), with one addition: NSLog writes to the unified
// system log, and CFLOG_FORCE_STDERR makes it write each line to standard
// error as well ("date time process[pid:tid] message", the shape the suites
// parse), whatever standard error is connected to.
const linux = require('./linux');

function run(options) {
  return linux.run({ ...options, env: { CFLOG_FORCE_STDERR: '1', ...options.env } });
}

module.exports = { name: 'macos', run, toHostPath: (p) => p };
