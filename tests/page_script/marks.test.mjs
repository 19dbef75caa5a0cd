// The page script's reading of a step's marks, and their undoing.
import test from 'node:test';
import assert from 'node:assert/strict';
import { applyChanges, parseMarks } from '../../tools/layout/assets/page/marks.js';

test('data-marks is read as each piece\'s marks gained and lost', () => {
  assert.deepEqual(parseMarks('12+shown written;13-destroying'),
    [['12', '+', 'shown written'], ['13', '-', 'destroying']]);
  assert.deepEqual(parseMarks(''), []);
  assert.deepEqual(parseMarks(undefined), []);
});

test('a step forward and back leaves every piece as it was, and names the pieces it touched', () => {
  const marks = new Map([['p12', new Set(['allocated'])], ['p13', new Set(['shown', 'destroying'])]]);
  const steps = [parseMarks('12+shown;13-destroying'), parseMarks('12-allocated;14+allocated')];
  const touched = new Set();
  for (const changes of steps) applyChanges(marks, changes, true, touched);
  assert.deepEqual(Object.fromEntries([...marks].map(([id, set]) => [id, [...set].sort()])),
    { p12: ['shown'], p13: ['shown'], p14: ['allocated'] });
  assert.deepEqual([...touched].sort(), ['p12', 'p13', 'p14']);
  for (const changes of [...steps].reverse()) applyChanges(marks, changes, false);
  assert.deepEqual(Object.fromEntries([...marks].map(([id, set]) => [id, [...set].sort()])),
    { p12: ['allocated'], p13: ['destroying', 'shown'], p14: [] });
});
