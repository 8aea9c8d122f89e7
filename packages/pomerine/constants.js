'use strict';
// Named values for SetPriority's answers; plain JavaScript, loadable on
// every platform.

// The priority SetPriority asks for: the highest (the lowest nice value).
exports.HIGHEST_PRIORITY = -20;
// Between the old and the new value when the priority changed.
exports.PRIORITY_CHANGE_SEPARATOR = ' -> ';
// How the answer begins when reading or changing the priority failed.
exports.GETPRIORITY_ERROR = 'getpriority ERROR: ';
exports.SETPRIORITY_ERROR = 'setpriority ERROR: ';
