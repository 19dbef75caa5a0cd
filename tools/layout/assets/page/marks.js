// A step's data-marks, "12+shown written;13-destroying", as [piece, sign,
// names]: the marks piece 12 gains and piece 13 loses at the step.
export function parseMarks(text) {
  return text ? text.split(';').map((change) => /^(\d+)([+-])(.*)$/.exec(change).slice(1)) : [];
}

// A step's changes made to (forward) or undone from the marks of each piece,
// a Set of names by the piece's id; the ids it changes are added to touched.
// A step gains only marks a piece lacks and loses only marks it has, so a
// step back undoes it.
export function applyChanges(marks, changes, forward, touched) {
  for (const [piece, sign, names] of changes) {
    const id = 'p' + piece;
    if (!marks.has(id)) marks.set(id, new Set());
    for (const name of names.split(' ')) {
      if ((sign === '+') === forward) marks.get(id).add(name);
      else marks.get(id).delete(name);
    }
    touched?.add(id);
  }
}
