'use strict';
// Shows the state the tool worked out for each line, carried by the line's own
// item: which pieces take which marks, the piece to keep in sight, and the
// caption. It decides nothing about the run itself.
(() => {
  const lines = document.querySelectorAll('#trace li');
  const total = lines.length;
  const steps = Array.from(lines, (item) => {
    const changes = item.dataset.marks.split(';').map((change) => change.split('='));
    // The first piece a line changes is the one it is about.
    return { changes, focus: document.getElementById('p' + changes[0][0]), caption: item.dataset.caption };
  });
  const pieces = Array.from(document.querySelectorAll('#picture .piece'));
  const kinds = new Map(pieces.map((piece) => [piece.id, piece.getAttribute('class')]));
  const caption = document.getElementById('caption');
  const counter = document.getElementById('counter');
  const playButton = document.getElementById('play');
  const drawn = new Map();
  let line = 0;
  let timer = null;

  // The marks of every piece that the first n lines have marked, by piece id.
  function marksAfter(n) {
    const state = new Map();
    for (let k = 0; k < n; ++k) {
      for (const [piece, marks] of steps[k].changes) state.set('p' + piece, marks);
    }
    return state;
  }

  function show(n) {
    n = Math.min(Math.max(n, 1), total);
    const state = marksAfter(n);
    for (const piece of pieces) {
      const marks = state.get(piece.id) || '';
      if (drawn.get(piece.id) === marks) continue;
      drawn.set(piece.id, marks);
      piece.setAttribute('class', kinds.get(piece.id) + (marks ? ' ' + marks : ''));
    }
    if (line) {
      lines[line - 1].classList.remove('current');
      lines[line - 1].removeAttribute('aria-current');
    }
    line = n;
    lines[n - 1].classList.add('current');
    lines[n - 1].setAttribute('aria-current', 'step');
    lines[n - 1].scrollIntoView({ block: 'nearest' });
    steps[n - 1].focus.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    caption.textContent = steps[n - 1].caption;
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
