'use strict';
// What the mingw build of ostrel.node takes from the system and gives to
// it, read from the DLL's own PE tables: the DLLs of its import table, and
// its export table. node.exe must not be among the imports: Node-API is
// bound lazily through the delay-load hook, so that a host of any file name
// serves it; a plain import would make the loader look for a file named
// node.exe.
// Builds: the one Windows build of this run (harness.windowsBuild()).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { lane, MSVC, OSTREL } = require('./common');

// The PE32+ tables of a DLL: { imports: [dll names], exported: [names] }.
function peTables(file) {
  const b = fs.readFileSync(file);
  const pe = b.readUInt32LE(0x3c);
  assert.strictEqual(b.toString('latin1', pe, pe + 4), 'PE\0\0', 'no PE signature');
  const sections = b.readUInt16LE(pe + 6);
  const optional = pe + 24;
  assert.strictEqual(b.readUInt16LE(optional), 0x20b, 'not a PE32+ image');
  const directory = (i) => ({ rva: b.readUInt32LE(optional + 112 + 8 * i), size: b.readUInt32LE(optional + 116 + 8 * i) });
  const table = optional + b.readUInt16LE(pe + 20);
  const offset = (rva) => {
    for (let s = 0; s < sections; s++) {
      const at = table + 40 * s;
      const va = b.readUInt32LE(at + 12);
      const raw = b.readUInt32LE(at + 16);
      if (rva >= va && rva < va + raw) return b.readUInt32LE(at + 20) + rva - va;
    }
    throw new Error(`RVA ${rva.toString(16)} is in no section`);
  };
  const text = (rva) => {
    const at = offset(rva);
    return b.toString('latin1', at, b.indexOf(0, at));
  };
  const imports = [];
  const imp = directory(1);
  for (let at = offset(imp.rva); b.readUInt32LE(at + 12) !== 0; at += 20) imports.push(text(b.readUInt32LE(at + 12)));
  const exported = [];
  const exp = directory(0);
  if (exp.size) {
    const at = offset(exp.rva);
    const names = offset(b.readUInt32LE(at + 32));
    for (let i = 0; i < b.readUInt32LE(at + 24); i++) exported.push(text(b.readUInt32LE(names + 4 * i)));
  }
  return { imports, exported };
}

test(`ostrel.node (${MSVC ? 'MSVC' : 'mingw'} build): imported DLLs and exports`, lane, () => {
  const { imports, exported } = peTables(OSTREL);
  // The system's DLL names are case-insensitive; the linker writes them as
  // the import libraries name them.
  // mingw-w64 takes the C runtime from msvcrt.dll; the MSVC builds link it
  // in (checked by the Windows job only).
  const runtime = MSVC ? [] : ['msvcrt.dll'];
  assert.deepStrictEqual(imports.map((n) => n.toLowerCase()).sort(), ['advapi32.dll', 'kernel32.dll', ...runtime, 'ole32.dll', 'user32.dll'].sort());
  assert.deepStrictEqual(exported, ['_register_addon_', 'napi_register_module_v1']);
});
