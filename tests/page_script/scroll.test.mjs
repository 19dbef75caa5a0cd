// The least scroll that brings a box into a pane's view.
import test from 'node:test';
import assert from 'node:assert/strict';
import { follow, shift } from '../../tools/layout/assets/page/scroll.js';

test('a box is scrolled into view by the least move, its start first where it does not fit', () => {
  // A view 100 long from 50: 50 to 150.
  for (const [start, end, moved, why] of [
    [60, 140, 0, 'in view'],
    [50, 150, 0, 'filling the view exactly'],
    [140, 170, 20, 'below: its end brought to the view\'s'],
    [20, 40, -30, 'above: its start brought to the view\'s'],
    [40, 60, -10, 'cut at the top'],
    [140, 151, 1, 'one past the end'],
    [60, 200, 10, 'longer than the view: its start at the view\'s'],
    [10, 200, -40, 'longer, and above'],
  ]) assert.equal(shift(start, end, 50, 100), moved, why);
});

test("a step's pieces are followed: all of them where they fit, else the first, by the least move", () => {
  // A view 100 long from 50: 50 to 150; the first span the one the step is most about.
  for (const [spans, moved, why] of [
    [[[60, 80], [120, 140]], 0, 'all in view'],
    [[[160, 180], [100, 120]], 30, 'the first below: all brought in, the end at the view\'s'],
    [[[300, 320], [60, 80]], 170, 'too far apart: the first, though the other is in view'],
    [[[10, 30], [200, 220]], -40, 'too far apart, the first above: its start at the view\'s'],
    [[[70, 90]], 0, 'one, in view'],
  ]) assert.equal(follow(spans, 50, 100), moved, why);
});
