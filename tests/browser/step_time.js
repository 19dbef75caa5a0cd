// How long a step takes, from the key press to the next frame with its paint,
// on the 4 x 2 page and on the 64 x 64 page, in each engine installed, one
// engine at a time. It prints the medians, their 90th percentiles and the
// ratio; run it by hand on idle cores, since times depend on the machine:
//   npm run step-time [-- ENGINE...]
// ARRAYS_SPEED_BASELINE may name a folder holding another build's
// layout.4x2.html and layout.64x64.html, to measure beside these.
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { engines, launch, unavailable } from './engines.js';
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

const chosen = process.argv.slice(2).length ? process.argv.slice(2) : Object.keys(engines);
const unknown = chosen.filter((name) => !Object.hasOwn(engines, name));
if (unknown.length) {
  console.error(`step_time.js: no engine named ${unknown.join(', ')}; the engines are ${Object.keys(engines).join(', ')}`);
  process.exit(2);
}
for (const engine of chosen) {
  const reason = unavailable(engine);
  if (reason) {
    console.log(`${engines[engine].title}: not measured, ${reason}`);
    continue;
  }
  const browser = await launch(engine);
  try {
    const tab = await browser.newTab();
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
      console.log(`${engines[engine].title}${label}: one step, to the painted frame: 4 x 2 median ` +
        `${ms(small.median)}, p90 ${ms(small.p90)}; 64 x 64 median ${ms(large.median)}, p90 ${ms(large.p90)}; ` +
        `ratio of medians ${(large.median / small.median).toFixed(2)}`);
    }
    await tab.close();
  } finally {
    await browser.close();
  }
}
