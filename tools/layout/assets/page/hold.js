import { describedItem } from './picture.js';
import { pieces, pieceById } from './pieces.js';
import { oneBlock, blockCells, cellText } from './heap.js';

// While a question is open, what would give its answer away reads "?": its
// template's data-hold names what. A piece's value is a slot's pointer or a
// cell's int, in the picture and in the text beside it; "values" is every
// cell's, what the legend says a written cell shows, and the value each of
// the trace's write lines gives; "offsets" the one
// block's offsets and its rule. Each text keeps
// its place and its marks, so that the picture is laid out as before.
const valueTexts = { slot: '.address, .null', cell: '.value' };
const cellIds = pieces.filter((piece) => piece.classList.contains('cell')).map((piece) => piece.id);
const rule = oneBlock.querySelector('h2 .rule');
// The legend's words on what a written cell shows, and the trace's lines
// not printed that write a cell, "a[1][1] = 1", each a text after its tag.
const writtenShows = document.querySelectorAll('#legend .shows');
const writeLines = Array.from(document.querySelectorAll('#trace li[data-statement="write"]'), (item) => item.lastChild);
const said = new Map(); // each text held back, with its own words
let holding = '';

function hold(text, words) {
  if (!said.has(text)) said.set(text, text.textContent);
  text.textContent = words;
}

function release() {
  for (const [text, words] of said) text.textContent = words;
  said.clear();
  if (holding.split(' ').includes('offsets')) {
    for (const { cell } of blockCells.values()) cell.textContent = cellText(cell, cell.dataset.offset);
  }
}

export function holdBack(what) {
  release();
  holding = what ?? '';
  for (const token of holding.split(' ').filter(Boolean)) {
    if (token === 'offsets') {
      if (rule) hold(rule, '?');
      for (const { cell } of blockCells.values()) cell.textContent = cellText(cell, '?');
      continue;
    }
    if (token === 'values') {
      for (const text of writtenShows) hold(text, '?');
      for (const line of writeLines) hold(line, line.textContent.replace(/= \S+$/, '= ?'));
    }
    for (const id of token === 'values' ? cellIds : [token]) {
      const piece = pieceById(id);
      const texts = valueTexts[piece.classList[1]];
      for (const text of piece.querySelectorAll(texts)) hold(text, '?');
      // The text beside the picture keeps its commas and says what the "?" stands for.
      for (const text of describedItem(id).querySelectorAll(texts)) {
        hold(text, text.textContent.replace(/[^, ]+$/, '?'));
      }
    }
  }
}

// A handout printed meanwhile shows each step whole.
window.addEventListener('beforeprint', () => {
  const asked = holding;
  release();
  holding = asked;
});
window.addEventListener('afterprint', () => holdBack(holding));
