// What the learner has done to the page, in one place: every other module
// reads it here and changes it only through the functions that own each part.
export const state = {
  line: 0, // the step shown, from 1; 0 until the first is shown
  hiding: false, // the steps not printed hidden: only the printed lines are stepped through
  timer: null, // play's clock, while it plays
  statementLines: null, // the first and last source lines of the step's statement
  mapFocus: null, // the map's entries to keep in sight: the step's first, and the first and last of them
  mapNamed: false, // whether those are the ones the step's caption names
  blockFocus: null, // the one block's cell to keep in sight
  fitting: true, // the picture's scale follows its pane's size
  scale: 0, // the picture's scale
  shownView: 'run', // in a narrow window or the lecture view, the one view shown: 'run', 'program' or 'map'
  lecture: false, // the lecture view shown
  practising: false,
  asking: null, // the question asked: its template, and the step it holds back
  address: '', // the address's #N as the page last read or wrote it
  addressTimer: null, // until the address is rewritten for the step shown
};
