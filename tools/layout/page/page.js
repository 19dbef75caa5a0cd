'use strict';
// Shows the state the tool worked out for each line: which pieces carry which
// marks, and the caption. It decides nothing about the run itself.
(() => {
  const data = JSON.parse(document.getElementById('steps').textContent);
  const total = data.changes.length;
  const pieces = Array.from({ length: data.pieces }, (_, k) => document.getElementById('p' + k));
  const lines = document.querySelectorAll('#trace li');
  const caption = document.getElementById('caption');
  const counter = document.getElementById('counter');
  const playButton = document.getElementById('play');
  const marks = [['shown', 1], ['written', 2], ['read', 4], ['destroying', 8], ['released', 16]];
  const drawn = new Array(data.pieces).fill(-1);
  let line = 0;
  let timer = null;

  function marksAfter(n) {
    const state = new Array(data.pieces).fill(0);
    for (let k = 0; k < n; ++k) {
      const changes = data.changes[k];
      for (let i = 0; i < changes.length; i += 2) state[changes[i]] = changes[i + 1];
    }
    return state;
  }

  function show(n) {
    n = Math.min(Math.max(n, 1), total);
    const state = marksAfter(n);
    for (let k = 0; k < state.length; ++k) {
      if (state[k] === drawn[k]) continue;
      drawn[k] = state[k];
      for (const [name, bit] of marks) pieces[k].classList.toggle(name, (state[k] & bit) !== 0);
    }
    if (line) {
      lines[line - 1].classList.remove('current');
      lines[line - 1].removeAttribute('aria-current');
    }
    line = n;
    lines[n - 1].classList.add('current');
    lines[n - 1].setAttribute('aria-current', 'step');
    lines[n - 1].scrollIntoView({ block: 'nearest' });
    pieces[data.focus[n - 1]].scrollIntoView({ block: 'nearest', inline: 'nearest' });
    caption.textContent = data.captions[n - 1];
    counter.textContent = 'line ' + n + ' of ' + total;
    if (location.hash !== '#' + n) {
      try {
        history.replaceState(null, '', '#' + n);
      } catch (e) {
        // Some browsers refuse to rewrite the address of a file opened from disk.
      }
    }
    if (n === total) pause();
  }

  function pause() {
    clearInterval(timer);
    timer = null;
    playButton.textContent = 'play';
    playButton.setAttribute('aria-pressed', 'false');
  }

  function play() {
    if (line === total) show(1);
    timer = setInterval(() => show(line + 1), 700);
    playButton.textContent = 'pause';
    playButton.setAttribute('aria-pressed', 'true');
  }

  function togglePlay() {
    if (timer === null) play();
    else pause();
  }

  function fromHash() {
    const match = /^#([0-9]+)$/.exec(location.hash);
    return match ? Number(match[1]) : 1;
  }

  document.getElementById('first').addEventListener('click', () => show(1));
  document.getElementById('back').addEventListener('click', () => show(line - 1));
  document.getElementById('next').addEventListener('click', () => show(line + 1));
  document.getElementById('last').addEventListener('click', () => show(total));
  playButton.addEventListener('click', togglePlay);
  document.getElementById('trace').addEventListener('click', (event) => {
    const item = event.target.closest('li');
    if (item) show(Array.prototype.indexOf.call(lines, item) + 1);
  });
  const keys = {
    ArrowRight: () => show(line + 1),
    ArrowLeft: () => show(line - 1),
    Home: () => show(1),
    End: () => show(total),
    ' ': togglePlay,
  };
  document.addEventListener('keydown', (event) => {
    const action = keys[event.key];
    if (!action || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    action();
  });
  window.addEventListener('hashchange', () => show(fromHash()));
  show(fromHash());
})();
