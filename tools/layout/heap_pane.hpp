#ifndef LAYOUT_HEAP_PANE_HPP
#define LAYOUT_HEAP_PANE_HPP

#include "markup.hpp"
#include "replay.hpp"

namespace layout {

// The heap by address, its pieces placed to scale with the gaps between,
// beside the same array as one block of a built-in int[R][C].
Markup heap_pane(const Replay& replay);

} // namespace layout

#endif
