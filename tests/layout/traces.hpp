#ifndef LAYOUT_TESTS_TRACES_HPP
#define LAYOUT_TESTS_TRACES_HPP

// The traces the layout tool's tests build, and the readers of its outputs
// they share.

#include "program.hpp"
#include "replay.hpp"
#include "trace.hpp"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace layout_tests {

using Lines = std::vector<std::string>;
namespace mark = layout::mark;
using layout::Call;
using layout::Happens;
using layout::Replay;
using layout::Statement;

// Made-up addresses a trace starts at: a 64-bit one and a 32-bit one.
constexpr std::uint64_t base64 = 0x55d89392a000;
constexpr std::uint64_t base32 = 0x56e98000;
constexpr const char* four_by_two = "4 rows x 2 elements, 8 writes, every address matched, torn down";

// A trace by name, for tables of cases.
struct Run {
    const char* name;
    Lines lines;
};
// A trace's page and DOT picture, from one replay each, as the tool makes them.
std::string page_of(const layout::Trace& trace);

std::string dot_of(const layout::Trace& trace);

std::string hex(std::uint64_t value);

// A trace as the program prints it for an n x m array, with made-up addresses
// starting at `base`; arrays without an element [1][1] end in the index message.
Lines trace_lines(std::size_t n, std::size_t m, std::uint64_t base, bool blocks_descend = false);

std::string joined(const Lines& lines, const std::string& end = "\n");

std::string without_final_line_end(std::string text);

std::size_t occurrences(const std::string& text, const std::string& what);

// Each step's name on the page: printed line N, or N.k for the k-th step
// not printed after line N (0.k before line 1).
std::vector<std::string> labels(const Replay& replay);

std::size_t index_of(const Replay& replay, const std::string& label);

const layout::Step& step_at(const Replay& replay, const std::string& label);

void PrintTo(const Run& r, std::ostream* os);

Lines two_rows_then_failure();

bool live(unsigned marks);

// Every text that stands between `open` and the next `close`.
std::vector<std::string> between(const std::string& text, const std::string& open, const std::string& close);

std::string_view line_of(std::string_view text, std::size_t number);

// The first form in a text that no run's words may take, whatever the run:
// "1 rows", "a 1", "object's object's", "among it", "slots 0 to 1", a word
// said twice in a row; "" where there is none.
std::string wrong_form(const std::string& text);

// The characters a frame marks as running, its lines joined by newlines.
std::string running_text(std::span<const layout::SourceFile> files, const layout::Frame& frame);

} // namespace layout_tests

#endif
