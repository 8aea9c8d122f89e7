'use strict';
// Shared by the ostrel suites: the Windows build, the Wine host and the
// registry roots. Every scenario runs in the pinned Windows node.exe under
// Wine; the addon's output is Windows text mode, so expected lines end in
// CR LF (crlf below) while JavaScript's own writes keep LF.
const fs = require('fs');
const path = require('path');
const { runScenario, ROOT } = require('../harness');

const BUILD = path.join(ROOT, 'build', 'windows-x64');
const OSTREL = path.join(BUILD, 'ostrel.node');
const PROBE = path.join(BUILD, 'winprobe.node');
const wine = () => require('../hosts/wine');

const HKCU = 0x80000001;
const HKLM = 0x80000002;
const HKU = 0x80000003;

// Expected addon output: each line with the CR LF that msvcrt writes.
const crlf = (...items) => items.flat().map((l) => `${l}\r\n`).join('');

const EXPORTS = [
  'SetWindowLongPtrW', 'EnableWindow', 'SetForegroundWindow', 'FindWindowEx', 'PostMessage',
  'SetJumpListToWindow', 'GetLogonSID', 'SetPriority', 'IsWindowVisible', 'ForceFocus',
  'CreateRegistryKey', 'SetRegistryKeyValue', 'IsRegistryKeyExists', 'GetRegistryKeyValues',
  'DeleteRegistryKey', 'LoadHive', 'UnloadHive', 'GetSubkeys', 'DeleteRegistryKeyTree', 'SaveRegistryKey',
];

// Skips a suite when the Windows lane is not built here.
const lane = { skip: fs.existsSync(OSTREL) ? false : `${OSTREL} not built` };

// Runs a scenario in node.exe under Wine. The scenario gets the addon and,
// as `probe`, the test-only helper (handle counts, registry snapshots).
function runWine(scenario, { env, exe, addon = OSTREL, timeout } = {}) {
  const host = exe ? { ...wine(), run: (o) => wine().run({ ...o, exe }) } : 'wine';
  return runScenario({ addon, scenario, env: { PROBE: wine().toHostPath(PROBE), ...env }, host, timeout });
}

// FormatMessage texts as Wine 8 words them; Windows words them otherwise
// (2 is "The system cannot find the file specified." there). The product
// prints whatever the system says; these tables check the Wine side.
const WINE_TEXT = {
  2: 'File not found.',
  5: 'Access denied.',
  6: 'Invalid handle.',
  87: 'Invalid parameter.',
  183: 'File already exists.',
};
const lastError = (code) => `LastError: ${WINE_TEXT[code]}`;

// The reader lines of a missing argument or a value of the wrong type.
const readerLines = (fn, index, expected) => [
  `[NAPI-UTILS] [ostrel/${fn}] ERROR: Argument #${index} not available (${expected} expected)`,
  `[NAPI-UTILS] [ostrel/${fn}] Value to convert: IsUndefined (type 0)`,
  `[NAPI-UTILS] [ostrel/${fn}] ERROR: Not a ${expected} (use ${{ number: '0', string: '""', boolean: 'false' }[expected]} instead)`,
];
const readerText = (fn, expected) =>
  `[NAPI-UTILS] [ostrel/${fn}] ERROR: Not a ${expected} (use ${{ number: '0', string: '""', boolean: 'false' }[expected]} instead)`;

module.exports = { WINE_TEXT, lastError, readerLines, readerText, BUILD, OSTREL, PROBE, HKCU, HKLM, HKU, EXPORTS, crlf, lane, runWine, wine };
