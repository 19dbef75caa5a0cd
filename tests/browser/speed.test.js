// How long a step takes, from the key press to the next frame with its paint,
// on the 4 x 2 page and on the 64 x 64 page, in the same run and engine. It
// prints the medians, their 90th percentiles and the ratio; it asserts no
// time, since times depend on the machine. ARRAYS_SPEED_BASELINE may name a
// folder holding another build's layout.4x2.html and layout.64x64.html, to
// measure beside these in the same run.
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { expect, test, title } from './fixture.js';
import { pageOf } from './pages.js';

// Steps back and forth about a line in the middle of the run.
function measure(steps) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  // A task posted from the frame's callback runs once that frame is painted.
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  }));
  return (async () => {
    const times = [];
    for (let k = 0; k < steps; ++k) {
      await frame();
      const start = performance.now();
      document.dispatchEvent(new KeyboardEvent('keydown', { key: k % 2 ? 'ArrowLeft' : 'ArrowRight', bubbles: true }));
      await painted();
      times.push(performance.now() - start);
    }
    return times;
  })();
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

async function stepTimes(tab, url, lines) {
  await tab.goto(`${url}#${Math.ceil(lines / 2)}`);
  await tab.evaluate(measure, 10); // warm up
  const times = (await tab.evaluate(measure, 60)).sort((a, b) => a - b);
  return { median: quantile(times, 0.5), p90: quantile(times, 0.9) };
}

test('a step at 64 x 64 against a step at 4 x 2', async ({ tab, engine }, testInfo) => {
  test.setTimeout(300_000);
  await tab.resize(1280, 800);
  const sets = [['', (name) => pageOf(name).url]];
  if (process.env.ARRAYS_SPEED_BASELINE) {
    sets.push([' (baseline)', (name) => pathToFileURL(path.resolve(process.env.ARRAYS_SPEED_BASELINE,
      `layout.${name}.html`)).href]);
  }
  for (const [label, urlOf] of sets) {
    const small = await stepTimes(tab, urlOf('4x2'), pageOf('4x2').lines.length);
    const large = await stepTimes(tab, urlOf('64x64'), pageOf('64x64').lines.length);
    const ms = (t) => `${t.toFixed(1)} ms`;
    const report = `${title(engine)}${label}: one step, to the painted frame: 4 x 2 median ${ms(small.median)}, ` +
      `p90 ${ms(small.p90)}; 64 x 64 median ${ms(large.median)}, p90 ${ms(large.p90)}; ` +
      `ratio of medians ${(large.median / small.median).toFixed(2)}`;
    console.log(report);
    testInfo.annotations.push({ type: 'step time', description: report });
    expect(large.median).toBeGreaterThan(0);
  }
});
