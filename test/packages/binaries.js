'use strict';
// File headers as the Mac builds start, written from the Mach-O format (not
// from the product's own table, so that the two can disagree): a thin 64-bit
// Mach-O of one CPU type, or a universal file listing several.
const ARM64 = 0x0100000c;
const X86_64 = 0x01000007;
const CPU = { 'darwin-arm64': ARM64, 'darwin-x64': X86_64 };

function macho(cpu) {
  const b = Buffer.alloc(64);
  b.writeUInt32LE(0xfeedfacf, 0);
  b.writeUInt32LE(cpu, 4);
  return b;
}

function universal(...cpus) {
  const b = Buffer.alloc(8 + 20 * cpus.length);
  b.writeUInt32BE(0xcafebabe, 0);
  b.writeUInt32BE(cpus.length, 4);
  cpus.forEach((cpu, i) => b.writeUInt32BE(cpu, 8 + 20 * i));
  return b;
}

module.exports = { ARM64, X86_64, CPU, macho, universal };
