// What a trace says the page shows after each of its lines, worked out from
// the lines alone, apart from the tool that drew the page.
export function parseTrace(text) {
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines.map((line) => line.replace(/\r$/, ''));
}

const address = (line) => line.split(' ').pop();

// The addresses a line prints.
export function printed(line) {
  return /^(\[1\]|\[2\]|main) /.test(line) ? line.split(/ +/).slice(1) : [];
}

// The pieces drawn, by name: 'array', 'table', 'ending', 'slot r', 'row r', 'cell [r][j]'.
// After line n (1-based): for each piece shown, its marks and the texts it shows;
// the pieces line n is about; and the other lines that print an address it prints.
export function expectedAfter(lines, n) {
  const rowLines = lines.slice(1).filter((line) => line.startsWith('[2] '));
  const rows = rowLines.length;
  // Every row has as many elements as the first, printed before its row line.
  let columns = 0;
  while (columns + 1 < lines.length && lines[columns + 1].startsWith('[1] ')) ++columns;
  const failed = lines.length === 1 || (lines.includes('Array1') && !lines.includes('Array2'));
  const table = address(lines[0]);
  const pieces = new Map();
  const piece = (name, marks, texts) => pieces.set(name, { marks: new Set(marks), texts });
  const mark = (name, ...marks) => marks.forEach((m) => pieces.get(name).marks.add(m));
  const rowAddress = (r) => address(rowLines[r]);
  const elementAddress = (r, j) => address(lines[1 + r * (columns + 1) + j]);
  const rowTexts = (r, shown) => [`Array1D row ${r}`, `size = ${columns}`,
    shown ? rowAddress(r) : 'address not printed yet', `data = ${columns ? elementAddress(r, 0) : 'not printed'}`];
  const cellTexts = (r, j, shown, written) => [`[${r}][${j}]`, shown ? elementAddress(r, j) : 'not printed yet',
    written ? '1' : '0'];
  let focus = [];
  let row = 0;
  let column = 0;
  let writes = 0;
  let released = 0;
  const releaseTable = () => {
    for (const name of ['array', 'table']) {
      pieces.get(name).marks.delete('destroying');
      mark(name, 'released');
    }
    for (let r = 0; r < rows; ++r) mark(`slot ${r}`, 'released');
    piece('ending', ['shown'], null);
  };
  for (let k = 0; k < n; ++k) {
    const line = lines[k];
    if (k === 0) {
      piece('array', ['shown'], ["main's a (Array2D)", `rows = ${table}`, `size = ${failed ? 'not in the trace' : rows}`]);
      piece('table', ['shown'], ['row table', table]);
      for (let r = 0; r < rows; ++r) piece(`slot ${r}`, ['allocated'], [`[${r}]`, 'nullptr']);
      if (lines.length === 1) releaseTable();
      focus = ['table'];
    } else if (line.startsWith('[1] ')) {
      if (column === 0) {
        piece(`row ${row}`, ['allocated'], rowTexts(row, false));
        for (let j = 0; j < columns; ++j) piece(`cell [${row}][${j}]`, ['allocated'], cellTexts(row, j, false, false));
      }
      const name = `cell [${row}][${column}]`;
      mark(name, 'shown');
      pieces.get(name).texts = cellTexts(row, column, true, false);
      focus = [name];
      ++column;
    } else if (line.startsWith('[2] ')) {
      const name = `row ${row}`;
      if (!pieces.has(name)) piece(name, [], null);
      mark(name, 'allocated', 'shown');
      pieces.get(name).texts = rowTexts(row, true);
      mark(`slot ${row}`, 'shown');
      pieces.get(`slot ${row}`).texts = [`[${row}]`, rowAddress(row)];
      focus = [name];
      ++row;
      column = 0;
    } else if (line.startsWith('main ')) {
      const [i, j] = [Math.floor(writes / columns), writes % columns];
      const name = `cell [${i}][${j}]`;
      mark(name, 'written');
      pieces.get(name).texts = cellTexts(i, j, true, true);
      focus = [name, `row ${i}`];
      ++writes;
    } else if (line === '1') {
      mark('cell [1][1]', 'read');
      focus = ['cell [1][1]'];
    } else if (line === 'Array2') {
      mark('table', 'destroying');
      mark('array', 'destroying');
      focus = ['table'];
    } else if (line === 'Array1') {
      mark(`row ${released}`, 'released');
      for (let j = 0; j < columns; ++j) mark(`cell [${released}][${j}]`, 'released');
      focus = [`row ${released}`];
      if (++released === rows) releaseTable();
    } else if (line === 'Out of index range') {
      piece('ending', ['shown'], null);
      // The refusing operator[] is row 1's when there is one, else the array's.
      focus = [rows > 1 ? 'row 1' : 'array'];
    } else {
      throw new Error(`line ${k + 1} is no trace line: ${line}`);
    }
  }
  // A row object's destructor, or its operator[] refusing an element, runs with
  // this pointing at it, by then printed.
  const last = lines[n - 1];
  let self = [];
  if (last === 'Array1') self = [focus[0]];
  if (last === 'Out of index range' && rows > 1) self = ['row 1'];
  const mine = printed(lines[n - 1]);
  const matches = [];
  lines.forEach((line, k) => {
    if (k !== n - 1 && printed(line).some((a) => mine.includes(a))) matches.push(k + 1);
  });
  return { pieces, focus, matches, self };
}
