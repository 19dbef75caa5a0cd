#ifndef LAYOUT_DOT_HPP
#define LAYOUT_DOT_HPP

#include "replay.hpp"

#include <string>

namespace layout {

// A Graphviz DOT picture of the memory the trace describes, as the run left it.
std::string to_dot(const Replay& replay);

} // namespace layout

#endif
