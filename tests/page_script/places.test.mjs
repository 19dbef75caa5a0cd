// The page script's reading of places and addresses, and its labels, from
// the page's own wording.
import test from 'node:test';
import assert from 'node:assert/strict';
import { isPrintedPlace, labelOf, placeOf, stepNamed } from '../../tools/layout/assets/page/places.js';

const wording = { labelLine: 'Line {place} of 27', labelStep: 'Step {place}, not printed, after line {line} of 27',
  labelFirst: 'Step {place}, not printed, before line 1 of 27' };

test('a place is read from its id, and says whether its step was printed', () => {
  assert.deepEqual(['s24', 's24.1', 's0.1', 's10.12'].map(placeOf), ['24', '24.1', '0.1', '10.12']);
  assert.deepEqual(['24', '24.1', '0.1'].map(isPrintedPlace), [true, false, false]);
});

test('each label fills the wording of its kind of step', () => {
  for (const [place, label] of [
    ['3', 'Line 3 of 27'],
    ['24.1', 'Step 24.1, not printed, after line 24 of 27'],
    ['0.2', 'Step 0.2, not printed, before line 1 of 27'],
    ['10.12', 'Step 10.12, not printed, after line 10 of 27'],
  ]) assert.equal(labelOf(place, wording), label, place);
});

test('an address names its step, or the nearest the page has', () => {
  // A run of 0.1, 1, 1.1, 1.2, 2, 3: steps 1 to 6.
  const places = ['0.1', '1', '1.1', '1.2', '2', '3'];
  const stepOf = new Map(places.map((place, k) => [place, k + 1]));
  const ends = { first: 1, last: 6 };
  for (const [hash, step] of [
    ['#0.1', 1], ['#1', 2], ['#1.2', 4], ['#3', 6],
    ['#1.9', 2], // past the last step after line 1: line 1
    ['#4', 6], ['#99.1', 6], // past the last line: the last line
    ['#0', 1], ['#0.5', 1], ['', 1], ['#x', 1], ['#1.', 1], ['#-1', 1], ['#1.2.3', 1],
  ]) assert.equal(stepNamed(hash, stepOf, 3, ends), step, hash);
  // No line printed at all: past the end is the last step.
  assert.equal(stepNamed('#1', new Map([['0.1', 1], ['0.2', 2]]), 0, { first: 1, last: 2 }), 2);
});
