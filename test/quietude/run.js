'use strict';
// Runs GetQuietude in a child process with a fixture home, a macOS version,
// a bundle identifier and a local time of day, all steered from outside the
// addon: HOME, MACOS_STANDIN_VERSION, MACOS_STANDIN_BUNDLE_ID, TZ, and
// libfaketime preloaded with FAKETIME (what the faketime command does).
const fs = require('fs');
const { runLinux, linuxBuilds } = require('../harness');
const { makeHome, removeHome } = require('./fixtures/homes');

const FAKETIME_LIB = ['/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1', '/usr/lib/faketime/libfaketime.so.1']
  .find((p) => fs.existsSync(p));

// libfaketime and the AddressSanitizer runtime deadlock when both are
// preloaded (node never starts), so the sanitizer builds run every case that
// needs no particular time of day.
const canSetClock = (build) => !build.sanitized && FAKETIME_LIB !== undefined;

// GNUstep's NSLog line: "<date> <time> <process>[<pid>:<tid>] <message>".
const NSLOG = /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S+\[\d+:\d+\] (.*)$/;

// The guard's line; GNUstep describes an exception by name, reason and info
// (macOS by its reason alone).
const GUARD = /^Failed to detect Quietude status: <NSException: 0x[0-9a-f]+> NAME:\w+ REASON:.* INFO:.*$/;

// query(build, { home | files, version, bundle, at: 'HH:MM', tz, debug, calls, args, steps })
//   steps: [{ HOME, MACOS_STANDIN_VERSION, MACOS_STANDIN_BUNDLE_ID }, ...]
//     one call per step, after setting (or, for null, unsetting) those
//     variables in the child: the stand-in reads them at every call, so one
//     child answers a whole table (one child per case is far slower).
//   -> { stdout, logs, stray, results, failure, status, signal }
// logs holds the NSLog messages; stray every other line of standard error.
function query(build, options = {}) {
  const { version = '12.0.0', bundle, at, tz = 'UTC', debug, calls = 1, args = [] } = options;
  const home = options.home || makeHome(options.files);
  const env = { HOME: home, MACOS_STANDIN_VERSION: version, MACOS_STANDIN_BUNDLE_ID: bundle, TZ: tz, DEBUG: debug };
  if (at !== undefined) {
    if (!canSetClock(build)) throw new Error(`${build.name} cannot set the clock`);
    Object.assign(env, {
      LD_PRELOAD: FAKETIME_LIB,
      FAKETIME: `@2024-03-12 ${at}:00`,
      FAKETIME_DONT_FAKE_MONOTONIC: '1',
    });
  }
  // The scenario travels to the child as source text: bind the values into it.
  const steps = options.steps || Array.from({ length: calls }, () => ({}));
  const source = `(addon, record) => {
    for (const step of ${JSON.stringify(steps)}) {
      for (const [key, value] of Object.entries(step)) {
        if (value === null) delete process.env[key];
        else process.env[key] = value;
      }
      record(addon.GetQuietude(...${JSON.stringify(args)}));
    }
  }`;
  try {
    const r = runLinux(build, 'quietude', source, env);
    const logs = [];
    const stray = [];
    for (const line of r.stderr.split('\n').filter(Boolean)) {
      const m = NSLOG.exec(line);
      if (m) logs.push(m[1]);
      else stray.push(line);
    }
    return { stdout: r.stdout, logs, stray, results: r.results, failure: r.failure, status: r.status, signal: r.signal };
  } finally {
    if (!options.home) removeHome(home);
  }
}

module.exports = { query, linuxBuilds, canSetClock, NSLOG, GUARD };
