import { launch } from './engines.js';
const b = await launch(process.argv[2]);
const tab = await b.newTab();
await tab.resize(1280, 800);
await tab.goto('file:///work/main/build/default/tests/layout.' + (process.argv[4] || '64x64') + '.html#' + (process.argv[5] || '4000'));
await tab.evaluate(process.argv[3] || '1');
const ops = {
  step: "(k) => document.dispatchEvent(new KeyboardEvent('keydown', { key: k % 2 ? 'ArrowLeft' : 'ArrowRight', bubbles: true }))",
  traceL: "(k) => { document.querySelectorAll('#trace li')[4000 + (k % 2)].classList.toggle('current'); document.getElementById('caption').offsetHeight; }",
  traceS: "(k) => { const li = document.querySelectorAll('#trace li')[4000 + (k % 2)]; li.classList.toggle('current'); li.scrollIntoView({ block: 'nearest' }); }",
  srcS: "(k) => { const c = document.querySelectorAll('#source code')[50 + (k % 2)]; c.classList.toggle('executing'); c.scrollIntoView({ block: 'nearest' }); }",
  svgR: "(k) => { const p = document.getElementById('p2000'); p.classList.toggle('focus'); p.getBoundingClientRect(); }",
  svgRR: "(k) => { const p = document.getElementById('p2000'); p.classList.toggle('focus'); p.querySelector('rect').getBoundingClientRect(); }",
  svgRW: "(k) => { const p = document.getElementById('p2000'); p.classList.toggle('written'); p.querySelector('rect').getBoundingClientRect(); }",
  svgRN: "(k) => { const p = document.getElementById('p2000'); p.classList.toggle('nothing'); p.querySelector('rect').getBoundingClientRect(); }",
  memL: "(k) => { document.querySelectorAll('#memory li')[2000].classList.toggle('written'); document.getElementById('caption').offsetHeight; }",
  captionL: "(k) => { document.getElementById('caption').textContent = 'caption ' + k; document.getElementById('caption').offsetHeight; }",
};
for (const [name, op] of Object.entries(ops)) {
  const t = await tab.evaluate((process.argv[2] === 'webkitgtk' ? 'return ' : '') + `(async () => {
    const op = ${op}; const SYNC = ${process.env.SYNC ? 1 : 0};
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const painted = () => new Promise((r) => requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => r(); c.port2.postMessage(null); }));
    const times = [];
    for (let k = 0; k < 30; ++k) { await frame(); const s = performance.now(); op(k); const m = performance.now(); await painted(); times.push(SYNC ? m - s : performance.now() - s); }
    times.sort((a, b) => a - b); return times[15];
  })()`);
  console.log(process.argv[2], name, t.toFixed(1));
}
await tab.close(); await b.close();
