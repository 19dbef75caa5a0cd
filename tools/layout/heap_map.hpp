#ifndef LAYOUT_HEAP_MAP_HPP
#define LAYOUT_HEAP_MAP_HPP

#include "replay.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace layout {

// The heap's pieces by address, as far as the trace shows them at each step:
// the row table, and each row's object and block, in the order new allocates
// them; and the gaps between the pieces placed, which change as each new
// address is printed. Steps count from 1, as the page names them.
struct HeapMap {
    struct Piece {
        Role role{};              // the table, a row object or a block
        std::size_t allocation{}; // the program's count of its calls of new, from 1
        std::size_t first{};      // the picture's pieces whose marks it shows: its own, or its block's cells
        std::size_t last{};
        std::optional<std::uint64_t> start{}; // printed at `placed`, if ever
        std::optional<std::uint64_t> bytes{}; // where the trace proves it
        std::string size{};                   // in words, and where it is not known, why
        std::size_t placed{};                 // the first step it is on the map at
    };
    struct Gap {
        std::size_t after{}; // the pieces either side, in address order, by index
        std::size_t before{};
        std::uint64_t bytes{};
        bool from_start{};                  // the piece before has no known size: measured start to start
        bool overlap{};                     // the piece before runs past the next one's start, by `bytes`
        std::size_t from{};                 // shown from this step
        std::optional<std::size_t> until{}; // to the step before this one; none while the run lasts
    };
    std::vector<Piece> pieces; // placed ones by address, then the rest in the order of new
    std::vector<Gap> gaps;     // by the address they start at, then by step
    std::size_t placed_count{};
};

HeapMap heap_map(const Replay& replay);

} // namespace layout

#endif
