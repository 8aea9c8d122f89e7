'use strict';
// Named values for GetQuietude; plain JavaScript, loadable on every platform.

// How the system-log line begins when reading the Focus state failed (the
// answer is then false).
exports.DETECT_FAILURE_LOG = 'Failed to detect Quietude status: ';
