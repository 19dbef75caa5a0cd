// A step's place, as its trace item's id carries it ("s24", "s24.1"): "24"
// for printed line 24, "24.1" for the first step not printed after it,
// "0.1" for one before line 1.
export const placeOf = (id) => id.slice(1);
export const isPrintedPlace = (place) => !place.includes('.');

// The step's name, in the page's own words for it, which have slots for the
// place and the line it follows: "Line 3 of 27", "Step 24.1, not printed,
// after line 24 of 27".
export function labelOf(place, wording) {
  const line = place.split('.')[0];
  const words = isPrintedPlace(place) ? wording.labelLine : line === '0' ? wording.labelFirst : wording.labelStep;
  return words.replace('{place}', place).replace('{line}', line);
}

// The step, from 1, that an address names: #N is printed line N, #N.k the
// k-th step not printed after it; a step past the last after line N is line
// N, and a line past the end the last line; anything else is the first step.
export function stepNamed(hash, stepOf, printedCount, { first, last }) {
  const match = /^#([0-9]+)(\.[0-9]+)?$/.exec(hash);
  if (!match) return first;
  const [, line, after = ''] = match;
  if (stepOf.has(line + after)) return stepOf.get(line + after);
  if (stepOf.has(line)) return stepOf.get(line);
  return Number(line) > printedCount ? (stepOf.get(String(printedCount)) ?? last) : first;
}
