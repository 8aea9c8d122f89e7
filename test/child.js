'use strict';
// Runs inside the child process: loads the addon, runs the scenario, and
// writes what the calls returned to RESULT_FILE. Standard output is left to
// the addon alone, so the parent can compare it byte for byte.
const fs = require('fs');
const { encode } = require('./codec');

const results = [];
const record = (value) => results.push(encode(value));
let failure = null;
try {
  const addon = process.env.ADDON ? require(process.env.ADDON) : undefined;
  const scenario = new Function(`return (${process.env.SCENARIO});`)();
  scenario(addon, record, require);
} catch (error) {
  failure = { name: error && error.name, message: String(error && error.message) };
}
fs.writeFileSync(process.env.RESULT_FILE, JSON.stringify({ results, failure }));
