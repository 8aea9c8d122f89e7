'use strict';
// NSLog's lines on standard error: "<date> <time> <process>[<pid>:<tid>]
// <message>". GNUstep writes milliseconds; macOS (with CFLOG_FORCE_STDERR)
// writes more digits and the zone offset, a shape only a Mac run confirms.
const { apple } = require('./lanes');

const NSLOG =
  apple === 'macos' ? /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+(?:[+-]\d{4})? \S+\[\d+:\d+\] (.*)$/ : /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S+\[\d+:\d+\] (.*)$/;

// The message part of each NSLog line, in order; other lines are left out.
const nslogMessages = (stderr) =>
  stderr
    .split('\n')
    .map((l) => NSLOG.exec(l))
    .filter(Boolean)
    .map((m) => m[1]);

module.exports = { NSLOG, nslogMessages };
