'use strict';
// The ostrel entry under Wine: the export table, the start-up lines for
// each DEBUG value, and Windows text-mode output.
const test = require('node:test');
const assert = require('node:assert');
const { EXPORTS, crlf, lane, runWine } = require('./common');

const startup = (value) => crlf(
  `[NAPI-UTILS] DEBUG=${value}`,
  '',
  '[NAPI-UTILS] Version 3',
  '[NAPI-UTILS] Initializing module: "ostrel"',
  EXPORTS.map((name) => `[NAPI-UTILS] Exporting function: "${name}"`),
  '[NAPI-UTILS] Done',
  '',
);

test('ostrel entry under Wine', lane, async (t) => {
  // An empty DEBUG counts as unset on Windows; another module's name only
  // shows the DEBUG line.
  const cases = [
    { DEBUG: undefined, stdout: '' },
    { DEBUG: '', stdout: '' },
    { DEBUG: 'ostrel', stdout: startup('ostrel') },
    { DEBUG: 'napi', stdout: startup('napi') },
    { DEBUG: 'pomerine', stdout: crlf('[NAPI-UTILS] DEBUG=pomerine') },
    { DEBUG: 'OSTREL', stdout: crlf('[NAPI-UTILS] DEBUG=OSTREL') },
  ];
  for (const { DEBUG, stdout } of cases) {
    await t.test(`DEBUG=${JSON.stringify(DEBUG)}`, () => {
      const r = runWine((addon, record) => record(Object.keys(addon)), { env: { DEBUG } });
      assert.strictEqual(r.failure, null);
      assert.deepStrictEqual(r.results, [EXPORTS]);
      assert.strictEqual(r.stdout, stdout);
    });
  }
});
