'use strict';
// The support library's own lines, as every addon built on it prints them:
// the type code of each library version, the DEBUG line, the start-up block,
// and the pattern that finds where a child's start-up output ends.

// Version 3 writes "(type N)", version 2 "(N)".
const typeCode = (version, code) => (version === 3 ? `(type ${code})` : `(${code})`);
// "{N}" in an expected line stands for type code N.
const withTypeCodes = (version, line) => line.replace(/\{(\d)\}/g, (_, code) => typeCode(version, code));

// The DEBUG line: printed whenever DEBUG is set, whatever its value.
const debugLine = (value) => (value === undefined ? [] : [`[NAPI-UTILS] DEBUG=${value}`]);

// The start-up block of a module under diagnostics.
const startupBlock = (version, moduleName, exportNames) => [
  '',
  `[NAPI-UTILS] Version ${version}`,
  `[NAPI-UTILS] Initializing module: "${moduleName}"`,
  ...exportNames.map((name) => `[NAPI-UTILS] Exporting function: "${name}"`),
  '[NAPI-UTILS] Done',
  '',
];

// What a child printed while loading: the probe's load-time slot line, the
// DEBUG line and the start-up block (each checked by the start-up tests).
const STARTUP = /^(\[PROBE\] registration slot: [^\n]*\n|\[NAPI-UTILS\] DEBUG=[^\n]*\n)*(\n\[NAPI-UTILS\] Version \d\n[^]*?\[NAPI-UTILS\] Done\n\n)?/;
const afterStartup = (stdout) => stdout.replace(STARTUP, '');

module.exports = { typeCode, withTypeCodes, debugLine, startupBlock, STARTUP, afterStartup };
