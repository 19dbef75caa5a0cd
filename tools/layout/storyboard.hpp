#ifndef LAYOUT_STORYBOARD_HPP
#define LAYOUT_STORYBOARD_HPP

#include "markup.hpp"
#include "replay.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace layout {

// The steps a printed handout shows, in order: the first of each kind (the
// table, the first and second element, the first and last row object, the
// first fill line and the next row's, the read-back, "Array2", the first
// "Array1"), the first slot left dangling, the first row object that lies
// between two blocks, the index message or the failure where the run has
// one, with throw; and main's handler, and the last step. As many for a
// 64 x 64 run as for a 4 x 2 one.
std::vector<std::size_t> storyboard_steps(const Replay& replay);

// The handout as HTML, shown only in print: its title, and the places of
// the steps it shows by default, whose frames the page's script draws from
// the steps' own data: each frame's line, caption, statement and picture.
std::string storyboard(const Replay& replay);

// The program's sources, a line each, numbered as the source pane numbers
// them, for the handout's last pages.
Markup printed_program();

} // namespace layout

#endif
