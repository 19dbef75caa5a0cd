// What a trace says the picture shows after each of its lines, worked out from
// the lines alone, apart from the tool that drew the page.
export function parseTrace(text) {
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines.map((line) => line.replace(/\r$/, ''));
}

// After line n (1-based): the addresses printed so far, and the marks.
export function expectedAfter(lines, n) {
  const state = {
    table: { shown: true, destroying: false, released: false },
    ending: false,
    rows: [], // { address, shown, released }
    cells: new Map(), // "[r][j]" -> { address, written, read, released }
  };
  let row = 0;
  let column = 0;
  let writes = 0;
  let released = 0;
  // Every row has as many elements as the first, printed before its row line.
  let columns = 0;
  while (columns + 1 < lines.length && lines[columns + 1].startsWith('[1] ')) ++columns;
  for (let k = 1; k < n; ++k) {
    const line = lines[k];
    let match;
    if ((match = /^\[1\] {12}([0-9a-f]+)$/.exec(line))) {
      state.cells.set(`[${row}][${column++}]`, { address: match[1], written: false, read: false, released: false });
    } else if ((match = /^\[2\] {3}([0-9a-f]+)$/.exec(line))) {
      state.rows[row++] = { address: match[1], released: false };
      column = 0;
    } else if (/^main {3}[0-9a-f]+ [0-9a-f]+$/.test(line)) {
      state.cells.get(`[${Math.floor(writes / columns)}][${writes % columns}]`).written = true;
      ++writes;
    } else if (line === '1') {
      state.cells.get('[1][1]').read = true;
    } else if (line === 'Array2') {
      state.table.destroying = true;
    } else if (line === 'Array1') {
      state.rows[released].released = true;
      for (const [name, cell] of state.cells) if (name.startsWith(`[${released}]`)) cell.released = true;
      ++released;
    } else if (line !== 'Out of index range') {
      throw new Error(`line ${k + 1} is no trace line: ${line}`);
    }
  }
  // The last line shows how the run ended; the table goes with the last row.
  if (n === lines.length) {
    state.ending = true;
    state.table.released = lines[n - 1] !== 'Out of index range';
    // Given back, it is no longer being destroyed.
    if (state.table.released) state.table.destroying = false;
  }
  return state;
}
