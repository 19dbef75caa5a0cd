// What a trace says the page shows at each step, worked out from the lines
// alone, apart from the tool that drew the page: the program's steps in its
// own order, printed and not, and what each does to the picture.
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

// The code each kind of step runs, as the program's source has it.
const declaring = 'Array2D a(MAX_X, MAX_Y)';
const newRow = 'new Array1D(m)';
const newBlock = 'new int[block_length(n)]()';
const printing = {
  table: 'std::printf("[2]   %" PRIxPTR "\\n", address_of(rows));',
  element: 'std::printf("[1]            %" PRIxPTR "\\n", address_of(data + k));',
  row: 'std::printf("[2]   %" PRIxPTR "\\n", address_of(rows[r]));',
  fill: 'std::printf("main   %" PRIxPTR " %" PRIxPTR "\\n", address_of(&a[i][j]), address_of(&a[i]));',
};

// The steps of the run: each with its name on the page (N for printed line
// N, N.k for the k-th step not printed after it), its text, and what it
// does: `code` is the code it runs, the innermost frame's first, then the
// call each caller waits in; `apply(state)` changes the pieces' marks;
// `focus` and `self` name the pieces it is about and the one `this` points to.
export function expectedSteps(lines) {
  const rowLines = lines.slice(1).filter((line) => line.startsWith('[2] '));
  const rows = rowLines.length;
  let columns = 0;
  while (columns + 1 < lines.length && lines[columns + 1].startsWith('[1] ')) ++columns;
  const failed = lines.length === 1 || (lines.includes('Array1') && !lines.includes('Array2'));
  const bands = rows + (failed ? 1 : 0);
  const block = (r) => (columns ? [...Array(columns).keys()].map((j) => `cell [${r}][${j}]`) : [`block ${r}`]);
  const steps = [];
  const step = (printedLine, text, code, apply, focus, self = null) => steps.push({ printed: printedLine, text, code,
    apply, focus, self });
  const add = (state, name, ...marks) => marks.forEach((m) => state.marks(name).add(m));
  const drop = (state, name, ...marks) => marks.forEach((m) => state.marks(name).delete(m));
  const unprinted = (text, code, apply, focus, self) => step(false, text, code, apply, focus, self);
  // Where release() was called from, and what main waits in meanwhile; and
  // the call main waits in as an operator[] refuses: row 1's, else the array's.
  const releasing = ['release()', failed ? declaring : '}'];
  const reading = rows > 1 ? 'a[1][1]' : 'a[1]';

  unprinted('new[] table', ['new Array1D*[block_length(n)]()', declaring], (s) => {
    add(s, 'table', 'allocated');
    add(s, 'array', 'allocated');
    for (let r = 0; r < bands; ++r) add(s, `slot ${r}`, 'allocated');
  }, ['table'], 'array');
  const openRow = (r) => {
    unprinted(`new row ${r}`, [newRow, declaring], (s) => add(s, `row ${r}`, 'allocated'), [`row ${r}`], 'array');
    unprinted(`new[] block ${r}`, [newBlock, newRow, declaring], (s) => {
      for (const name of block(r)) add(s, name, 'allocated');
    }, [block(r)[0]], `row ${r}`);
  };
  const failure = (k) => {
    unprinted(`new row ${k}`, [newRow, declaring], (s) => add(s, `row ${k}`, 'allocated', 'uncertain'), [`row ${k}`], 'array');
    unprinted(`new[] block ${k}`, [newBlock, newRow, declaring], () => {}, [`row ${k}`], `row ${k}`);
    unprinted(`delete row ${k}`, [newRow, declaring], (s) => add(s, `row ${k}`, 'released'), [`row ${k}`], 'array');
  };
  let row = 0;
  let opened = -1;
  let writes = 0;
  let destroyed = 0;
  lines.forEach((line, k) => {
    if (k === 0) {
      // The slots are the table's own storage, drawn as it is.
      step(true, line, [printing.table, declaring], (s) => {
        add(s, 'table', 'shown');
        add(s, 'array', 'shown');
        for (let r = 0; r < bands; ++r) add(s, `slot ${r}`, 'shown');
      }, ['table'], 'array');
      if (failed && (lines.length === 1 || lines[1] === 'Array1')) failure(0);
    } else if (line.startsWith('[1] ')) {
      if (opened !== row) openRow(row);
      opened = row;
      const column = (k - 1) % (columns + 1);
      const name = `cell [${row}][${column}]`;
      const r = row;
      // The constructor's body runs once data and size are set.
      step(true, line, [printing.element, newRow, declaring], (s) => {
        add(s, name, 'shown');
        if (column === 0) add(s, `row ${r}`, 'set');
      }, [name], `row ${row}`);
    } else if (line.startsWith('[2] ')) {
      if (opened !== row) openRow(row);
      const r = row++;
      // The slot holds the row object's address from the store on, before
      // the line prints it; a row of no elements printed no line once set.
      unprinted(`rows[${r}] = row object ${r}`, ['rows[r] = new Array1D(m);', declaring], (s) => {
        add(s, `slot ${r}`, 'set');
        if (!columns) add(s, `row ${r}`, 'set');
      }, [`slot ${r}`, `row ${r}`], 'array');
      step(true, line, [printing.row, declaring], (s) => add(s, `row ${r}`, 'shown'), [`row ${r}`], 'array');
      if (failed && lines[k + 1] === 'Array1') failure(row);
    } else if (line.startsWith('main ')) {
      const [i, j] = [Math.floor(writes / columns), writes % columns];
      ++writes;
      // The cell turns 1 at the assignment; the line then prints both addresses.
      unprinted(`a[${i}][${j}] = 1`, ['a[i][j] = 1;'], (s) => add(s, `cell [${i}][${j}]`, 'written'),
        [`cell [${i}][${j}]`, `row ${i}`]);
      step(true, line, [printing.fill], () => {}, [`cell [${i}][${j}]`, `row ${i}`]);
    } else if (line === '1') {
      step(true, line, ['std::cout << a[1][1] << std::endl;'], (s) => add(s, 'cell [1][1]', 'read'), ['cell [1][1]']);
    } else if (line === 'Array2') {
      // a is destroyed; the table, with no destructor, goes back at delete[] rows.
      step(true, line, ['std::cout << "Array2" << std::endl;', '}'], (s) => add(s, 'array', 'destroying'), ['array'],
        'array');
    } else if (line === 'Array1') {
      const r = destroyed++;
      step(true, line, ['std::cout << "Array1" << std::endl;', 'delete rows[r]', ...releasing],
        (s) => add(s, `row ${r}`, 'destroying'), [`row ${r}`], `row ${r}`);
      unprinted(`delete[] block ${r}`, ['delete[] data', 'delete rows[r]', ...releasing], (s) => {
        block(r).forEach((name) => add(s, name, 'released'));
        add(s, `row ${r}`, 'dangling');
      }, block(r), `row ${r}`);
      unprinted(`delete row ${r}`, ['delete rows[r]', ...releasing], (s) => {
        add(s, `row ${r}`, 'released');
        drop(s, `row ${r}`, 'destroying');
        drop(s, `row ${r}`, 'dangling');
        add(s, `slot ${r}`, 'dangling');
      }, [`row ${r}`, `slot ${r}`], 'array');
    } else if (line === 'Out of index range') {
      // The refusing operator[] is row 1's when there is one, else the array's.
      const refusing = rows > 1 ? 'row 1' : 'array';
      step(true, line, ['std::cout << "Out of index range" << std::endl;', 'index_out_of_range()', reading],
        (s) => add(s, 'ending', 'shown'), [refusing], refusing);
      unprinted('exit', ['std::exit(EXIT_FAILURE);', 'index_out_of_range()', reading], () => {}, [refusing], refusing);
      unprinted('the process ends', [], (s) => {
        for (const [name, marks] of s.pieces) {
          const heap = !['array', 'ending'].includes(name);
          if (heap && (marks.has('allocated') || marks.has('shown')) && !marks.has('released')) marks.add('reclaimed');
        }
        add(s, 'array', 'ended');
      }, ['table']);
    } else {
      throw new Error(`line ${k + 1} is no trace line: ${line}`);
    }
  });
  if (lines[lines.length - 1] === 'Array1' || lines.length === 1) {
    unprinted('delete[] table', ['delete[] rows', ...releasing], (s) => {
      add(s, 'table', 'released');
      add(s, 'array', 'dangling');
      for (let r = 0; r < bands; ++r) {
        add(s, `slot ${r}`, 'released');
        drop(s, `slot ${r}`, 'dangling');
      }
    }, ['table'], 'array');
    if (failed) {
      unprinted('throw;', ['throw;', declaring], (s) => add(s, 'array', 'ended'), ['array'], 'array');
      unprinted("main's catch", ['std::cerr << "error: could not allocate the array" << std::endl;'], () => {}, ['array']);
    } else {
      unprinted('~Array2D returns', ['}'], (s) => {
        add(s, 'array', 'ended');
        drop(s, 'array', 'destroying');
      }, ['array']);
    }
    // The return that ran: the try block's, or the handler's.
    unprinted('main returns', [failed ? 'return EXIT_FAILURE;' : 'return 0;'], (s) => add(s, 'ending', 'shown'),
      ['ending']);
  }
  // Each step's name.
  let line = 0;
  let after = 0;
  for (const s of steps) {
    if (s.printed) {
      s.label = String(++line);
      after = 0;
    } else {
      s.label = `${line}.${++after}`;
    }
  }
  return { steps, rows, columns, failed, table: address(lines[0]), rowLines };
}

// The texts a reader sees in a piece with these marks.
function textsOf(run, lines, name, marks) {
  const has = (m) => marks.has(m);
  const rowAddress = (r) => address(run.rowLines[r]);
  const elementAddress = (r, j) => address(lines[1 + r * (run.columns + 1) + j]);
  const [kind, which] = name.split(' ');
  // In the order they are read out, each note after what it is about.
  if (kind === 'array') {
    return ["main's a (Array2D)", ...(has('ended') ? [run.failed ? 'never constructed' : 'lifetime over'] : []),
      has('shown') ? `rows = ${run.table}` : 'rows = not set yet', ...(has('dangling') ? ['dangling'] : []),
      has('shown') ? `size = ${run.failed ? 'not in the trace' : run.rows}` : 'size = not set yet'];
  }
  // One phrase, however many lines the picture draws it on.
  const unprinted = ['address not printed yet'];
  if (kind === 'table') return ['row table', ...(has('shown') ? [run.table] : unprinted)];
  if (kind === 'slot') {
    const r = Number(which);
    if (has('released')) return [`[${r}]`];
    return [`[${r}]`, ...(has('set') ? [rowAddress(r), ...(has('dangling') ? ['dangling'] : [])] : ['nullptr'])];
  }
  if (kind === 'row') {
    const r = Number(which);
    const size = run.rows ? String(run.columns) : 'not in the trace';
    const data = has('dangling') ? ', data dangling' : run.columns ? `, data = &[${r}][0]` : ', data → block';
    const fields = has('set') ? `size = ${size}${data}` : 'size, data: not set yet';
    return [`Array1D row ${r}`, has('shown') ? rowAddress(r) : has('uncertain') ? 'maybe allocated'
      : 'address not printed yet', ...(has('released') ? [] : [fields])];
  }
  if (kind === 'block') return [`row ${which}'s block`, '0 ints', 'address never printed'];
  if (kind === 'cell') {
    const [r, j] = which.slice(1, -1).split('][').map(Number);
    return [which, ...(has('shown') ? [elementAddress(r, j)] : unprinted),
      ...(has('released') ? [] : [has('written') ? '1' : '0'])];
  }
  return null;
}

// The word an allocation says on its first box once delete gave it back or
// the operating system took it back: the table's head, a row object, a
// block's first cell or an empty block; null on every other piece.
function noteOf(name, marks) {
  if (!/^(table|row \d+|block \d+|cell \[\d+\]\[0\])$/.test(name)) return null;
  return marks.has('released') ? 'given back' : marks.has('reclaimed') ? 'taken back' : null;
}

// After step n (1-based, printed or not): each piece drawn, with its marks,
// texts and note; the pieces step n is about; the piece `this` points to; and the
// other steps that print an address it prints, the first of them apart.
export function expectedAfter(lines, n, run = expectedSteps(lines)) {
  const state = { pieces: new Map() };
  state.marks = (name) => {
    if (!state.pieces.has(name)) state.pieces.set(name, new Set());
    return state.pieces.get(name);
  };
  run.steps.slice(0, n).forEach((s) => s.apply(state));
  const pieces = new Map();
  for (const [name, marks] of state.pieces) {
    if (marks.has('allocated') || marks.has('shown')) {
      pieces.set(name, { marks, texts: textsOf(run, lines, name, marks), note: noteOf(name, marks) });
    }
  }
  const current = run.steps[n - 1];
  const mine = current.printed ? printed(current.text) : [];
  const origins = [];
  const matches = [];
  for (const a of mine) {
    const printers = run.steps.flatMap((s, k) => (s.printed && printed(s.text).includes(a) ? [k + 1] : []));
    if (printers[0] !== n) origins.push(printers[0]);
    matches.push(...printers.slice(1).filter((k) => k !== n));
  }
  return { pieces, focus: current.focus, self: current.self ? [current.self] : [], label: current.label,
    origins: [...new Set(origins)].sort((a, b) => a - b), matches: [...new Set(matches)].sort((a, b) => a - b) };
}

// What the trace proves of each piece: its address, the step it is printed
// at, and its size in bytes, or null where the build's pointer width is not
// proven (every address under 2^32) or the row count is not in the trace.
export function provenPieces(lines) {
  const hex = (text) => BigInt('0x' + text);
  const rowLines = lines.filter((line, k) => k > 0 && line.startsWith('[2] '));
  let columns = 0;
  while (columns + 1 < lines.length && lines[columns + 1].startsWith('[1] ')) ++columns;
  const failed = !lines.includes('Array2') && !lines.includes('Out of index range');
  const wide = lines.flatMap(printed).some((printedAddress) => hex(printedAddress) > 0xffffffffn);
  const pointer = wide ? 8n : null;
  const pieces = [{ role: 'table', start: printed(lines[0])[0],
    bytes: pointer && !failed ? pointer * BigInt(rowLines.length) : null }];
  rowLines.forEach((line, r) => {
    const first = 1 + r * (columns + 1);
    pieces.push({ role: `row ${r}`, start: printed(line)[0], bytes: pointer && 2n * pointer });
    if (columns) pieces.push({ role: `block ${r}`, start: printed(lines[first])[0], bytes: 4n * BigInt(columns) });
  });
  // The first printed line that holds each address.
  for (const piece of pieces) piece.line = lines.findIndex((line) => printed(line).includes(piece.start)) + 1;
  return pieces;
}
