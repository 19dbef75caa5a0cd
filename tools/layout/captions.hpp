#ifndef LAYOUT_CAPTIONS_HPP
#define LAYOUT_CAPTIONS_HPP

#include "replay.hpp"
#include "trace.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace layout {

// What a step shows, and why it comes where it does, in a learner's words:
// the step of `statement` at row `row` and element `column`, in the run
// `trace` describes, told in that run's numbers.
std::string caption(const Trace& trace, Statement statement, std::size_t row, std::size_t column);

// Whether row r's object lies in the gap between row r - 1's block and
// row r's, as its line's caption says.
bool row_object_between_blocks(const Trace& trace, std::size_t r);

// The pieces of the heap map that caption names, by role: the blocks and
// row objects a row object's line compares addresses of.
std::vector<Role> named_on_map(const Trace& trace, Statement statement, std::size_t row);

} // namespace layout

#endif
