'use strict';
// JSON with room for the values JSON cannot carry (undefined, NaN, -0, bigint).
function encode(value) {
  if (value === undefined) return { t: 'undefined' };
  if (typeof value === 'number') return { t: 'number', v: Object.is(value, -0) ? '-0' : String(value) };
  if (typeof value === 'bigint') return { t: 'bigint', v: String(value) };
  if (typeof value === 'symbol' || typeof value === 'function') return { t: typeof value, v: String(value) };
  return { t: 'json', v: value };
}

function decode(item) {
  switch (item.t) {
    case 'undefined':
      return undefined;
    case 'number':
      return Number(item.v);
    case 'bigint':
      return BigInt(item.v);
    case 'json':
      return item.v;
    default:
      return `${item.t}:${item.v}`;
  }
}

module.exports = { encode, decode };
