#ifndef LAYOUT_WORDING_HPP
#define LAYOUT_WORDING_HPP

#include "trace.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the tool names what a trace shows, in every output.
namespace layout {

std::string counted(std::size_t n, std::string_view noun); // "1 row", "2 rows"
std::string plural(std::string_view noun, std::size_t n);  // "row" for 1, "rows" for 0 or 2
// The words for one of a thing, or for any other number: "is" or "are".
std::string_view by_number(std::size_t n, std::string_view one, std::string_view other);
// `count` things named in order from `first` to `last`: "line 2", "lines 2
// and 3", "lines 2 to 4".
std::string range_text(std::string_view noun, std::string_view first, std::string_view last, std::size_t count);
// A count the trace may not show, such as the rows asked for in a failed
// run: the number, or the program's own name for it, such as "n".
std::string count_text(std::optional<std::size_t> count, std::string_view unknown);
// A distance between two addresses, or a size: on a 64-bit trace read by a
// 32-bit tool, wider than a count.
std::string bytes(std::uint64_t n);                            // "1 byte", "16 bytes"
std::string cell_name(std::size_t row, std::size_t column);    // "[1][0]"
std::string row_name(std::size_t row);                         // "row 1"
std::string slot_name(std::size_t row);                        // "[1]", the table's slot for a row
std::string quoted(std::string_view text);                     // the text in double quotes
std::string dimensions(std::size_t rows, std::size_t columns); // "4 rows x 2 elements"

// The rows a trace shows built: "4 rows of 2 elements", or "0 rows", since a
// trace without rows cannot show how long a row would have been.
std::string rows_built(const Trace& trace);

// What the run made: "4 rows x 2 elements", "0 rows", or for a run whose
// construction failed "1 row of 2 elements built, then the allocation of row 1 failed".
std::string shape(const Trace& trace);

// How the run ended, in a few words: "torn down", "stopped by ...", "all released".
std::string ending_text(const Trace& trace);

// The two lines of the note on how the run ended.
std::array<std::string, 2> ending_note(const Trace& trace);

// One line, such as "4 rows x 2 elements, 8 writes, every address matched, torn down".
std::string summary(const Trace& trace);

// A step's name as the page gives it: "Line 3 of 27", or "Step 24.1, not
// printed, after line 24 of 27" ("before line 1" after line 0). `place` is
// its place name, `line` the printed line it follows, `lines` how many the
// trace prints.
std::string step_label(std::string_view place, std::string_view line, std::string_view lines, bool printed);

// Text as it may stand in HTML, in an element or a quoted attribute, and in
// Graphviz's HTML-like labels.
std::string escaped(std::string_view text);

} // namespace layout

#endif
