// The picture's fitted scale, chosen with the map's room at once.
import test from 'node:test';
import assert from 'node:assert/strict';
import { largestFitting } from '../../tools/layout/assets/page/fit.js';

// A pane `free` px tall shared by a picture `tall` px tall at 100 % and a map
// asking `room(s)` px at scale s, as the page measures them: the fit in steps
// of 5 %, at most `most`, never under `least`.
const paneOf = ({ free, tall, room, least = 0.835, most = 1.25 }) => (s) =>
  Math.max(Math.floor(Math.min(most, (free - room(s)) / tall) * 20) / 20, least);

// Every scale the page could choose, the least readable and each step of 5 %
// above it, tried one by one.
function slowest(fitsBeside, least = 0.835) {
  const scales = [least, ...Array.from({ length: 81 }, (_, k) => k / 20).filter((s) => s > least)];
  return Math.max(...scales.filter((s) => s <= fitsBeside(s)));
}

test('the scale fits beside its own map, the largest that does, from wherever the search starts', () => {
  for (const [pane, why] of [
    // Fitted to the pane the map at 110 % leaves, 105 %; to the one at 105 % leaves, 110 %.
    [{ free: 670, tall: 450, room: (s) => Math.ceil(163.7 * s) }, 'the two scales the fit swung between'],
    [{ free: 670, tall: 450, room: () => 112 }, 'a map whose room the scale does not change'],
    [{ free: 400, tall: 450, room: (s) => Math.ceil(150 * s) }, 'too low at any scale: the least readable'],
    [{ free: 2000, tall: 450, room: (s) => Math.ceil(150 * s) }, 'room to spare: the most it is fitted at'],
    [{ free: 900, tall: 300, room: (s) => (s > 1.1 ? 400 : 100) }, 'a map that wraps from some scale up'],
    [{ free: 700, tall: 500, room: (s) => Math.ceil(40 + 120 * s), least: 0.6 }, 'a lower least scale'],
  ]) {
    const fitsBeside = paneOf(pane);
    const chosen = slowest(fitsBeside, pane.least);
    assert.ok(chosen <= fitsBeside(chosen), `${why}: fits beside its map`);
    for (const from of [0.25, 0.64, chosen, 1, 1.1, 2]) {
      assert.equal(largestFitting(fitsBeside, from), chosen, `${why}, from ${from}`);
    }
  }
});

test('the scale chosen is chosen again, at once: nothing else changed, nothing changes', () => {
  for (const pane of [{ free: 670, tall: 450, room: (s) => Math.ceil(163.7 * s) },
    { free: 400, tall: 450, room: (s) => Math.ceil(150 * s) }, { free: 2000, tall: 450, room: () => 112 }]) {
    const fitsBeside = paneOf(pane);
    const once = largestFitting(fitsBeside, 1.1);
    const tried = [];
    assert.equal(largestFitting((s) => {
      tried.push(s);
      return fitsBeside(s);
    }, once), once);
    // Each scale's map is laid out again to be measured: the scale as it is
    // alone, where the pane beside its map fits that scale and no larger;
    // else the larger scale too, which fits no longer beside its own.
    assert.deepEqual(tried, fitsBeside(once) === once ? [once] : [once, fitsBeside(once)]);
  }
});
