'use strict';
// Runs GetQuietude in a child process with a fixture home, a macOS version,
// a bundle identifier and a local time of day, all steered from outside the
// addon: HOME, MACOS_STANDIN_VERSION, MACOS_STANDIN_BUNDLE_ID, TZ, and
// libfaketime preloaded with FAKETIME (what the faketime command does).
// On a Mac the fixture home is also CFFIXED_USER_HOME (CoreFoundation's home
// for "~"), and its preference suites are written into the user's real
// domains for the length of the child (system-prefs.js), since cfprefsd
// serves those whatever the home; the version, bundle identifier and clock
// are the machine's own there.
const fs = require('fs');
const { execFileSync } = require('child_process');
const { runLinux, linuxBuilds } = require('../harness');
const lanes = require('../lanes');
const { makeHome, removeHome } = require('./fixtures/homes');
const { withSystemPrefs, leftOutOnThisMac } = require('./system-prefs');

const FAKETIME_LIB = ['/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1', '/usr/lib/faketime/libfaketime.so.1'].find((p) => fs.existsSync(p));

// libfaketime and the AddressSanitizer runtime deadlock when both are
// preloaded (node never starts), so the sanitizer builds run every case that
// needs no particular time of day.
const canSetClock = (build) => !build.sanitized && FAKETIME_LIB !== undefined;

const { NSLOG } = require('../nslog');

// The guard's line; GNUstep describes an exception by name, reason and info,
// macOS by its reason alone (for the failures here, an Objective-C method
// refusing its receiver: "-[__NSCFString objectForKey:]: unrecognized
// selector ...", "*** -[__NSArray0 objectAtIndex:]: index 0 beyond ...").
const GUARD =
  lanes.apple === 'macos'
    ? /^Failed to detect Quietude status: (\*\*\* )?-\[\w+ [\w:]+\]: .+$/
    : /^Failed to detect Quietude status: <NSException: 0x[0-9a-f]+> NAME:\w+ REASON:.* INFO:.*$/;

// The reader the dispatch picks for a macOS version ("major.minor.patch").
function readerOf(version) {
  const [major, minor = 0] = version.split('.').map(Number);
  if (major === 11 || (major === 10 && minor >= 16)) return 'bigsur';
  return major >= 12 ? 'monterey' : 'old';
}

// The preference suites each reader reads (none for the Focus database).
const SUITES_READ = { old: ['com.apple.notificationcenterui'], bigsur: ['com.apple.ncprefs'], monterey: [] };

// The version the readers see when none is asked for: the stand-in's
// default (MACOS_STANDIN_VERSION unset) off macOS, the machine's own on a Mac.
const MACHINE_VERSION = lanes.apple === 'macos' ? execFileSync('sw_vers', ['-productVersion']).toString().trim() : '14.0.0';

// node:test options for a case that needs the reader of `version`. Off macOS
// the stand-in reports any version; a Mac reports its own only, so a case
// for another reader is skipped there.
function needsReaderOf(version) {
  const reader = readerOf(version);
  if (lanes.apple !== 'macos' || reader === readerOf(MACHINE_VERSION)) return {};
  return { skip: `needs the ${reader} reader (macOS ${version}): this Mac runs ${MACHINE_VERSION}, and MACOS_STANDIN_VERSION exists only off macOS` };
}

// node:test options for a case that gives the host a bundle identifier:
// MACOS_STANDIN_BUNDLE_ID exists only off macOS (node on a Mac has none).
const NEEDS_BUNDLE_ID = lanes.onlyOn('gnustep', 'gives the host a bundle identifier (MACOS_STANDIN_BUNDLE_ID), which exists only off macOS');

// A Mac takes a home's suite only as `defaults import` does: a dictionary.
const isDictionary = (v) => v !== null && typeof v === 'object' && Object.getPrototypeOf(v) === Object.prototype;

// The rows of a table this lane can arrange. On a Mac that leaves out the
// rows that give the host a bundle identifier, and those whose home holds a
// suite that is not a dictionary (bytes, text, a list: the stand-in's file
// formats, which cfprefsd never hands over as they are); t's diagnostic says
// how many. filesOf and bundleOf take a row.
function arrangeable(t, rows, filesOf, bundleOf = () => undefined) {
  if (lanes.apple !== 'macos') return rows;
  const kept = rows.filter((row) => bundleOf(row) == null && Object.values((filesOf(row) || {}).prefs || {}).every(isDictionary));
  if (kept.length < rows.length) {
    t.diagnostic(
      `${rows.length - kept.length} of ${rows.length} rows hold off macOS only: a bundle identifier (MACOS_STANDIN_BUNDLE_ID) or a preference suite that is not a dictionary`,
    );
  }
  // From macOS 13 on, no real domain is touched (system-prefs.js).
  const unread = kept.filter((row) => leftOutOnThisMac((filesOf(row) || {}).prefs));
  if (unread.length) t.diagnostic(`${unread.length} of ${rows.length} rows hold a preference suite: ${leftOutOnThisMac((filesOf(unread[0]) || {}).prefs)}`);
  return kept.filter((row) => !unread.includes(row));
}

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
  const env = { HOME: home, CFFIXED_USER_HOME: home, MACOS_STANDIN_VERSION: version, MACOS_STANDIN_BUNDLE_ID: bundle, TZ: tz, DEBUG: debug };
  if (at !== undefined) {
    if (!canSetClock(build)) throw new Error(`${build.name} cannot set the clock`);
    Object.assign(env, {
      LD_PRELOAD: FAKETIME_LIB,
      FAKETIME: `@2024-03-12 ${at}:00`,
      FAKETIME_DONT_FAKE_MONOTONIC: '1',
    });
  }
  // The scenario travels to the child as source text: bind the values into it.
  const steps = (options.steps || Array.from({ length: calls }, () => ({}))).map((step) =>
    step.HOME === undefined ? step : { ...step, CFFIXED_USER_HOME: step.HOME },
  );
  // CoreFoundation takes its home once per process: on a Mac each step that
  // changes the home gets a child of its own.
  if (lanes.apple === 'macos' && steps.length > 1 && steps.some((step) => step.HOME !== undefined)) {
    // A step keeps what the steps before it set, as in one child, and its
    // home is the child's from the start.
    let sofar = {};
    const parts = steps.map((step) => {
      sofar = { ...sofar, ...step };
      return query(build, { ...options, home: sofar.HOME || home, steps: [sofar] });
    });
    if (!options.home) removeHome(home);
    return parts.reduce((all, r) => ({
      ...r,
      stdout: all.stdout + r.stdout,
      logs: [...all.logs, ...r.logs],
      stray: [...all.stray, ...r.stray],
      results: [...all.results, ...r.results],
      failure: all.failure || r.failure,
    }));
  }
  // The home of this child: on a Mac the child starts in it (CoreFoundation
  // may take its home before the first call), and its suites are the ones
  // written where the system reads them.
  const childHome = steps.reduce((at, step) => step.HOME || at, home);
  if (lanes.apple === 'macos') Object.assign(env, { HOME: childHome, CFFIXED_USER_HOME: childHome });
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
    const run = () => runLinux(build, 'quietude', source, env);
    const r = lanes.apple === 'macos' ? withSystemPrefs(childHome, SUITES_READ[readerOf(MACHINE_VERSION)], run) : run();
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

module.exports = { query, linuxBuilds, canSetClock, readerOf, needsReaderOf, arrangeable, MACHINE_VERSION, NEEDS_BUNDLE_ID, NSLOG, GUARD };
