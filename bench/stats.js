'use strict';
// The figures every benchmark prints: a subject against a baseline measured
// in the same run, round by round, the sides interleaved (A B, then B A, so
// that neither always runs first or always follows the other), the ratio
// taken within each round, and the median with the spread of the rounds.

const median = (xs) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
};

// { median, min, max } of a list of samples.
const spread = (xs) => ({ median: median(xs), min: Math.min(...xs), max: Math.max(...xs) });

// Runs `measure(side)` for every side, `rounds` times, the order reversed
// every other round; returns each side's samples by name.
function interleave(sides, rounds, measure) {
  const samples = Object.fromEntries(sides.map((s) => [s, []]));
  for (let r = 0; r < rounds; r++) {
    const order = r % 2 ? [...sides].reverse() : sides;
    for (const side of order) samples[side].push(measure(side));
  }
  return samples;
}

// The ratio subject / baseline of each round, as { median, min, max }.
const ratios = (subject, baseline) => spread(subject.map((s, i) => s / baseline[i]));

const fixed = (n, digits) => n.toFixed(digits);
// "1.23x (1.10-1.40)": median ratio and the spread of the rounds.
const ratioText = (r) => `${fixed(r.median, 2)}x (spread ${fixed(r.min, 2)}-${fixed(r.max, 2)})`;
// "12.3 (11.9-14.0) unit": median and spread of one side's samples.
const samplesText = (xs, unit, digits = 1) => {
  const s = spread(xs);
  return `${fixed(s.median, digits)} ${unit} (${fixed(s.min, digits)}-${fixed(s.max, digits)})`;
};

module.exports = { median, spread, interleave, ratios, ratioText, samplesText };
