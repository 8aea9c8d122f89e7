'use strict';
// Runs inside the child process of promise.test.js: requires the screenshot
// package (its binary from the DESKTOP_ADDON_BUILDS folder), runs the async
// SCENARIO (source of (screenshot, require) => Promise) and writes what it
// resolved to as JSON to RESULT_FILE. A host that ends before the scenario
// settles writes nothing.
const fs = require('fs');

const scenario = new Function(`return (${process.env.SCENARIO});`)();
Promise.resolve()
  .then(() => scenario(require(process.env.PACKAGE), require))
  .then(
    (answer) => ({ answer, failure: null }),
    (error) => ({ failure: String((error && error.stack) || error) }),
  )
  .then((result) => fs.writeFileSync(process.env.RESULT_FILE, JSON.stringify(result)));
