#ifndef LAYOUT_PAGE_FORMAT_HPP
#define LAYOUT_PAGE_FORMAT_HPP

#include <string_view>

// The names the page's readers find its parts by: its script and style, and
// the tests. docs/page-format.md gives each one's grammar and its readers.
namespace layout::page {

// Ids. A piece of the picture is "p" and its number, a span of running code
// "c" and its number, a stack template "stack" and its number.
inline constexpr std::string_view piece_id = "p";
inline constexpr std::string_view code_id = "c";
inline constexpr std::string_view stack_id = "stack";
// A trace item is "s" and its place: "s24" for printed line 24, "s24.1" for
// the first step not printed after it.
inline constexpr std::string_view step_id = "s";
inline constexpr std::string_view picture = "picture";
inline constexpr std::string_view memory = "memory";
inline constexpr std::string_view map = "map";
inline constexpr std::string_view one_block = "one-block";
inline constexpr std::string_view heap = "heap";
inline constexpr std::string_view source = "source";
inline constexpr std::string_view storyboard = "storyboard";

// A trace item's attributes.
inline constexpr std::string_view statement = "data-statement";
inline constexpr std::string_view marks = "data-marks";
inline constexpr std::string_view focus = "data-focus";
inline constexpr std::string_view on_map = "data-map";
inline constexpr std::string_view this_piece = "data-this";
inline constexpr std::string_view prints = "data-prints";
inline constexpr std::string_view stack = "data-stack";
inline constexpr std::string_view caption = "data-caption";
inline constexpr std::string_view call = "data-call";
inline constexpr std::string_view happens = "data-case";
inline constexpr std::string_view block_words = "data-block-words";
inline constexpr std::string_view block_gone = "data-block-gone";

// The picture's.
inline constexpr std::string_view role = "data-role";
inline constexpr std::string_view region = "data-region";
inline constexpr std::string_view field = "data-field";
inline constexpr std::string_view pointer = "data-pointer";

// A stack frame's.
inline constexpr std::string_view function = "data-function";
inline constexpr std::string_view file = "data-file";
inline constexpr std::string_view line = "data-line";
inline constexpr std::string_view last_line = "data-last";
inline constexpr std::string_view column = "data-column";
inline constexpr std::string_view last_column = "data-last-column";
inline constexpr std::string_view code = "data-code";

// The heap map's and the one block's.
inline constexpr std::string_view start = "data-start";
inline constexpr std::string_view bytes = "data-bytes";
inline constexpr std::string_view allocation = "data-allocation";
inline constexpr std::string_view first_piece = "data-first";
inline constexpr std::string_view last_piece = "data-last";
inline constexpr std::string_view gap = "data-gap";
inline constexpr std::string_view from = "data-from";
inline constexpr std::string_view until = "data-until";
inline constexpr std::string_view rows = "data-rows";
inline constexpr std::string_view columns = "data-columns";
inline constexpr std::string_view element_bytes = "data-element-bytes";

// A question's, and its choices'.
inline constexpr std::string_view kind = "data-kind";
inline constexpr std::string_view right = "data-right";
inline constexpr std::string_view why = "data-why";
inline constexpr std::string_view value = "data-value";
// A wrong choice's words on it; a question's words on a click that is none
// of its choices, "{answer}" standing for what was clicked.
inline constexpr std::string_view because = "data-because";
inline constexpr std::string_view other = "data-other";
// What the page holds back while a question is open, since it would give
// the answer: "p12" a piece's value, or every cell's value, or the one
// block's offsets.
inline constexpr std::string_view hold = "data-hold";
inline constexpr std::string_view hold_values = "values";
inline constexpr std::string_view hold_offsets = "offsets";

// A question's: the step it comes before, by its number among the trace's
// items, from 0.
inline constexpr std::string_view step_number = "data-step";
// The storyboard's: the places of the steps its frames show by default.
inline constexpr std::string_view frames = "data-frames";

} // namespace layout::page

#endif
