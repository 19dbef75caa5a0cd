/*
 * Builds the English phrases that describe a trace, from counts, indexes and a parsed Trace. The
 * small helpers for plurals, names and quotes feed the larger ones: summary joins shape, the write
 * count and ending_text, and shape itself rests on rows_built or dimensions. A run whose
 * allocation failed is worded apart throughout, since it shows only the rows built before the
 * failure. The functions share no state, so they may be called in any order.
 */
#include "wording.hpp"

#include <string>

namespace layout {

std::string counted(std::size_t n, std::string_view noun)
{
    return std::to_string(n) + " " + plural(noun, n);
}

// Only adds an s, and zero takes it too: "0 rows", "1 row", "2 rows". by_number serves words that
// change in another way.
std::string plural(std::string_view noun, std::size_t n)
{
    return std::string(noun) + (n == 1 ? "" : "s");
}

std::string_view by_number(std::size_t n, std::string_view one, std::string_view other)
{
    return n == 1 ? one : other;
}

// The count picks the wording and is not checked against the two ends: 1 gives "row 0", 2 gives
// "rows 0 and 1", 4 gives "rows 0 to 3".
std::string range_text(std::string_view noun, std::string_view first, std::string_view last, std::size_t count)
{
    std::string name = plural(noun, count) + " " + std::string(first);
    if (count == 1) {
        return name;
    }
    return name + (count == 2 ? " and " : " to ") + std::string(last);
}

std::string count_text(std::optional<std::size_t> count, std::string_view unknown)
{
    return count ? std::to_string(*count) : std::string(unknown);
}

std::string bytes(std::uint64_t n)
{
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

std::string cell_name(std::size_t row, std::size_t column)
{
    return "[" + std::to_string(row) + "][" + std::to_string(column) + "]";
}

std::string row_name(std::size_t row)
{
    return "row " + std::to_string(row);
}

std::string slot_name(std::size_t row)
{
    return "[" + std::to_string(row) + "]";
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string dimensions(std::size_t rows, std::size_t columns)
{
    return counted(rows, "row") + " x " + counted(columns, "element");
}

std::string rows_built(const Trace& trace)
{
    const std::size_t n = trace.rows.size();
    // Without a row the length is unknown, so it is left out: "0 rows", but "2 rows of 3
    // elements".
    return n == 0 ? counted(0, "row") : counted(n, "row") + " of " + counted(trace.columns, "element");
}

std::string shape(const Trace& trace)
{
    if (trace.ending == Ending::allocation_failed) {
        // Rows are numbered from 0, so the count of rows built is also the number of the one that
        // failed: after rows 0 and 1 comes row 2.
        return rows_built(trace) + " built, then the allocation of " + row_name(trace.rows.size()) + " failed";
    }
    return trace.rows.empty() ? counted(0, "row") : dimensions(trace.rows.size(), trace.columns);
}

std::string ending_text(const Trace& trace)
{
    switch (trace.ending) {
    case Ending::torn_down:
        return "torn down";
    case Ending::out_of_range:
        return "stopped by " + quoted(format::out_of_range);
    case Ending::allocation_failed:
        return "all released";
    }
    return "";
}

std::array<std::string, 2> ending_note(const Trace& trace)
{
    // The sentence runs on across both strings, and the write count is dropped because the fill
    // never began.
    if (trace.ending == Ending::allocation_failed) {
        return {rows_built(trace) + " built, then",
                "the allocation of " + row_name(trace.rows.size()) + " failed; " + ending_text(trace)};
    }
    return {ending_text(trace), counted(trace.writes, "write")};
}

std::string summary(const Trace& trace)
{
    // Can be said of any trace that parse returned, because a fill line with another address would
    // have thrown.
    const std::string matched = "every address matched";
    if (trace.ending == Ending::allocation_failed) {
        return shape(trace) + "; " + ending_text(trace) + ", " + matched;
    }
    return shape(trace) + ", " + counted(trace.writes, "write") + ", " + matched + ", " + ending_text(trace);
}

std::string step_label(std::string_view place, std::string_view line, std::string_view lines, bool printed)
{
    const std::string of = " of " + std::string(lines);
    if (printed) {
        return "Line " + std::string(place) + of;
    }
    return "Step " + std::string(place) + ", not printed, " +
           (line == "0" ? std::string("before line 1") : "after line " + std::string(line)) + of;
}

// Goes through the input once, so the ampersands it writes are not escaped again. Single quotes
// pass unchanged, so an attribute value made with it needs double quotes around it.
std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace layout
