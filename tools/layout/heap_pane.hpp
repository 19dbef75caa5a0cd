#ifndef LAYOUT_HEAP_PANE_HPP
#define LAYOUT_HEAP_PANE_HPP

#include "markup.hpp"
#include "replay.hpp"

#include <string>
#include <vector>

namespace layout {

// The heap by address, its pieces placed to scale with the gaps between,
// beside the same array as one block of a built-in int[R][C].
Markup heap_pane(const Replay& replay);

// What the one block shows at a step: in words, which rows' blocks the real
// pieces have given back so far, against one built-in array, which goes back
// whole; and whether all its cells are drawn given back (mark::released) or
// taken back (mark::reclaimed), which they only ever are all at once.
struct OneBlockState {
    std::string words{}; // none until a block has gone back
    unsigned gone{};
    bool operator==(const OneBlockState&) const = default;
};
// One for each step of the replay; none has words where the one block
// draws no cells.
std::vector<OneBlockState> one_block_states(const Replay& replay);

} // namespace layout

#endif
