// The picture's fitted scale, chosen with the map's room at once. The map's
// text is the picture's size, so the larger the scale, the more room the map
// asks for and the less is left to the picture: fitting the picture to its
// pane, then the map to the scale, then the picture again, may swing between
// two scales for ever. Here fitsBeside(s) is the scale that fits the pane left
// beside the map drawn at s, never less than the least readable one, and never
// larger for a larger s. The scale chosen is the largest that fits beside its
// own map: the same from wherever the search starts, so that choosing again,
// nothing else changed, changes nothing. `from` is the first scale tried (the
// scale as it is, whose map costs least to measure); scales go in steps of
// 1 / perUnit.
export function largestFitting(fitsBeside, from, perUnit = 20) {
  let fits = -Infinity; // the largest scale known to fit beside its own map
  let over = Infinity; // the least known not to
  let most = Infinity; // the most any scale could fit at
  const above = (scale) => (Math.floor(scale * perUnit + 1e-6) + 1) / perUnit;
  for (let scale = from; scale < over && scale <= most;) {
    const fitting = fitsBeside(scale);
    if (fitting >= scale) {
      fits = scale;
      // A larger scale's map leaves the picture no more room: it fits at no more than this.
      most = Math.min(most, fitting);
    } else {
      over = scale;
      // A smaller scale's map leaves the picture no less room: it fits beside that too.
      fits = Math.max(fits, fitting);
    }
    scale = fitting > fits && fitting < over ? fitting : above(fits);
  }
  return fits;
}
