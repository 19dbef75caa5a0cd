#ifndef LAYOUT_PICTURE_HPP
#define LAYOUT_PICTURE_HPP

#include "markup.hpp"
#include "replay.hpp"

namespace layout {

// The picture of memory as inline SVG, every piece in its place from the
// start: the page's marks show or grey each, and choose between the texts it
// holds for before and after its step.
Markup picture(const Replay& replay);

} // namespace layout

#endif
