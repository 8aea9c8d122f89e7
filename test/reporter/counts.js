'use strict';
// A node:test reporter that writes, once the run has ended, one JSON record
// of what each suite file did: tests passed, failed and skipped (with the
// reasons), and the run's own closing count. A run that ends before its
// closing count (a killed runner) writes nothing, which the summary
// (summary.js) reads as a failed run. The log's own format is TAP, on every
// Node line (scripts/test.sh).
const path = require('path');

// A suite file's own entry, which Node adds for the file itself (named by
// its path): a failure there is the file's (it did not load, or its process
// ended early); its pass says nothing.
const isFileEntry = (data) => data.nesting === 0 && data.file && path.resolve(data.name) === data.file;
const relative = (file) => path.relative(process.cwd(), file).split(path.sep).join('/');

// Node reports each file's tests together, then the file's own count (or,
// for a file that failed as a whole or defined nothing, its own entry).
// A test's `file` is where test() was called, which for a test that a
// helper module defines (the harness's note of a missing build) is the
// helper: so each test is counted for the file whose report holds it.
function tally(suite, type, data) {
  const failure = type === 'test:fail' && data.details && data.details.error;
  // A describe counts as a test only when it was skipped (it hides its
  // tests) or failed by itself (a hook, or its body threw).
  const ownFailure = failure && failure.failureType !== 'subtestsFailed';
  if (isFileEntry(data) || (data.details && data.details.type === 'suite')) {
    if (ownFailure) suite.failed++;
    else if (data.skip !== undefined && type === 'test:pass') skip(suite, data.skip);
    return;
  }
  if (type === 'test:fail') suite.failed++;
  else if (data.skip !== undefined) skip(suite, data.skip);
  else if (data.todo !== undefined) skip(suite, `todo${typeof data.todo === 'string' ? `: ${data.todo}` : ''}`);
  else suite.passed++;
}

function skip(suite, why) {
  const reason = typeof why === 'string' && why ? why : 'no reason given';
  suite.skipped++;
  suite.reasons[reason] = (suite.reasons[reason] || 0) + 1;
}

module.exports = async function* counts(source) {
  const suites = {};
  const suiteOf = (file) => suites[file] || (suites[file] = { passed: 0, failed: 0, skipped: 0, reasons: {} });
  let pending = [];
  const flush = (file) => {
    for (const [type, data] of pending) tally(suiteOf(file || (data.file ? relative(data.file) : '(no file)')), type, data);
    pending = [];
  };
  let closing = null;
  for await (const { type, data } of source) {
    if (type === 'test:pass' || type === 'test:fail') {
      if (!isFileEntry(data)) pending.push([type, data]);
      else {
        flush(relative(data.file));
        tally(suiteOf(relative(data.file)), type, data);
      }
    }
    if (type === 'test:summary' && data.file) flush(relative(data.file));
    // The run's own count comes last, without a file.
    if (type === 'test:summary' && !data.file) closing = data.counts;
  }
  flush();
  if (closing) yield `${JSON.stringify({ node: process.versions.node, exe: process.execPath, suites, closing })}\n`;
};
