/*
 * Builds text traces of an array program's run and feeds them through the layout library's path:
 * parse, then Replay, then the DOT picture, the HTML page, the heap map, the practice questions,
 * the storyboard and the source frames. Most expectations are worked out here from the trace lines
 * or from known addresses, so a mistake in the library is not copied into its own test. The page
 * is read back with small string scanners that undo what the page's markup encodes, and the result
 * is compared with a Replay of the same trace. Traces come from trace_lines for complete runs and
 * from hand-written lines for failed allocations and odd placements. Step labels such as 7.1 and
 * fixed line numbers in the tests depend on the exact order in which those traces list their
 * lines.
 */
#include "case_name.hpp"
#include "dot.hpp"
#include "heap_map.hpp"
#include "html.hpp"
#include "options.hpp"
#include "practice.hpp"
#include "program.hpp"
#include "replay.hpp"
#include "storyboard.hpp"
#include "trace.hpp"
#include "wording.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A trace's page and DOT picture, from one replay each, as the tool makes them.
std::string page_of(const layout::Trace& trace)
{
    // The size check comes before the Replay is built, so an oversized trace is turned away
    // without any replay work. The 65-row and 65-column cases rely on page_of throwing
    // PageTooLarge.
    layout::refuse_past_page_size(trace);
    return layout::to_html(layout::Replay(trace));
}

std::string dot_of(const layout::Trace& trace)
{
    return layout::to_dot(layout::Replay(trace));
}

// Writes lowercase digits with no 0x and no padding, so 0x1000 becomes 1000. That is the one
// spelling the parser takes: the prefix, leading_zero and uppercase cases below are refused for
// departing from it.
std::string hex(std::uint64_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// A trace as the program prints it for an n x m array, with made-up addresses
// starting at `base`; arrays without an element [1][1] end in the index message.
Lines trace_lines(std::size_t n, std::size_t m, std::uint64_t base, bool blocks_descend = false)
{
    // Row objects lie 0x40 bytes apart from base + 0x1000. Even row 63 ends up at offset 0x1fc0,
    // well below the blocks at 0x8000, so the largest trace used here has no row object inside a
    // block.
    auto row = [&](std::size_t r) { return base + 0x1000 + 0x40 * r; };
    // Elements are 4 bytes apart and blocks 0x100 bytes apart, so one block has room for 64
    // elements before it would run into the next. For base64 the element [1][1] is at base +
    // 0x8000 + 0x100 + 4, which is 55d893932104. With blocks_descend the blocks go downwards from
    // base + 0x8000 instead, row 1 at base + 0x7f00.
    auto element = [&](std::size_t r, std::size_t j) {
        return (blocks_descend ? base + 0x8000 - 0x100 * r : base + 0x8000 + 0x100 * r) + 4 * j;
    };
    Lines lines{"[2]   " + hex(base)};
    // A row's element lines come before its object line, because the row's constructor prints them
    // before the address of the finished object can be printed. With m equal to 0 a row is just
    // its [2] line.
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t j = 0; j < m; ++j) {
            lines.push_back("[1]            " + hex(element(r, j)));
        }
        lines.push_back("[2]   " + hex(row(r)));
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            lines.push_back("main   " + hex(element(i, j)) + " " + hex(row(i)));
        }
    }
    // The value line stands for reading [1][1], which needs a second row and a second column. A
    // run that has both is torn down with one Array1 line per row; any other shape stops at the
    // index message and has no teardown lines at all.
    if (n > 1 && m > 1) {
        lines.emplace_back("1");
        lines.emplace_back("Array2");
        lines.insert(lines.end(), n, "Array1");
    } else {
        lines.emplace_back("Out of index range");
    }
    return lines;
}

// The line end is appended after the last line as well, so the text ends like a program's output.
// An empty list gives an empty string.
std::string joined(const Lines& lines, const std::string& end = "\n")
{
    std::string text;
    for (const auto& line : lines) {
        text += line + end;
    }
    return text;
}

// Drops exactly one character and so suits text joined with a bare newline; after CRLF a carriage
// return would be left behind. The text must not be empty, since pop_back on an empty string is
// undefined.
std::string without_final_line_end(std::string text)
{
    text.pop_back();
    return text;
}

// The search resumes one character after the start of a match, so overlapping matches are counted
// too. It matches plain text, not words, so a pattern must be specific enough to stand for one
// kind of markup.
std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// This base is above 0xffffffff, so a trace built on it proves that pointers take 8 bytes. The
// heap map tests expect sizes for the table and the row objects because of that.
constexpr std::uint64_t base64 = 0x55d89392a000;
// Addresses from this base all fit in 32 bits, which proves nothing about the pointer size: a
// 64-bit program could print them as well. The heap map test therefore expects no pointer size for
// it.
constexpr std::uint64_t base32 = 0x56e98000;

// --- Accepted traces --------------------------------------------------------

struct Accepted {
    const char* name;
    std::string text;
    std::string summary;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Accepted. Without it a failing case would show its parameter as raw bytes. The other PrintTo
// overloads serve their types in the same way.
void PrintTo(const Accepted& a, std::ostream* os)
{
    print_case(a, os);
}

class AcceptedTrace : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedTrace, IsSummedUp)
{
    // An unexpected refusal reaches GoogleTest as an uncaught exception, which fails the case, so
    // no try block is needed here.
    EXPECT_EQ(layout::summary(layout::parse(GetParam().text)), GetParam().summary);
}

// Four cases share this sentence although their addresses or line ends differ, which pins down
// that the summary depends on neither.
constexpr const char* four_by_two = "4 rows x 2 elements, 8 writes, every address matched, torn down";

// Shapes without an element [1][1] take the other ending of trace_lines and must be summed up with
// the index message. The widest_address base leaves room for the largest offset used, 0x8104, so
// no address wraps round past 64 bits. The last two cases are written out by hand because
// trace_lines makes no failed run: after the rows that were built there is no fill line, only one
// Array1 for each of them.
INSTANTIATE_TEST_SUITE_P(
    Traces, AcceptedTrace,
    testing::Values(Accepted{"bits64", joined(trace_lines(4, 2, base64)), four_by_two},
                    Accepted{"bits32", joined(trace_lines(4, 2, base32)), four_by_two},
                    Accepted{"crlf", joined(trace_lines(4, 2, base64), "\r\n"), four_by_two},
                    Accepted{"no_final_line_end", without_final_line_end(joined(trace_lines(4, 2, base64))),
                             four_by_two},
                    Accepted{"three_by_five", joined(trace_lines(3, 5, base64)),
                             "3 rows x 5 elements, 15 writes, every address matched, torn down"},
                    Accepted{"one_row", joined(trace_lines(1, 2, base64)),
                             "1 row x 2 elements, 2 writes, every address matched, stopped by \"Out of index range\""},
                    // A row 1 with no element 1 in it: [1][1] is still out of range.
                    Accepted{"no_column_one", joined(trace_lines(4, 1, base64)),
                             "4 rows x 1 element, 4 writes, every address matched, stopped by \"Out of index range\""},
                    Accepted{"empty_rows", joined(trace_lines(4, 0, base64)),
                             "4 rows x 0 elements, 0 writes, every address matched, stopped by \"Out of index range\""},
                    // No row: nothing can show how long one would have been.
                    Accepted{"no_rows", joined(trace_lines(0, 3, base64)),
                             "0 rows, 0 writes, every address matched, stopped by \"Out of index range\""},
                    Accepted{"widest_address", joined(trace_lines(2, 2, 0xfffffffffff00000)),
                             "2 rows x 2 elements, 4 writes, every address matched, torn down"},
                    // A row that failed to build: the rows before it are destroyed.
                    Accepted{"table_only", "[2]   1000\n",
                             "0 rows built, then the allocation of row 0 failed; all released, every address matched"},
                    Accepted{"two_rows_then_failure",
                             joined({"[2]   1000", "[1]            3000", "[2]   2000", "[1]            3100",
                                     "[2]   2040", "Array1", "Array1"}),
                             "2 rows of 1 element built, then the allocation of row 2 failed; all released, every "
                             "address matched"}),
    case_name<Accepted>);

TEST(Picture, LinksEverySlotToItsRowAndBlockAndMarksWritesAndTheRead)
{
    const std::string dot = dot_of(layout::parse(joined(trace_lines(4, 2, base64))));
    // rfind with position 0 can match at the start alone, so this is a starts-with check that does
    // not scan the whole text.
    EXPECT_EQ(dot.rfind("digraph layout {", 0), 0U);
    for (int r = 0; r < 4; ++r) {
        const std::string row = std::to_string(r);
        EXPECT_NE(dot.find("table:s" + row + ":e -> row" + row + ";"), std::string::npos) << row;
        EXPECT_NE(dot.find("row" + row + " -> block" + row + ";"), std::string::npos) << row;
    }
    EXPECT_NE(dot.find(hex(base64 + 0x8000 + 0x100 + 4)), std::string::npos) << "address of [1][1]";
    EXPECT_EQ(occurrences(dot, "written 1"), 8U);
    // The whole cell is matched in one string, so the read mark must belong to [1][1] itself and
    // follow its name, address and written value. Finding the pieces separately would also accept
    // a mark on some other cell.
    EXPECT_NE(dot.find("[1][1]<br/>" + hex(base64 + 0x8000 + 0x100 + 4) + "<br/>written 1<br/><b>read</b>"),
              std::string::npos);
    EXPECT_NE(dot.find("torn down"), std::string::npos);
}

TEST(Picture, ShowsARunStoppedByABadIndexWithNothingRead)
{
    const std::string dot = dot_of(layout::parse(joined(trace_lines(1, 2, base64))));
    // A 1 x 2 array has no row 1, so the run ends before any cell is read. The word must be absent
    // from the entire DOT text, labels included, which means that a new label containing it would
    // break this check.
    EXPECT_EQ(dot.find("read"), std::string::npos);
    EXPECT_NE(dot.find("stopped by &quot;Out of index range&quot;"), std::string::npos);
}

TEST(Picture, MarksTheOneCellReadAndNoCellOfARunWithoutWrites)
{
    const std::string torn_down = dot_of(layout::parse(joined(trace_lines(4, 2, base64))));
    EXPECT_EQ(occurrences(torn_down, "<b>read</b>"), 1U);
    // The thick border is the second sign of the cell read, besides the bold word. Counting both
    // guards against marking one cell with the word and another with the border.
    EXPECT_EQ(occurrences(torn_down, R"(border="3")"), 1U);

    // Two rows built, then an allocation failed: four cells, none written.
    const std::string failed =
        dot_of(layout::parse(joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                                     "[1]            3100", "[1]            3104", "[2]   2040", "Array1", "Array1"})));
    // The cells are at 3000, 3004, 3100 and 3104, while the table and the row objects have
    // addresses beginning with 1 or 2. A line break followed by 3 therefore picks out cell
    // addresses and nothing else.
    EXPECT_EQ(occurrences(failed, "<br/>3"), 4U) << "the four cells with their addresses";
    EXPECT_EQ(occurrences(failed, "written"), 0U);
    EXPECT_EQ(occurrences(failed, "lightblue"), 0U);
    EXPECT_EQ(occurrences(failed, "read"), 0U);
    EXPECT_NE(failed.find("2 rows of 2 elements built, then<br/>the allocation of row 2 failed; all released"),
              std::string::npos);
}

TEST(Picture, DrawsEveryRowWithItsSlotObjectAndCellsInOrder)
{
    const Lines lines = trace_lines(3, 5, base64);
    const layout::Trace trace = layout::parse(joined(lines));
    const std::string dot = dot_of(trace);
    // The table's slots, in order, and nothing more.
    std::string slots;
    // Rebuilds the slots' markup as one run of text. Found together with the closing table tag, it
    // proves that the slots are consecutive, in order and followed by no other; the count of port
    // cells below then rules out an extra one in front.
    for (std::size_t r = 0; r < 3; ++r) {
        slots += "\n    <tr><td port=\"s" + std::to_string(r) + "\">[" + std::to_string(r) + "]</td></tr>";
    }
    EXPECT_NE(dot.find(slots + "\n  </table>"), std::string::npos);
    EXPECT_EQ(occurrences(dot, "<td port="), 3U);
    for (std::size_t r = 0; r < 3; ++r) {
        const layout::Row& row = trace.rows[r];
        const std::string node = "row" + std::to_string(r) + " [label=<";
        ASSERT_NE(dot.find(node), std::string::npos) << r;
        EXPECT_NE(dot.find("row " + std::to_string(r) + "</b><br/>" + hex(row.address), dot.find(node)),
                  std::string::npos)
            << r;
        // The block's cells, each with its name and address, in order on the block's one line.
        const auto block = dot.find("  block" + std::to_string(r) + " [label=<");
        // A fatal check, because the substr below would throw out_of_range if the block were
        // missing and hide which row it was.
        ASSERT_NE(block, std::string::npos) << r;
        const std::string line = dot.substr(block, dot.find('\n', block) - block);
        std::size_t at = 0;
        for (std::size_t j = 0; j < 5; ++j) {
            // The position found is carried over to the next search, so a cell is looked for from
            // its predecessor onwards and a wrong order fails. Once a search fails, the position
            // is npos and the remaining cells of the row fail as well.
            at = line.find(">" + layout::cell_name(r, j) + "<br/>" + hex(row.elements[j]) + "<br/>written 1", at);
            EXPECT_NE(at, std::string::npos) << layout::cell_name(r, j);
        }
        // Five table cells in the line, and five names found in order above, leave no room for an
        // unexpected sixth cell in the block.
        EXPECT_EQ(occurrences(line, "<td"), 5U) << r;
    }
    EXPECT_EQ(occurrences(dot, " -> block"), 3U);
    EXPECT_EQ(occurrences(dot, "written 1"), 15U);
}

// --- Refused traces ---------------------------------------------------------

struct Refused {
    const char* name;
    std::string text;
    std::size_t line;
    std::string expected; // part of the message
};

void PrintTo(const Refused& r, std::ostream* os)
{
    print_case(r, os);
}

// The 4 x 2 trace with line `number` (1-based) replaced, or removed when `with` is empty.
std::string edited(std::size_t number, const std::string& with)
{
    Lines lines = trace_lines(4, 2, base64);
    if (with.empty()) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(number - 1));
    } else {
        lines.at(number - 1) = with;
    }
    return joined(lines);
}

// Keeps the first lines and drops the rest, so the refusal is expected one line further on. The
// count must not exceed the 27 lines of the trace, as resize would otherwise append empty lines.
std::string truncated(std::size_t kept)
{
    Lines lines = trace_lines(4, 2, base64);
    lines.resize(kept);
    return joined(lines);
}

class RefusedTrace : public testing::TestWithParam<Refused> {};

TEST_P(RefusedTrace, NamesTheLineAndWhatWasExpected)
{
    const Refused& r = GetParam();
    try {
        layout::parse(r.text);
        // Reached if parse returns normally. FAIL records the failure and leaves the test without
        // throwing, so the handler below does not catch it. An exception of an unrelated type also
        // fails the case, since only TraceError is handled.
        FAIL() << "accepted";
    } catch (const layout::TraceError& error) {
        EXPECT_EQ(error.line(), r.line) << error.what();
        EXPECT_NE(std::string(error.what()).find(r.expected), std::string::npos) << error.what();
        // Whatever the fault, the message has to start with the line number and the word expected.
        // The number is checked twice, through line() and in the text, so the two cannot drift
        // apart.
        EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(r.line) + ": expected ", 0), 0U)
            << error.what();
    }
}

// The addresses of element [0][0] and of row object 0, as trace_lines derives them from base64.
// They have to follow the offsets used there, or the fill cases would be refused for a reason
// other than the one they are named after.
constexpr std::uint64_t e00 = base64 + 0x8000;
constexpr std::uint64_t row0 = base64 + 0x1000;

INSTANTIATE_TEST_SUITE_P(
    Traces, RefusedTrace,
    testing::Values(
        Refused{"only_a_line_end", "\n", 1, "row table line"},
        Refused{"nul_bytes", std::string("[2]   10\0\0", 10), 1, "row table line"},
        Refused{"megabyte_line", std::string(1 << 20, 'a') + "\n", 1, "row table line"},
        Refused{"prefix", edited(1, "[2]   0x" + hex(base64)), 1, "row table line"},
        Refused{"leading_zero", edited(1, "[2]   0" + hex(base64)), 1, "row table line"},
        Refused{"uppercase", edited(1, "[2]   55D89392A000"), 1, "row table line"},
        Refused{"over_64_bits", edited(1, "[2]   10000000000000000"), 1, "row table line"},
        Refused{"two_spaces", edited(1, "[2]  " + hex(base64)), 1, "row table line"},
        Refused{"trailing_space", edited(1, "[2]   " + hex(base64) + " "), 1, "row table line"},
        Refused{"element_not_4_above", edited(3, "[1]            " + hex(base64 + 0x8000 + 8)), 3,
                "element [0][1] at " + hex(base64 + 0x8004)},
        Refused{"short_row", edited(6, ""), 6, "every row has 2 elements"},
        Refused{"long_row", edited(7, "[1]            " + hex(base64 + 0x8108)), 7, "row object line of row 1"},
        Refused{"row_cut_short", truncated(3), 4, "row object line of row 0"},
        Refused{"fill_wrong_element", edited(15, "main   " + hex(e00) + " " + hex(row0)), 15, "fill line of [0][1]"},
        Refused{"fill_wrong_row", edited(14, "main   " + hex(e00) + " " + hex(base64 + 0x1040)), 14,
                "\"main   " + hex(e00) + " " + hex(row0) + "\""},
        Refused{"fill_malformed_row", edited(14, "main   " + hex(e00) + " 0x" + hex(row0)), 14,
                "\"main   " + hex(e00) + " " + hex(row0) + "\""},
        Refused{"fill_malformed_element", edited(14, "main   0x" + hex(e00) + " " + hex(row0)), 14,
                "fill line of [0][0]"},
        Refused{"fill_without_row", edited(14, "main   " + hex(e00)), 14, "fill line of [0][0]"},
        Refused{"fill_out_of_order", edited(16, "main   " + hex(base64 + 0x8104) + " " + hex(base64 + 0x1040)), 16,
                "fill line of [1][0]"},
        Refused{"fill_cut_short", truncated(20), 21, "fill line of [3][1]"},
        Refused{"message_where_value_belongs", edited(22, "Out of index range"), 22, "the value 1"},
        Refused{"other_value", edited(22, "7"), 22, "the value 1"},
        Refused{"no_array2", edited(23, "Array1"), 23, "\"Array2\""},
        Refused{"too_few_array1", truncated(26), 27, "\"Array1\" for row 3"},
        Refused{"too_many_array1", joined(trace_lines(4, 2, base64)) + "Array1\n", 28, "end of the trace"},
        Refused{"mixed_line_ends", "[2]   1000\r\n[2]   2000\n", 2, "CRLF line end"},
        Refused{"value_in_too_small_array",
                joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000", "main   3000 2000",
                        "main   3004 2000", "1"}),
                7, "\"Out of index range\": this array has no element [1][1]"},
        Refused{"lines_after_message", joined(trace_lines(1, 2, base64)) + "Array2\n", 8, "end of the trace after"}),
    case_name<Refused>);

TEST(RefusedTrace, AnEmptyOneSaysWhatPrintsNothing)
{
    try {
        layout::parse("");
        FAIL() << "accepted";
    } catch (const layout::EmptyTrace& error) {
        // The whole message is compared, unlike in the cases above, and it has no line number in
        // front. An empty trace is told apart by its own exception type, because it has a meaning:
        // the very first allocation failed before anything could be printed.
        EXPECT_EQ(std::string(error.what()),
                  "the trace is empty: array_demo prints nothing when its first allocation, the row table's, fails");
    }
}

// --- The replay, step by step ----------------------------------------------

namespace mark = layout::mark;
using layout::Call;
using layout::Happens;
using layout::Replay;
using layout::Statement;

// Each step's name on the page: printed line N, or N.k for the k-th step
// not printed after line N (0.k before line 1).
std::vector<std::string> labels(const Replay& replay)
{
    // A printed step raises the line count and resets the count after it; a step that is not
    // printed raises only the latter. Every replay in these tests begins with the table's
    // allocation, which prints nothing, so the labels start 0.1, 1, 1.1, 1.2, 2.
    std::vector<std::string> found;
    std::size_t line = 0;
    std::size_t after = 0;
    for (const layout::Step& step : replay.steps()) {
        if (step.printed) {
            found.push_back(std::to_string(++line));
            after = 0;
        } else {
            found.push_back(std::to_string(line) + "." + std::to_string(++after));
        }
    }
    return found;
}

std::size_t index_of(const Replay& replay, const std::string& label)
{
    const auto all = labels(replay);
    const auto found = std::find(all.begin(), all.end(), label);
    // A non-fatal check, because ASSERT macros need a function returning void. For an unknown
    // label the result is the number of steps, which step_at then turns into an out_of_range
    // exception through at() instead of reading past the end.
    EXPECT_NE(found, all.end()) << "no step " << label;
    return static_cast<std::size_t>(found - all.begin());
}

// The reference points into the steps of the replay that was passed in, so that replay has to
// outlive it. The one caller that passes a temporary copies the caption within the same statement.
const layout::Step& step_at(const Replay& replay, const std::string& label)
{
    return replay.steps().at(index_of(replay, label));
}

// One step of the program as its source orders it, worked out from the
// trace's lines alone.
struct Event {
    // Has no default, so each event must name its statement. The other members default to the
    // plainest step: row 0, no allocator call, certain to happen. That lets the lists below spell
    // out just what differs.
    Statement statement;
    std::size_t row = 0;
    Call call = Call::none;
    Happens happens = Happens::always;
    // Compares all four members, so a right statement with the wrong row, call or certainty is
    // still a mismatch. Captions, texts and columns are outside this comparison.
    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* os)
{
    *os << "statement " << static_cast<int>(e.statement) << " row " << e.row << " call " << static_cast<int>(e.call)
        << " happens " << static_cast<int>(e.happens);
}

// A second, independent model of the program: it walks over the printed lines and adds the steps
// between them that print nothing. A row's allocations go before its first line, the store before
// its object line, a write before its fill line, and the releases after their Array1 line. It
// expects a well-formed trace and reports any line it does not know.
std::vector<Event> expected_events(const Lines& lines)
{
    std::vector<Event> events{{Statement::new_table, 0, Call::new_table}};
    std::size_t row = 0;
    std::size_t destroyed = 0;
    std::size_t writes = 0;
    std::size_t columns = 0; // the element lines before the first row object's
    // Counts the element lines straight after the table line. Where a row object line or the index
    // message comes first, the count stays 0. The bound keeps a trace of a single line from being
    // read past its end.
    while (columns + 1 < lines.size() && lines[columns + 1].rfind("[1] ", 0) == 0) {
        ++columns;
    }
    bool row_open = false; // a row whose allocations are made and whose object line has not come
    // Two shapes mean a failed allocation: a trace that ends in Array1 without any Array2 line,
    // and a trace that is the table line alone. A trace ending in the index message is not a
    // failure, since it has more than one line and another last line.
    const bool failed =
        lines.back() == "Array1" ? std::find(lines.begin(), lines.end(), "Array2") == lines.end() : lines.size() == 1;
    // Adds the two allocations of a row just once, before whichever of its lines comes first. For
    // a row with elements that is its first [1] line; for a row of length 0 it is the object line
    // itself.
    const auto open_row = [&] {
        if (!row_open) {
            events.push_back({Statement::new_row, row, Call::new_row});
            events.push_back({Statement::new_block, row, Call::new_block});
            row_open = true;
        }
    };
    // By now row equals the number of rows built, which is also the index of the one that failed.
    // The trace cannot say whether the row object's or the block's allocation failed, so the first
    // is marked as one that may fail and the other two as happening only if the block's did.
    const auto failure = [&] {
        events.push_back({Statement::new_row, row, Call::new_row, Happens::may_fail});
        events.push_back({Statement::new_block, row, Call::new_block, Happens::if_block_failed});
        events.push_back({Statement::row_unwound, row, Call::delete_row, Happens::if_block_failed});
    };
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        const bool last = k + 1 == lines.size();
        if (k == 0) {
            events.push_back({Statement::table});
            // With no row built, the failure follows the table line directly. In the single-line
            // trace this adds the steps of row 0, and the cleanup is added after the loop.
            if (failed && (lines.size() == 1 || lines[1] == "Array1")) {
                failure();
            }
        } else if (line.rfind("[1] ", 0) == 0) {
            open_row();
            events.push_back({Statement::element, row});
        } else if (line.rfind("[2] ", 0) == 0) {
            open_row();
            // The store prints nothing and comes before the line that prints what the slot now
            // holds. Both events carry the same row; the increment after the second one makes row
            // the count of finished rows, which the later branches depend on.
            events.push_back({Statement::store, row});
            events.push_back({Statement::row_object, row++});
            row_open = false;
            // Reading the next line is within bounds: a failed run with any row object line ends
            // in Array1, so a line follows this one.
            if (failed && lines[k + 1] == "Array1") {
                failure();
            }
        } else if (line.rfind("main ", 0) == 0) {
            // The row is the running number of the write divided by the row length: in a 3 x 5 run
            // write 7 belongs to row 1. The count goes up with the fill event, so a write and its
            // line share one number. A fill line can exist only where there are elements, so
            // columns is not 0 here.
            events.push_back({Statement::write, writes / columns});
            events.push_back({Statement::fill, writes++ / columns});
        } else if (line == "1") {
            events.push_back({Statement::value, 1});
        } else if (line == "Array2") {
            events.push_back({Statement::array_destroyed});
        } else if (line == "Array1") {
            // The line is printed by the row's destructor before it gives anything back, so the
            // block's release comes after it and the row object's release last. Rows are destroyed
            // in ascending order, counted separately from the rows built.
            events.push_back({Statement::row_destroyed, destroyed});
            events.push_back({Statement::delete_block, destroyed, Call::delete_block});
            events.push_back({Statement::delete_row, destroyed, Call::delete_row});
            ++destroyed;
        } else if (line == "Out of index range") {
            // With two or more rows built, a[1] succeeds and the element index is what is refused.
            // With fewer, the row index is already out of range. Both are followed by the call of
            // exit and the end of the process, with no teardown events.
            events.push_back({row > 1 ? Statement::element_out_of_range : Statement::row_out_of_range, 1});
            events.push_back({Statement::exit_called, 1});
            events.push_back({Statement::process_ended});
        } else {
            ADD_FAILURE() << "line " << k + 1 << " is no trace line: " << line;
        }
        // After the last row the table goes back. From there a failed run passes the exception on
        // and handles it, while a complete run ends the array's lifetime; both then return from
        // main.
        if (last && line == "Array1") {
            events.push_back({Statement::delete_table, 0, Call::delete_table});
            if (failed) {
                events.push_back({Statement::rethrown});
                events.push_back({Statement::handled});
            } else {
                events.push_back({Statement::array_ended});
            }
            events.push_back({Statement::main_returned});
        }
    }
    if (failed && lines.size() == 1) { // no row was built, so none is destroyed
        events.push_back({Statement::delete_table, 0, Call::delete_table});
        events.push_back({Statement::rethrown});
        events.push_back({Statement::handled});
        events.push_back({Statement::main_returned});
    }
    return events;
}

struct Run {
    const char* name;
    Lines lines;
};

void PrintTo(const Run& r, std::ostream* os)
{
    print_case(r, os);
}

Lines two_rows_then_failure()
{
    return {"[2]   1000",
            "[1]            3000",
            "[1]            3004",
            "[2]   2000",
            "[1]            3100",
            "[1]            3104",
            "[2]   2040",
            "Array1",
            "Array1"};
}

// Either an allocation or a printed address makes a piece live, and a release overrides both. So
// allocated alone is live, shown together with released is not, and a piece with no marks is not
// live yet. Marks such as dangling or destroying make no difference.
bool live(unsigned marks)
{
    return (marks & (mark::allocated | mark::shown)) != 0 && (marks & mark::released) == 0;
}

class ReplayedRun : public testing::TestWithParam<Run> {};

// The steps are the program's, in its order, and each piece of the heap is
// drawn live from the step that allocates it to the one that gives it back,
// never before or after.
TEST_P(ReplayedRun, StepsThroughWhatTheProgramDoesAndDrawsEachPieceOnlyWhileItLives)
{
    const Lines& lines = GetParam().lines;
    const Replay replay(layout::parse(joined(lines)));
    const auto& steps = replay.steps();
    std::vector<Event> got;
    Lines printed;
    for (const layout::Step& step : steps) {
        got.push_back({step.statement, step.row, layout::call_of(step.statement), step.happens});
        if (step.printed) {
            printed.push_back(step.text);
        }
        EXPECT_FALSE(step.caption.empty());
        // Printed statements are the ones declared before Statement::new_table in the enumeration.
        // A new statement has to be added on the proper side of that value, or this check fails
        // for its steps.
        EXPECT_EQ(step.printed, step.statement < Statement::new_table) << step.text;
    }
    EXPECT_EQ(printed, lines);
    // Fatal, because the model below derives the state of the heap from these very steps. With a
    // wrong sequence it would report a long list of mismatches that follow from the first.
    ASSERT_EQ(got, expected_events(lines));
    // Each step's place, as the page names it: counted here from the steps printed or not.
    std::vector<std::string> places;
    std::transform(steps.begin(), steps.end(), std::back_inserter(places), layout::place_name);
    EXPECT_EQ(places, labels(replay));
    EXPECT_EQ(replay.printed_lines(), lines.size());

    const std::size_t rows = replay.trace().rows.size();
    const std::size_t columns = replay.trace().columns;
    const std::size_t read = replay.trace().ending == layout::Ending::torn_down ? replay.cell_piece(1, 1) : 0;
    // Which heap piece each allocation and release concerns.
    const auto block = [&](std::size_t r) {
        std::vector<std::size_t> pieces;
        // Runs once even for rows of length 0, so that such a block is still represented by its
        // single block piece. Otherwise the block is the set of its cells, which are born and
        // released together.
        for (std::size_t j = 0; j < std::max<std::size_t>(columns, 1); ++j) {
            pieces.push_back(columns == 0 ? replay.block_piece(r) : replay.cell_piece(r, j));
        }
        return pieces;
    };
    // One flag for each piece of the picture, updated by the steps and compared with the marks
    // after every one of them. Comparing after each step, not just at the end, catches a mark that
    // comes one step early or late.
    std::vector<bool> alive(replay.piece_count(), false);
    std::vector<bool> dangling(replay.piece_count(), false);
    // A row object's fields are set once its block's new has returned: drawn
    // so from the first line its constructor's body prints, or for a row of
    // no elements, from the store of its address.
    std::vector<bool> set(replay.piece_count(), false);
    bool ended = false;
    std::size_t writes = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const layout::Step& step = steps[k];
        const std::size_t r = step.row;
        std::vector<std::size_t> born;
        std::vector<std::size_t> gone;
        switch (step.statement) {
        case Statement::new_table:
            // The slots are part of the table's allocation, so they come to life with it. Their
            // number is band_count, which for a failed run exceeds the rows built by one: two rows
            // built give three slots.
            born.push_back(Replay::table_piece);
            for (std::size_t s = 0; s < replay.band_count(); ++s) {
                born.push_back(replay.slot_piece(s));
            }
            break;
        case Statement::new_row:
            born.push_back(replay.row_piece(r));
            break;
        case Statement::new_block:
            // The block of the row that failed was not obtained, so nothing is born for it. Its
            // row object, by contrast, is born under new_row and is excused below through its
            // uncertain mark.
            if (step.happens == Happens::always) {
                born = block(r);
            }
            break;
        case Statement::delete_block:
            gone = block(r);
            dangling[replay.row_piece(r)] = true; // its data, until the row object goes back
            break;
        case Statement::delete_row:
            // The slot still holds the address of the object that has just gone back, hence
            // dangling. The row object's own dangling data pointer no longer counts, because the
            // object that held it is gone.
            dangling[replay.slot_piece(r)] = true;
            dangling[replay.row_piece(r)] = false;
            [[fallthrough]];
        // Gives the row object back without making its slot dangle. The constructor did not
        // finish, so the store never took place and the slot still holds nullptr.
        case Statement::row_unwound:
            gone.push_back(replay.row_piece(r));
            break;
        case Statement::element:
            // The or keeps the flag once it is set; only the element in column 0 can switch it on.
            // By then the constructor's body is running, so size and data already have their
            // values.
            set[replay.row_piece(r)] = set[replay.row_piece(r)] || step.column == 0;
            break;
        case Statement::store:
            set[replay.row_piece(r)] = true;
            break;
        case Statement::delete_table:
            // a's rows, left holding the table's address.
            dangling[Replay::array_piece] = true;
            gone.push_back(Replay::table_piece);
            for (std::size_t s = 0; s < replay.band_count(); ++s) {
                // The slots disappear with the table, including any dangling addresses they held.
                // What remains is the array's own pointer to the table, flagged above.
                gone.push_back(replay.slot_piece(s));
                dangling[replay.slot_piece(s)] = false;
            }
            break;
        case Statement::array_ended:
        case Statement::rethrown:
        case Statement::process_ended:
            ended = true;
            break;
        default:
            break;
        }
        for (const std::size_t piece : born) {
            alive[piece] = true;
        }
        for (const std::size_t piece : gone) {
            alive[piece] = false;
        }
        // The argument is the number of steps already shown, so k + 1 means the state right after
        // step k.
        const auto marks = replay.marks_after(k + 1);
        const std::string where = "step " + labels(replay)[k] + " (" + step.text + ")";
        for (std::size_t piece = 0; piece < marks.size(); ++piece) {
            EXPECT_EQ((marks[piece] & mark::set) != 0, set[piece]) << where << ": piece " << piece;
            // The array and the note on the ending are not heap allocations, so the rule for live
            // pieces does not apply to them. Their dangling mark is still checked, since the
            // array's pointer outlives the table.
            if (piece == Replay::array_piece || piece == Replay::ending_piece) {
                EXPECT_EQ((marks[piece] & mark::dangling) != 0, dangling[piece]) << where << ": piece " << piece;
                continue;
            }
            // An uncertain piece may or may not exist, so neither answer counts as wrong. For all
            // other pieces the drawn state must equal the model exactly, in both directions.
            const bool maybe = (marks[piece] & mark::uncertain) != 0;
            EXPECT_TRUE(maybe || live(marks[piece]) == alive[piece]) << where << ": piece " << piece;
            EXPECT_EQ((marks[piece] & mark::dangling) != 0, dangling[piece]) << where << ": piece " << piece;
        }
        // a lives in main's frame: never given back, its lifetime over only once its destructor has
        // returned, its constructor has thrown, or the process has ended.
        EXPECT_EQ(marks[Replay::array_piece] & mark::released, 0U) << where;
        EXPECT_EQ((marks[Replay::array_piece] & mark::ended) != 0, ended) << where;
        // A cell is written from its write step on, the one before its fill
        // line; the one read, from the value line.
        if (step.statement == Statement::write) {
            // Counted before the loop below, so the cell changes on the write step itself and not
            // on the fill line that prints its address.
            ++writes;
        }
        // Turns the running number of a write into its row and column: with 5 columns, write 7 is
        // [1][2]. Where rows have no elements there are no writes either, so the loop does not run
        // and nothing is divided by 0.
        for (std::size_t w = 0; w < replay.trace().writes; ++w) {
            const std::size_t cell = replay.cell_piece(w / columns, w % columns);
            EXPECT_EQ((marks[cell] & mark::written) != 0, w < writes) << where << ": write " << w;
            if (cell == read) {
                EXPECT_EQ((marks[cell] & mark::read) != 0,
                          std::any_of(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                      [](const layout::Step& s) { return s.statement == Statement::value; }))
                    << where;
            }
        }
        // `this` is the object of the innermost member function running, constructors included.
        std::optional<std::size_t> self;
        // The grouping follows which constructor, destructor or operator is running. Allocating a
        // row object still belongs to the array's constructor, as the row's own constructor has
        // not begun, and releasing it belongs to the array again, as the row's destructor has
        // returned. Statements of main itself fall to the default and have no such object.
        switch (step.statement) {
        case Statement::new_table:
        case Statement::table:
        case Statement::new_row:
        case Statement::store:
        case Statement::row_object:
        case Statement::row_unwound:
        case Statement::array_destroyed:
        case Statement::delete_row:
        case Statement::delete_table:
        case Statement::rethrown:
        case Statement::row_out_of_range:
            self = Replay::array_piece;
            break;
        case Statement::new_block:
        case Statement::element:
        case Statement::row_destroyed:
        case Statement::delete_block:
            self = replay.row_piece(r);
            break;
        case Statement::element_out_of_range:
            self = replay.row_piece(1);
            break;
        case Statement::exit_called:
            // The refusal happened in the operator that was running: with a row 1 that is row 1's
            // element operator, otherwise the array's row operator. The process then exits from
            // within that call, so the object stays the same.
            self = rows > 1 ? replay.row_piece(1) : Replay::array_piece;
            break;
        default:
            break;
        }
        EXPECT_EQ(step.this_piece, self) << where;
    }
}

// The shapes cover the three endings: torn down, index refused and allocation failed. descending
// has its blocks at falling addresses, no_rows and four_by_zero have no elements to draw, and
// first_row_fails has nothing but the table line, so even the row length is unknown there.
INSTANTIATE_TEST_SUITE_P(
    Traces, ReplayedRun,
    testing::Values(Run{"four_by_two", trace_lines(4, 2, base64)}, Run{"three_by_five", trace_lines(3, 5, base64)},
                    Run{"descending", trace_lines(3, 2, base64, true)}, Run{"one_by_two", trace_lines(1, 2, base32)},
                    Run{"no_rows", trace_lines(0, 2, base64)}, Run{"four_by_zero", trace_lines(4, 0, base64)},
                    Run{"two_rows_then_failure", two_rows_then_failure()}, Run{"first_row_fails", {"[2]   1000"}}),
    case_name<Run>);

TEST(Replay, NamesEachMarkAsThePageStylesIt)
{
    EXPECT_EQ(mark::names_of(mark::allocated), "allocated");
    EXPECT_EQ(mark::names_of(mark::shown), "shown");
    EXPECT_EQ(mark::names_of(mark::written), "written");
    EXPECT_EQ(mark::names_of(mark::read), "read");
    EXPECT_EQ(mark::names_of(mark::destroying), "destroying");
    EXPECT_EQ(mark::names_of(mark::released), "released");
    EXPECT_EQ(mark::names_of(mark::ended), "ended");
    EXPECT_EQ(mark::names_of(mark::dangling), "dangling");
    EXPECT_EQ(mark::names_of(mark::uncertain), "uncertain");
    EXPECT_EQ(mark::names_of(mark::reclaimed), "reclaimed");
    EXPECT_EQ(mark::names_of(mark::set), "set");
    // Combined marks come out as words separated by single spaces, and no marks as an empty
    // string. marks_named below turns such words back into bits, so the spelling matters to the
    // page tests as well.
    EXPECT_EQ(mark::names_of(mark::shown | mark::written | mark::released), "shown written released");
    EXPECT_EQ(mark::names_of(0), "");
}

// A failed run: the row that failed, whose two allocations the trace cannot
// tell apart, and the slots, of which the trace shows only as many as were used.
TEST(Replay, SaysWhatTheTraceOfAFailedRunCannotTell)
{
    const Replay replay(layout::parse(joined(two_rows_then_failure())));
    EXPECT_EQ(replay.band_count(), 3U) << "slots 0 and 1, and slot 2, still nullptr";
    EXPECT_TRUE(replay.failed_row(2));
    EXPECT_FALSE(replay.failed_row(1));
    // Step 7.1 is the allocation attempt for row object 2, straight after row object 1's line.
    // Adding 1 turns the index into a number of steps shown.
    const auto marks = replay.marks_after(index_of(replay, "7.1") + 1);
    // Exact equality, so no other mark may be set: the address of this object was not printed,
    // which rules out shown, and nothing has been released yet.
    EXPECT_EQ(marks[replay.row_piece(2)], mark::allocated | mark::uncertain);
    EXPECT_EQ(marks[replay.slot_piece(2)], mark::allocated) << "nullptr: the new-expression threw";
    for (const auto& [label, text] : {std::pair{"7.1", "The trace cannot tell which"},
                                      std::pair{"7.2", "If row object 2"}, std::pair{"7.3", "In that case"}}) {
        EXPECT_NE(step_at(replay, label).caption.find(text), std::string::npos) << step_at(replay, label).caption;
    }
    EXPECT_NE(step_at(replay, "7.3").caption.find("no destructor runs"), std::string::npos);
    // The row length 2 is known from the rows that were built, so the caption can give it even for
    // the row that failed. In the single-line trace at the end of this test it has to stay a
    // letter.
    EXPECT_NE(step_at(replay, "7.1").caption.find("new Array1D(2)"), std::string::npos);
    // After the last Array1 the steps are block, row object, table, throw and handler, which makes
    // 9.4 the one that passes the exception on and 9.5 the handler in main.
    EXPECT_NE(step_at(replay, "9.4").caption.find("why no Array2 line comes"), std::string::npos);
    EXPECT_NE(step_at(replay, "9.5").caption.find("standard error"), std::string::npos);
    EXPECT_NE(step_at(replay, "0.1").caption.find("only slots 0 to 2 are drawn"), std::string::npos);

    // With no row built, not even the row length is in the trace.
    const Replay first(layout::parse("[2]   1000\n"));
    EXPECT_NE(step_at(first, "1.1").caption.find("new Array1D(m)"), std::string::npos);
    EXPECT_NE(step_at(first, "1.2").text.find("new int[m]()"), std::string::npos);
}

// One of a thing is said as one, not as a plural or a range.
TEST(Replay, SaysOneOfAThingInTheSingular)
{
    struct Case {
        std::string trace;
        const char* label;
        const char* says;
        // The wording for several things, which must be absent. Checking just the singular text
        // would let a caption pass that contains both forms.
        const char* never;
    };
    const std::string one_by_one = joined(trace_lines(1, 1, base64));
    for (const Case& step : {
             Case{one_by_one, "0.1", "new Array1D*[1](): 1 slot, for the one row, set to nullptr", "one per row"},
             Case{one_by_one, "1.2", "new int[1](): 1 int, set to 0 by the ().", "side by side"},
             Case{"[2]   1000\n", "0.1", "only slot 0 is drawn.", "slots 0 to 0"},
         }) {
        // The caption is copied into a string here, because the Replay is a temporary that is gone
        // at the end of this statement.
        const std::string caption = step_at(Replay(layout::parse(step.trace)), step.label).caption;
        EXPECT_NE(caption.find(step.says), std::string::npos) << step.label << ": " << caption;
        EXPECT_EQ(caption.find(step.never), std::string::npos) << step.label << ": " << caption;
    }
}

TEST(Replay, CaptionsSayWhatEachStepShowsAndWhyItComesWhereItDoes)
{
    const Replay replay(layout::parse(joined(trace_lines(4, 2, base64))));
    const auto says = [&](const std::string& label, const char* text) {
        EXPECT_NE(step_at(replay, label).caption.find(text), std::string::npos)
            << "step " << label << ": " << step_at(replay, label).caption;
    };
    says("0.1", "new Array1D*[4](): 4 slots, one per row, each set to nullptr");
    says("1", "main's a, in main's stack frame, holds that address");
    says("1.1", "Its address is printed only once its constructor returns");
    says("1.2", "allocates row 0's block with new int[2](): 2 ints side by side, each set to 0");
    says("3", "[0][1] is 4 bytes after [0][0]");
    // The store, then the line that prints what the slot now holds.
    says("3.1", "the assignment stores it in slot 0, which held nullptr until now");
    says("4", "Array2D prints row object 0's address, the one slot 0 now holds");
    says("5", "[1][0] is the start of row 1's block.");
    // Compared as a whole, unlike its neighbours, so that a later row's element line says nothing
    // beyond the distance. The longer explanations belong to the first row.
    EXPECT_EQ(step_at(replay, "6").caption, "[1][1] is 4 bytes after [1][0].");
    // Measured from the trace: blocks 256 bytes apart, each of 8 bytes, and
    // row object 1 (0x1040) outside the gap between them (0x8008 to 0x8100).
    says("7", "Row 1's block starts 256 bytes after row 0's, at a higher address: 248 bytes past the end");
    // The numbers in these captions can be traced: the blocks start at offsets 0x8000 and 0x8100,
    // 256 bytes apart, and a block holds 2 ints of 4 bytes, which leaves 256 - 8 = 248. The
    // built-in array would need 4 x 2 x 4 = 32 bytes.
    says("7", "The gap is storage this program did not ask for");
    says("7", "A built-in int[4][2] would be one block of 32 bytes");
    // Each write, then the line that prints the addresses.
    says("13.1", "row by row, i outside and j inside");
    says("13.1", "a[0][0] = 1; replaces its 0 with 1");
    says("14", "printf takes both addresses, &a[0][0] and &a[0]");
    says("14.1", "[0][1]: j moves along the row, and 1 replaces its 0");
    says("15", "main prints [0][1]'s address beside row 0's object's");
    says("15.1", "[1][0]: row 0 is done, so i moves on to row 1");
    says("15.1", "a[1][0] reads slot 1 of the table, then that row object's data");
    says("22", "[1][1] back through both checked operators");
    says("23", "leaving that block destroys a");
    says("24", "prints before it gives anything back");
    says("24.1", "the cells show no value now");
    says("24.2", "a dangling pointer");
    says("25", "Then row 1's destructor prints.");
    says("27.3", "everything this program allocated has now been given back");
    says("27.4", "main leaves the try block");
    says("27.4", "nothing goes back to the allocator");
    says("27.5", "atexit");
    // Said once, and only where it is true.
    const auto all = labels(replay);
    // Both remarks are checked against every step, so each has to appear at its one label and
    // nowhere else. Step 13 is the object line of row 3, the last row, and step 7 is the first at
    // which two blocks can be compared.
    for (std::size_t k = 0; k < all.size(); ++k) {
        const std::string& caption = replay.steps()[k].caption;
        EXPECT_EQ(caption.find("That was the last row") != std::string::npos, all[k] == "13") << all[k];
        EXPECT_EQ(caption.find("A built-in int[") != std::string::npos, all[k] == "7") << all[k];
    }

    // A row object printed on the line, lying in the gap between two blocks,
    // as the program's own runs place it.
    const Replay interleaved(
        layout::parse(joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                              "[1]            3040", "[1]            3044", "[2]   3020", "Array1", "Array1"})));
    EXPECT_NE(step_at(interleaved, "7").caption.find("Row object 1 lies in that gap"), std::string::npos)
        << step_at(interleaved, "7").caption;

    // Blocks in the other order, as another allocator may place them.
    const Replay descending(layout::parse(joined(trace_lines(3, 2, base64, true))));
    // Row 1's block starts 0x100 below row 0's and is 8 bytes long, so it ends 248 bytes before
    // it. The gap is the same as in the ascending case, measured from the other side.
    EXPECT_NE(
        step_at(descending, "7")
            .caption.find("starts 256 bytes before row 0's, at a lower address, and ends 248 bytes before that block"),
        std::string::npos)
        << step_at(descending, "7").caption;

    // Blocks that overlap, as only a trace written by hand can have them.
    const Replay overlapping(
        layout::parse(joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                              "[1]            3004", "[1]            3008", "[2]   2040", "Array1", "Array1"})));
    // Block 0 covers 3000 to 3007 and block 1 starts at 3004, so there is no gap to measure. The
    // caption has to say so instead of giving a negative distance.
    EXPECT_NE(step_at(overlapping, "7").caption.find("Row 1's block overlaps row 0's, which no allocator would do"),
              std::string::npos)
        << step_at(overlapping, "7").caption;
    // Right after the block before it, and one byte after.
    for (const auto& [second, placement] :
         {std::pair{"3008", "starts 8 bytes after row 0's, at a higher address: 0 bytes past the end"},
          std::pair{"3009", "starts 9 bytes after row 0's, at a higher address: 1 byte past the end"}}) {
        // The second element's address is computed from the first, since the parser insists on 4
        // bytes between neighbours. The two starts give a gap of 0 bytes and of 1 byte, where the
        // wording changes from plural to singular.
        const Replay close(layout::parse(
            joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                    std::string("[1]            ") + second,
                    "[1]            " + hex(std::stoull(second, nullptr, 16) + 4), "[2]   2040", "Array1", "Array1"})));
        EXPECT_NE(step_at(close, "7").caption.find(placement), std::string::npos) << step_at(close, "7").caption;
    }

    // A refused index: who prints the message, what exit does, and what never happens.
    const Replay stopped(layout::parse(joined(trace_lines(4, 1, base64))));
    EXPECT_NE(step_at(stopped, "14")
                  .caption.find("row 1 has no element 1, so Array1D's operator[] calls "
                                "index_out_of_range, which prints this message and calls exit"),
              std::string::npos)
        << step_at(stopped, "14").caption;
    EXPECT_NE(step_at(stopped, "14.1").caption.find("runs check_output_written, which main registered with atexit"),
              std::string::npos);
    EXPECT_NE(step_at(stopped, "14.1").caption.find("a's destructor never runs"), std::string::npos);
    EXPECT_NE(step_at(stopped, "14.2").caption.find("The operating system takes back"), std::string::npos);
    const Replay no_row_1(layout::parse(joined(trace_lines(1, 2, base64))));
    EXPECT_NE(step_at(no_row_1, "7").caption.find("there is no row 1, so Array2D's operator[] calls"),
              std::string::npos);
    // A table of no slots is still a real allocation.
    const Replay no_rows(layout::parse(joined(trace_lines(0, 2, base64))));
    // With no slots there is nothing that could be set to nullptr, so the usual sentence must be
    // left out. What remains worth saying is that an allocation of length 0 still returns a
    // pointer that is not null.
    EXPECT_EQ(step_at(no_rows, "0.1").caption.find("set to nullptr"), std::string::npos);
    EXPECT_NE(step_at(no_rows, "0.1").caption.find("new returns a real pointer, not nullptr"), std::string::npos);
    // With no row built, the operating system takes back the table alone.
    const std::string& ended = no_rows.steps().back().caption;
    EXPECT_EQ(ended.find("row objects"), std::string::npos) << ended;
    EXPECT_NE(ended.find("the row table, the one piece main's array allocated"), std::string::npos) << ended;
    EXPECT_NE(stopped.steps().back().caption.find("the row table, the row objects and their blocks"),
              std::string::npos);
}

// --- The page ---------------------------------------------------------------

// Every text that stands between `open` and the next `close`.
std::vector<std::string> between(const std::string& text, const std::string& open, const std::string& close)
{
    // The search for the next opening resumes just after the start of the last one, not after its
    // close, so an opening inside a text already found yields an entry of its own. The close is
    // the nearest one, which means nested elements of the same kind are cut at the inner end. An
    // opening without a close ends the search.
    std::vector<std::string> found;
    for (auto at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const auto start = at + open.size();
        const auto end = text.find(close, start);
        if (end == std::string::npos) {
            break;
        }
        found.push_back(text.substr(start, end - start));
    }
    return found;
}

std::string unescaped(std::string text)
{
    // The ampersand entity has to come last. The text &amp;lt; stands for the four characters
    // &lt;, and decoding the ampersand first would turn it into an entity that the next pass
    // reduces to a bare bracket.
    for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        // Resuming one character further steps over the character just put in, so a decoded
        // ampersand is not taken as the start of another entity.
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::string_view(entity).size(), c);
        }
    }
    return text;
}

// The text of some markup: every tag left out.
std::string without_tags(std::string markup)
{
    // The search goes on from the same position, since erasing a tag moves the following text
    // there. The callers strip tags first and decode entities afterwards; in the other order a <
    // from the program's source would be taken for a tag.
    for (auto at = markup.find('<'); at != std::string::npos; at = markup.find('<', at)) {
        markup.erase(at, markup.find('>', at) + 1 - at);
    }
    return markup;
}

// The value of attribute `name` in the tag that starts `tag`.
std::string attribute(const std::string& tag, const std::string& name)
{
    // Just the part up to the first > is searched, so attributes of nested elements are not found.
    // The space in front of the name keeps x from matching inside a longer name that ends in it. A
    // missing attribute and an empty one both give an empty string.
    const auto found = between(tag.substr(0, tag.find('>')), " " + name + "=\"", "\"");
    return found.empty() ? "" : found.front();
}

// A trace line as the page holds it: its text, the marks of every piece once
// it is shown (from what each line so far gains and loses), the pieces it is
// about, the numbers of the addresses it prints, its stack and its caption.
struct Item {
    std::string text;
    std::vector<unsigned> marks;
    std::vector<std::size_t> focus;
    std::vector<std::string> prints;
    std::vector<std::string> stack; // each frame as its text, its slots filled
    std::string caption;
};

// The inverse of names_of: the position of a word in mark::names is the number of its bit. The
// page's marks can so be compared with the replay's as plain numbers. A word that is not in the
// list fails the check.
unsigned marks_named(const std::string& names)
{
    unsigned marks = 0;
    std::istringstream each(names);
    for (std::string word; each >> word;) {
        const auto* found = std::find(layout::mark::names.begin(), layout::mark::names.end(), word);
        EXPECT_NE(found, layout::mark::names.end()) << word;
        marks |= 1U << static_cast<unsigned>(found - layout::mark::names.begin());
    }
    return marks;
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        found.push_back(word);
    }
    return found;
}

std::vector<Item> items(const std::string& page, std::size_t pieces)
{
    std::vector<Item> found;
    // Starts with no marks and is carried from item to item, because a line lists just the changes
    // it makes. An error in one line's changes therefore shows up in the lines after it too.
    std::vector<unsigned> marks(pieces);
    const std::string list = between(page, "<div id=\"trace\"", "</div>").front();
    for (const std::string& tag : between(list, "<li", "</li>")) {
        // The changes are separated by semicolons, and each is a piece number, a sign and one or
        // more mark names. For example, 3+shown written sets two bits of piece 3, and 3-shown
        // clears one of them again.
        std::istringstream changes(attribute(tag, "data-marks"));
        for (std::string change; std::getline(changes, change, ';');) {
            const auto sign = change.find_first_of("+-");
            const unsigned named = marks_named(change.substr(sign + 1));
            // at() makes a piece number beyond the replay's pieces an exception instead of a write
            // outside the vector.
            unsigned& piece = marks.at(std::stoul(change.substr(0, sign)));
            piece = change[sign] == '+' ? piece | named : piece & ~named;
        }
        // The marks are copied, which freezes the state as of this line. The text keeps its tags,
        // because the label on steps that are not printed is part of what PageLines compares.
        Item item{unescaped(tag.substr(tag.find('>') + 1)), marks, {},
                  words(attribute(tag, "data-prints")),     {},    unescaped(attribute(tag, "data-caption"))};
        for (const std::string& piece : words(attribute(tag, "data-focus"))) {
            item.focus.push_back(std::stoul(piece));
        }
        // The frames of the line's template, each slot filled in turn.
        const auto stack = words(attribute(tag, "data-stack"));
        const auto frames = between(page, "<template id=\"stack" + stack.at(0) + "\">", "</template>");
        // The first word of data-stack is the number of the template, so the values start at index
        // 1. They are used up in order across all frames of the stack, not per frame.
        std::size_t value = 1;
        for (std::string frame : between(frames.at(0), "<li ", "</li>")) {
            for (auto at = frame.find("<var></var>"); at != std::string::npos; at = frame.find("<var></var>")) {
                // The 11 characters are the empty pair of var tags. Having too few values makes
                // at() throw, and having too many is caught by the count after the loop.
                frame.replace(at, 11, stack.at(value++));
            }
            item.stack.push_back(frame);
        }
        EXPECT_EQ(value, stack.size()) << "every value has its slot";
        found.push_back(item);
    }
    return found;
}

// Lines are counted from 1 and returned without their newline, as a view into the text passed in,
// so that text has to outlive the result. A last line without a newline is returned up to the end
// of the text.
std::string_view line_of(std::string_view text, std::size_t number)
{
    std::size_t start = 0;
    for (std::size_t k = 1; k < number; ++k) {
        start = text.find('\n', start) + 1;
    }
    return text.substr(start, text.find('\n', start) - start);
}

// The characters a frame marks as running, its lines joined by newlines.
std::string running_text(std::span<const layout::SourceFile> files, const layout::Frame& frame)
{
    const auto file = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.path == frame.file; });
    std::string out;
    // Columns are counted from 1 and the last one is included: columns 5 to 9 become the offset 4
    // and a length of 5. On continuation lines the indentation is skipped, so the result does not
    // depend on how deep the code is nested.
    for (std::size_t n = frame.line; n <= frame.last_line; ++n) {
        const std::string_view line = line_of(file->text, n);
        const std::size_t start = n == frame.line ? frame.first_column - 1 : line.find_first_not_of(' ');
        const std::size_t end = n == frame.last_line ? frame.last_column : line.size();
        out += (out.empty() ? "" : "\n") + std::string(line.substr(start, end - start));
    }
    return out;
}

// The text of the span a page gives this id, the spans inside it included.
std::string span_text(const std::string& page, const std::string& id)
{
    const std::string open = "<span id=\"" + id + "\">";
    const auto start = page.find(open);
    // Returns a text that names the missing id instead of stopping, so the comparison with the
    // running code fails with a message that says which span was looked for.
    if (start == std::string::npos) {
        return "no span " + id;
    }
    // Spans may be nested, so the first closing tag need not be the right one. The loop looks at
    // each occurrence of the tag name: one directly after < opens a level, any other is taken as a
    // closing tag.
    std::size_t depth = 1;
    std::size_t at = start + open.size();
    while (depth > 0) {
        at = page.find("span", at);
        if (page.compare(at - 1, 1, "<") == 0) {
            ++depth;
        } else {
            --depth;
        }
        at += 4;
    }
    // After the loop the position is just past the word in the closing tag, so the content ends 6
    // characters earlier, where </span begins.
    return unescaped(without_tags(page.substr(start + open.size(), at - 6 - start - open.size())));
}

// A frame as a reader of the page sees it, and the source it points to,
// whatever the order of its attributes and tags.
std::string frame_seen(const std::string& item)
{
    std::string where;
    // The frame's text was cut right after its opening li and a space, so one is put back for
    // attribute(), which looks for a space before the name. Joining the values in a fixed order
    // makes the result independent of the order in the page.
    for (const char* name :
         {"data-function", "data-file", "data-line", "data-last", "data-column", "data-last-column"}) {
        where += attribute(" " + item, name) + "|";
    }
    return where + unescaped(without_tags(item.substr(item.find('>') + 1)));
}

// The same, from the frame the program's source gives.
std::string frame_expected(const layout::Frame& frame)
{
    // Has to follow the layout that frame_seen produces: the six attributes with a bar after each,
    // then the visible text. The function, file and line appear twice, since the page holds them
    // both as attributes and as text to read.
    std::string text = frame.function + "|" + std::string(frame.file) + "|" + std::to_string(frame.line) + "|" +
                       std::to_string(frame.last_line) + "|" + std::to_string(frame.first_column) + "|" +
                       std::to_string(frame.last_column) + "|" + frame.function + " " + std::string(frame.file) + ":" +
                       std::to_string(frame.line);
    std::string values;
    // An argument whose value cannot be derived, such as the row length when no row was built, is
    // shown in words rather than left out.
    for (const auto& value : frame.values) {
        values += (values.empty() ? "" : ", ") + value.name + " = " +
                  (value.value ? std::to_string(*value.value) : "not in the trace");
    }
    if (!values.empty()) {
        text += " " + values;
    }
    if (frame.this_object == layout::Frame::Object::row) {
        text += " this: row object " + std::to_string(frame.this_row);
    } else if (frame.this_object == layout::Frame::Object::array) {
        text += " this: a";
    }
    return text;
}

class PageLines : public testing::TestWithParam<Run> {};

TEST_P(PageLines, CarryWhatTheReplayShowsAtEachLine)
{
    const Lines& lines = GetParam().lines;
    const layout::Trace trace = layout::parse(joined(lines));
    const layout::Replay replay(trace);
    const std::string page = page_of(trace);
    const auto got = items(page, replay.piece_count());
    // Fatal, since the loop uses one index for the page's items and the replay's steps. The replay
    // here is built separately from the one inside page_of, and both come from the same trace.
    ASSERT_EQ(got.size(), replay.steps().size());
    const layout::Program program;
    std::map<std::uint64_t, std::string> address_numbers;
    std::size_t line = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        const layout::Step& step = replay.steps()[k];
        // Only a printed step takes the next trace line, so the page's printed items must
        // reproduce the trace in full and in order. The other steps carry a visible label in front
        // of their text.
        EXPECT_EQ(got[k].text, step.printed ? lines.at(line++) : "<span class=\"tag\">not printed</span> " + step.text);
        EXPECT_EQ(got[k].caption, step.caption) << "line " << k + 1;
        EXPECT_EQ(got[k].marks, replay.marks_after(k + 1)) << "line " << k + 1;
        EXPECT_EQ(got[k].focus, step.focus) << "line " << k + 1;
        // One number for each address, the same on every line that prints it.
        ASSERT_EQ(got[k].prints.size(), step.prints.size()) << "line " << k + 1;
        for (std::size_t a = 0; a < step.prints.size(); ++a) {
            // emplace either adds the address or returns the number it was given before, so a
            // second appearance has to carry the same number. The check after it covers the other
            // direction: a new address must not reuse a number. Together they make the numbering
            // one to one.
            const auto [known, added] = address_numbers.emplace(step.prints[a], got[k].prints[a]);
            EXPECT_EQ(known->second, got[k].prints[a]) << "line " << k + 1;
            EXPECT_TRUE(!added || std::none_of(address_numbers.begin(), address_numbers.end(),
                                               [&](const auto& other) {
                                                   return other.first != step.prints[a] &&
                                                          other.second == got[k].prints[a];
                                               }))
                << "line " << k + 1;
        }
        const auto frames = program.stack_at(replay, step);
        std::vector<std::string> texts(frames.size());
        std::transform(frames.begin(), frames.end(), texts.begin(), frame_expected);
        // Each frame names the spans of the source that hold its running code, a line each.
        std::vector<std::string> shown = got[k].stack;
        // Limited to the shorter of the two lists, so a wrong number of frames does not read out
        // of bounds. The comparison of the complete lists at the end of the loop reports it.
        for (std::size_t f = 0; f < std::min(shown.size(), frames.size()); ++f) {
            const std::string code_ids = between(shown[f], " data-code=\"", "\"").at(0);
            std::istringstream ids(code_ids);
            std::string code;
            for (std::string id; ids >> id;) {
                code += (code.empty() ? "" : "\n") + span_text(page, id);
            }
            EXPECT_EQ(code, running_text(layout::program_sources(), frames[f])) << "line " << k + 1;
        }
        // Done in place, and only after the code check, because frame_seen drops the data-code
        // attribute that the check reads.
        std::transform(shown.begin(), shown.end(), shown.begin(), frame_seen);
        EXPECT_EQ(shown, texts) << "line " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Traces, PageLines,
                         testing::Values(Run{"three_by_five", trace_lines(3, 5, base64)},
                                         Run{"one_by_two", trace_lines(1, 2, base32)},
                                         Run{"four_by_one", trace_lines(4, 1, base64)},
                                         Run{"two_rows_then_failure", two_rows_then_failure()}),
                         case_name<Run>);

TEST(Page, HoldsTheProgramAndItsOwnScriptAndStyleAndFetchesNothing)
{
    const Lines lines = trace_lines(3, 5, base64);
    const layout::Trace trace = layout::parse(joined(lines));
    const layout::Replay replay(trace);
    const std::string page = page_of(trace);

    // Every line of the program's sources, in order, as it stands in the file.
    for (const layout::SourceFile& file : layout::program_sources()) {
        std::istringstream text{std::string(file.text)};
        std::size_t number = 0;
        for (std::string line; std::getline(text, line);) {
            const std::string element =
                "<code data-file=\"" + std::string(file.path) + "\" data-line=\"" + std::to_string(++number) + "\">";
            // The element must occur exactly once: none would mean a lost line, and two would make
            // the frames' references to a file and line ambiguous. Being fatal, it also protects
            // the at(0) below.
            ASSERT_EQ(occurrences(page, element), 1U) << element;
            EXPECT_EQ(unescaped(without_tags(between(page, element, "</code>").at(0))), line) << element;
        }
        // Keeps the test from passing on an empty or nearly empty source, for which the loop above
        // would check little or nothing.
        EXPECT_GT(number, 20U) << file.path;
        EXPECT_EQ(occurrences(page, "<code data-file=\"" + std::string(file.path) + "\" data-line=\"" +
                                        std::to_string(number + 1) + "\">"),
                  0U)
            << "no line past the end of " << file.path;
    }
    EXPECT_EQ(unescaped(between(page, "<p id=\"caption\" tabindex=\"0\" aria-live=\"polite\">", "</p>").at(0)),
              replay.steps().front().caption);

    // Only the page's own script and style, by the digests the build computed.
    EXPECT_EQ(between(page, "<meta http-equiv=\"Content-Security-Policy\" content=\"", "\""),
              std::vector<std::string>{"default-src 'none'; script-src 'sha256-" +
                                       std::string(layout::assets::script_sha256) + "'; style-src 'sha256-" +
                                       std::string(layout::assets::style_sha256) + "'"});
    // A SHA-256 digest has 32 bytes, and base64 writes these as 44 characters, padding included. A
    // digest of another length would make the browser block the page's own script.
    EXPECT_EQ(layout::assets::script_sha256.size(), 44U);
    // Comparing with a list of one element also proves that there is no second script. An extra
    // one would not match the digest in the page's policy and would not run.
    EXPECT_EQ(between(page, "<script>", "</script>"), std::vector<std::string>{std::string(layout::assets::script)});
    EXPECT_EQ(between(page, "<style>", "</style>"), std::vector<std::string>{std::string(layout::assets::style)});
    // No attribute loads anything, and the arrows' marker and the hatchings of
    // what is given back or taken back are the only url()s.
    for (const char* loads : {" src=", " href=", ":href=", " action=", " srcset="}) {
        EXPECT_EQ(occurrences(page, loads), 0U) << loads;
    }
    // The sum of the three permitted references equals the number of all references, so any other
    // target would make the totals differ.
    EXPECT_EQ(occurrences(page, "url(#arrow)") + occurrences(page, "url(#hatch)") +
                  occurrences(page, "url(#crosshatch)"),
              occurrences(page, "url("));
    // Both spellings have to be looked for, because http: is not contained in https:.
    EXPECT_EQ(occurrences(page, "http:"), 0U);
    EXPECT_EQ(occurrences(page, "https:"), 0U);
}

// The boxes and arrows of one piece of the picture, in SVG user units.
struct Box {
    int x, y, width, height;
    // The edges count as inside, so a text or an arrow end lying exactly on a border is accepted.
    [[nodiscard]] bool holds(int px, int py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
    // Strict comparisons, so boxes that merely share an edge do not overlap. A box covering x from
    // 0 to 10 and another starting at 10 are neighbours, which is how the cells of a block and the
    // slots of the table are drawn.
    [[nodiscard]] bool overlaps(const Box& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};
struct Arrow {
    int x1, y1, x2, y2;
    std::string pointer; // its data-pointer
};
struct Piece {
    std::string kind;
    Box band{};             // the slice of the picture its <svg> covers
    std::vector<Box> halos; // drawn behind it while a line is about it
    std::vector<Box> boxes;
    std::vector<Arrow> arrows;
    std::vector<std::pair<int, int>> text_at;
    std::vector<std::string> texts;
    std::vector<std::string> fields; // each field a text or a part of one names, in order
};

// The picture's slices, top to bottom, as their viewBoxes.
std::vector<Box> bands(const std::string& page)
{
    std::vector<Box> found;
    for (const std::string& svg : between(page, "<svg class=\"band\"", "</svg>")) {
        std::istringstream view(attribute(svg, "viewBox"));
        Box box{};
        view >> box.x >> box.y >> box.width >> box.height;
        // The drawn size equals the viewBox, so one user unit is one pixel and the slices are not
        // scaled against each other. Otherwise arrows and columns would not line up from one slice
        // to the next.
        EXPECT_EQ(attribute(svg, "width"), std::to_string(box.width));
        EXPECT_EQ(attribute(svg, "height"), std::to_string(box.height));
        found.push_back(box);
    }
    return found;
}

std::map<std::size_t, Piece> pieces(const std::string& page)
{
    std::map<std::size_t, Piece> found;
    const auto slices = between(page, "<svg class=\"band\"", "</svg>");
    const auto boxes = bands(page);
    for (std::size_t b = 0; b < slices.size(); ++b) {
        for (const std::string& g : between(slices[b], "<g id=\"p", "</g>")) {
            Piece piece;
            piece.band = boxes[b];
            // The opening of the group was cut off together with its id, so the class attribute is
            // put together again in a form that attribute() can read. The 7 is the length of
            // class=" in the markup.
            piece.kind = attribute(" class=\"" + g.substr(g.find("class=\"") + 7), "class");
            const auto number = [](const std::string& tag, const char* name) {
                return std::stoi(attribute(tag, name));
            };
            for (const std::string& rect : between(g, "<rect", "/>")) {
                // The halo is kept apart from the other boxes, because it reaches beyond the piece
                // on purpose and would fail the checks on overlaps and margins.
                const Box box{number(rect, "x"), number(rect, "y"), number(rect, "width"), number(rect, "height")};
                (attribute(rect, "class") == "halo" ? piece.halos : piece.boxes).push_back(box);
            }
            for (const std::string& line : between(g, "<line", "/>")) {
                // Lines with an arrowhead are the pointers; lines without one are ignored here, so
                // they do not have to meet the rules for arrows.
                if (line.find("marker-end") != std::string::npos) {
                    piece.arrows.push_back({number(line, "x1"), number(line, "y1"), number(line, "x2"),
                                            number(line, "y2"), attribute(line, "data-pointer")});
                }
            }
            for (const std::string& text : between(g, "<text", "</text>")) {
                piece.text_at.emplace_back(number(text, "x"), number(text, "y"));
                piece.texts.push_back(unescaped(without_tags(text.substr(text.find('>') + 1))));
                for (const std::string& named : between(text, "data-field=\"", "\"")) {
                    piece.fields.push_back(named);
                }
            }
            // stoul stops at the quote after the digits, so the text that follows the number does
            // no harm. emplace refuses a key it already has, which exposes a piece drawn twice.
            EXPECT_TRUE(found.emplace(std::stoul(g), piece).second)
                << "piece p" << g.substr(0, g.find('"')) << " twice";
        }
    }
    return found;
}

// Where the picture puts each piece, checked as a reader would: every piece
// once, with its own name and address, inside the picture, clear of the
// others; each row beside its slot, its cells side by side in one block, and
// each arrow from the box it leaves to the box it points at.
class PageDrawing : public testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(PageDrawing, PutsEveryPieceOnceBesideWhatPointsToIt)
{
    const auto [n, m] = GetParam();
    const layout::Trace trace = layout::parse(joined(trace_lines(n, m, base64)));
    const layout::Replay replay(trace);
    const std::string page = page_of(trace);
    const auto drawn = pieces(page);
    ASSERT_EQ(drawn.size(), replay.piece_count());
    // The slices tile the picture from the top, each right under the one before.
    const auto slices = bands(page);
    ASSERT_EQ(slices.size(), n + 1) << "main's array, the table and the ending's note, then a slice per row";
    // The height starts at 0 and grows by each slice, so the running total is also the y at which
    // the next slice has to begin. A gap or an overlap between slices shows up at once.
    Box picture{0, 0, slices.front().width, 0};
    for (const Box& slice : slices) {
        EXPECT_TRUE(slice.x == 0 && slice.y == picture.height && slice.width == picture.width)
            << "a slice at y = " << slice.y;
        picture.height += slice.height;
    }
    // The picture is as large as what it holds, with the same margin left and right.
    int left = picture.width;
    // The outermost edges of all the boxes, halos not included. The left edge is itself the
    // margin, and it is what the distances on the right and at the bottom are compared with.
    int right = 0;
    int bottom = 0;
    for (const auto& [index, piece] : drawn) {
        for (const Box& box : piece.boxes) {
            left = std::min(left, box.x);
            right = std::max(right, box.x + box.width);
            bottom = std::max(bottom, box.y + box.height);
        }
    }
    EXPECT_EQ(picture.width - right, left);
    EXPECT_EQ(picture.height - bottom, left);
    // main's stack frame holds a, and the heap's region everything new allocated.
    const auto regions = between(page, "<rect ", "/>");
    // The rectangles were cut after their tag name and a space, so that space is added again
    // before each attribute is read. A region can consist of several rectangles, hence the list.
    const auto region = [&](const char* name) {
        std::vector<Box> found;
        for (const std::string& rect : regions) {
            if (attribute(" " + rect, "class") == std::string("region ") + name) {
                found.push_back({std::stoi(attribute(" " + rect, "x")), std::stoi(attribute(" " + rect, "y")),
                                 std::stoi(attribute(" " + rect, "width")),
                                 std::stoi(attribute(" " + rect, "height"))});
            }
        }
        return found;
    };
    const auto inside = [](const Box& outer, const Box& box) {
        return outer.holds(box.x, box.y) && outer.holds(box.x + box.width, box.y + box.height);
    };
    ASSERT_EQ(region("stack").size(), 1U);
    EXPECT_TRUE(inside(region("stack")[0], drawn.at(layout::Replay::array_piece).boxes.at(0)));
    for (const auto& [index, piece] : drawn) {
        if (index == layout::Replay::array_piece || index == layout::Replay::ending_piece) {
            EXPECT_FALSE(region("heap").empty());
            // The array lives in main's frame and the ending is a note, so neither may touch the
            // heap's region. The check that the region is not empty keeps this loop from passing
            // without comparing anything.
            for (const Box& heap : region("heap")) {
                EXPECT_FALSE(heap.overlaps(piece.boxes.at(0))) << "p" << index << " on the heap";
            }
            continue;
        }
        const auto heaps = region("heap");
        const Box first = piece.boxes.at(0);
        // It is enough that one of the heap's rectangles contains the whole box, as a piece
        // belongs to a single slice. The box has to be inside with both corners, not merely touch
        // the region.
        EXPECT_TRUE(std::any_of(heaps.begin(), heaps.end(), [&](const Box& heap) { return inside(heap, first); }))
            << "p" << index << " off the heap";
    }

    for (const auto& [index, piece] : drawn) {
        ASSERT_FALSE(piece.boxes.empty()) << "p" << index;
        for (const Box& box : piece.boxes) {
            EXPECT_TRUE(piece.band.holds(box.x, box.y) && piece.band.holds(box.x + box.width, box.y + box.height))
                << "p" << index << " inside its slice";
        }
        // One halo, round its first box as far as its slice leaves room.
        ASSERT_EQ(piece.halos.size(), 1U) << "p" << index;
        const Box& halo = piece.halos[0];
        const Box& first = piece.boxes[0];
        // The halo extends 4 units above and below the box but is cut at the edges of its slice,
        // since an svg element shows nothing beyond them. At the sides it just has to be wider
        // than the box.
        EXPECT_TRUE(halo.x < first.x && halo.x + halo.width > first.x + first.width &&
                    halo.y == std::max(piece.band.y, first.y - 4) &&
                    halo.y + halo.height == std::min(piece.band.y + piece.band.height, first.y + first.height + 4))
            << "p" << index << "'s halo";
        EXPECT_TRUE(piece.band.holds(halo.x, halo.y) && piece.band.holds(halo.x + halo.width, halo.y + halo.height))
            << "p" << index << "'s halo inside its slice";
        for (const auto& at : piece.text_at) {
            EXPECT_TRUE(std::any_of(piece.boxes.begin(), piece.boxes.end(),
                                    [&](const Box& b) { return b.holds(at.first, at.second); }))
                << "a text of p" << index << " outside its boxes";
        }
        for (const auto& [other, other_piece] : drawn) {
            for (const Box& a : piece.boxes) {
                for (const Box& b : other_piece.boxes) {
                    // Every pair of different pieces is compared, which takes more work than
                    // necessary but needs no assumption about which pieces are neighbours.
                    EXPECT_TRUE(other == index || !a.overlaps(b)) << "p" << index << " overlaps p" << other;
                }
            }
        }
    }

    // main's array points down at the table's head; the slots follow the head.
    const Piece& array = drawn.at(layout::Replay::array_piece);
    const Piece& table = drawn.at(layout::Replay::table_piece);
    EXPECT_EQ(array.kind, "piece array");
    // The texts for the different states are all in the markup at the same time: the address of
    // the table beside the words for a pointer that is not set yet. The order is the order in the
    // page, so a new text has to be added at its place here.
    EXPECT_EQ(array.texts, (std::vector<std::string>{"main's a (Array2D)", "rows = " + hex(trace.table),
                                                     "rows = not set yet", "size = " + std::to_string(n),
                                                     "size = not set yet", "dangling", "lifetime over", "this"}));
    EXPECT_EQ(array.fields, (std::vector<std::string>{"rows", "rows", "size", "size"}));
    EXPECT_EQ(table.kind, "piece table");
    EXPECT_EQ(table.texts, (std::vector<std::string>{"row table", hex(trace.table), "address not", "printed yet"}));
    ASSERT_EQ(table.boxes.size(), 1U);
    ASSERT_EQ(array.arrows.size(), 1U);
    EXPECT_EQ(array.arrows[0].pointer, "a rows");
    const Box& head = table.boxes[0];
    // An arrow may end up to 2 units short of the box it points at but not inside it. That is why
    // 2 is added before the containment check while the plain coordinate is compared with the
    // edge.
    EXPECT_TRUE(array.boxes.at(0).holds(array.arrows[0].x1, array.arrows[0].y1) &&
                head.holds(array.arrows[0].x2, array.arrows[0].y2 + 2) && array.arrows[0].y2 <= head.y)
        << "the arrow from a to the table";
    // Both sides are doubled to compare with the middle without dividing, which would lose a half
    // for boxes of odd width.
    EXPECT_TRUE(2 * array.arrows[0].x1 == 2 * head.x + head.width && array.arrows[0].x2 == array.arrows[0].x1)
        << "straight down from the middle";
    EXPECT_EQ(drawn.at(layout::Replay::ending_piece).kind, "piece ending");
    for (std::size_t r = 0; r < n; ++r) {
        const Piece& slot_piece = drawn.at(replay.slot_piece(r));
        const Piece& row = drawn.at(replay.row_piece(r));
        EXPECT_EQ(slot_piece.kind, "piece slot");
        // Its row object's address once that is printed, nullptr until then.
        EXPECT_EQ(slot_piece.texts, (std::vector<std::string>{"[" + std::to_string(r) + "]", hex(trace.rows[r].address),
                                                              "nullptr", "dangling"}));
        ASSERT_EQ(slot_piece.boxes.size(), 1U);
        const Box& slot = slot_piece.boxes[0];
        // The first slot hangs below the table's head and any other below its predecessor, so
        // slots and head form one unbroken column of equal width.
        const Box& above = r == 0 ? head : drawn.at(replay.slot_piece(r - 1)).boxes.at(0);
        EXPECT_TRUE(slot.x == above.x && slot.y == above.y + above.height && slot.width == above.width)
            << "slot " << r << " right under the one before";
        EXPECT_EQ(row.kind, "piece row");
        // A row of length 0 has no first element whose address could be named, so the text points
        // to the block itself.
        const std::string data = m == 0 ? ", data → block" : ", data = &" + layout::cell_name(r, 0);
        EXPECT_EQ(row.texts, (std::vector<std::string>{"Array1D row " + std::to_string(r), "this",
                                                       hex(trace.rows[r].address), "address not printed yet",
                                                       "size, data: not set yet", "size = " + std::to_string(m) + data,
                                                       "size = " + std::to_string(m) + ", data dangling"}));
        ASSERT_EQ(row.boxes.size(), 1U);
        const Box& object = row.boxes[0];
        ASSERT_EQ(slot_piece.arrows.size(), 1U);
        ASSERT_EQ(row.arrows.size(), 1U) << "row " << r;
        EXPECT_EQ(slot_piece.arrows[0].pointer, "slot " + std::to_string(r));
        EXPECT_EQ(row.arrows[0].pointer, "row " + std::to_string(r) + " data");
        // Not set yet, both; then each set; then data dangling.
        EXPECT_EQ(row.fields, (std::vector<std::string>{"size data", "size", "data", "size", "data"}));
        const Arrow& from_slot = slot_piece.arrows[0];
        EXPECT_EQ(from_slot.x1, slot.x + slot.width) << "row " << r;
        EXPECT_TRUE(slot.holds(from_slot.x1, from_slot.y1) && object.holds(from_slot.x2 + 2, from_slot.y2))
            << "row " << r << ": the arrow from its slot";
        EXPECT_LE(from_slot.x2, object.x);
        // Level with the middle of its slot and of its row object.
        EXPECT_EQ(2 * from_slot.y1, 2 * slot.y + slot.height) << "row " << r;
        EXPECT_EQ(2 * from_slot.y2, 2 * object.y + object.height) << "row " << r;
        // Without cells the row's arrow ends at the separate block piece, so the check in the loop
        // over the cells, which takes place at column 0, would not see it.
        if (m == 0) {
            const Piece& block = drawn.at(replay.block_piece(r));
            EXPECT_EQ(block.kind, "piece block");
            EXPECT_EQ(block.texts, (std::vector<std::string>{"row " + std::to_string(r) + "'s block", "0 ints",
                                                             "address never printed"}));
            const Arrow& to_block = row.arrows[0];
            EXPECT_TRUE(block.boxes.at(0).holds(to_block.x2 + 2, to_block.y2) && to_block.x2 <= block.boxes[0].x)
                << "row " << r << ": the arrow to its empty block";
        }
        for (std::size_t j = 0; j < m; ++j) {
            const Piece& cell = drawn.at(replay.cell_piece(r, j));
            EXPECT_EQ(cell.kind, "piece cell");
            // Its name and value, then its address or the words for a cell not printed yet.
            EXPECT_EQ(cell.texts, (std::vector<std::string>{layout::cell_name(r, j), hex(trace.rows[r].elements[j]),
                                                            "address not", "printed yet", "0", "1"}));
            ASSERT_EQ(cell.boxes.size(), 1U);
            const Box& box = cell.boxes[0];
            EXPECT_EQ(box.y, object.y) << layout::cell_name(r, j) << " beside its row object";
            if (j == 0) {
                const Arrow& to_block = row.arrows[0];
                EXPECT_EQ(to_block.x1, object.x + object.width);
                EXPECT_TRUE(box.holds(to_block.x2 + 2, to_block.y2) && to_block.x2 <= box.x)
                    << "row " << r << ": the arrow to its block";
            } else {
                const Box& before = drawn.at(replay.cell_piece(r, j - 1)).boxes.at(0);
                // Starting exactly where the previous cell ends shows that the elements are
                // contiguous in memory, unlike the rows, which have blocks of their own.
                EXPECT_EQ(box.x, before.x + before.width) << layout::cell_name(r, j) << " right after the one before";
            }
        }
    }
}

// The pairs are rows and columns. They include rows without elements, a single column, a single
// row and no rows at all, since each of these skips some of the loops above.
INSTANTIATE_TEST_SUITE_P(Sizes, PageDrawing,
                         testing::Values(std::tuple{std::size_t{3}, std::size_t{5}},
                                         std::tuple{std::size_t{4}, std::size_t{0}},
                                         std::tuple{std::size_t{4}, std::size_t{1}},
                                         std::tuple{std::size_t{1}, std::size_t{2}},
                                         std::tuple{std::size_t{0}, std::size_t{2}}));

TEST(Page, IsRebuiltFromTheParsedTraceSoLineEndsDoNotReachIt)
{
    const Lines lines = trace_lines(4, 2, base32);
    EXPECT_EQ(page_of(layout::parse(joined(lines, "\r\n"))), page_of(layout::parse(joined(lines))));
}

// The heap by address: the pieces in address order with the sizes the trace
// proves, numbered as the program calls new, each placed from the step that
// first prints its address, and at every step one gap between each two
// pieces placed, as far apart as their addresses are.
struct MapCase {
    const char* name;
    Lines lines;
    // The size of a pointer in bytes if the trace proves it, otherwise empty. The sizes of the
    // table and of the row objects follow from it.
    std::optional<std::uint64_t> pointer;
};

void PrintTo(const MapCase& c, std::ostream* os)
{
    print_case(c, os);
}

class HeapMapOrder : public testing::TestWithParam<MapCase> {};

TEST_P(HeapMapOrder, PlacesEachPieceAtItsAddressWithTheGapsBetween)
{
    const MapCase& given = GetParam();
    const layout::Replay replay(layout::parse(joined(given.lines)));
    const layout::HeapMap map = layout::heap_map(replay);
    const auto& trace = replay.trace();
    ASSERT_EQ(layout::pointer_bytes(trace), given.pointer);
    // One table, and for each row its object and its block. The cells are not pieces of their own
    // here, unlike in the picture.
    ASSERT_EQ(map.pieces.size(), 1 + 2 * trace.rows.size());
    ASSERT_EQ(map.placed_count, map.pieces.size());
    // Maps a role to its address and to its number in the order of allocation. The table is 1, and
    // each row takes two numbers, so row 3's object is 8 and its block 9. The block's address is
    // that of its first element, which is why the cases all have at least one column.
    std::map<std::string, std::pair<std::uint64_t, std::size_t>> want{{"table", {trace.table, 1}}};
    for (std::size_t r = 0; r < trace.rows.size(); ++r) {
        want["row " + std::to_string(r)] = {trace.rows[r].address, 2 + 2 * r};
        want["block " + std::to_string(r)] = {trace.rows[r].elements.front(), 3 + 2 * r};
    }
    const std::uint64_t n = trace.rows.size();
    for (std::size_t k = 0; k < map.pieces.size(); ++k) {
        const auto& piece = map.pieces[k];
        const std::string role = layout::role_name(piece.role);
        ASSERT_TRUE(piece.start.has_value()) << role;
        EXPECT_EQ(*piece.start, want.at(role).first) << role;
        EXPECT_EQ(piece.allocation, want.at(role).second) << role;
        if (k > 0) {
            EXPECT_LT(*map.pieces[k - 1].start, *piece.start) << role << " in address order";
        }
        // The table takes one pointer per row and a row object the size of two pointers, so both
        // are unknown without a pointer size. A block takes 4 bytes per element whatever the
        // pointer size. For 4 x 2 with 8-byte pointers this gives 32, 16 and 8 bytes.
        const std::optional<std::uint64_t> bytes =
            role == "table"            ? (given.pointer ? std::optional(n * *given.pointer) : std::nullopt)
            : role.starts_with("row ") ? (given.pointer ? std::optional(2 * *given.pointer) : std::nullopt)
                                       : std::optional<std::uint64_t>(4 * trace.columns);
        EXPECT_EQ(piece.bytes, bytes) << role;
        // Placed at the first step that prints its address.
        const auto& step = replay.steps().at(piece.placed - 1);
        // placed is counted from 1, like the steps shown, so 1 is subtracted to get the index.
        // That step must be a printed one and show the address once, and the loop below makes sure
        // no earlier step did.
        EXPECT_TRUE(std::count(step.prints.begin(), step.prints.end(), *piece.start) == 1 && step.printed) << role;
        for (std::size_t s = 0; s + 1 < piece.placed; ++s) {
            const auto& prints = replay.steps()[s].prints;
            EXPECT_EQ(std::count(prints.begin(), prints.end(), *piece.start), 0) << role << " printed earlier";
        }
    }
    for (std::size_t step = 1; step <= replay.steps().size(); ++step) {
        std::vector<std::size_t> placed;
        for (std::size_t k = 0; k < map.pieces.size(); ++k) {
            // The pieces are visited in address order, so the indices collected are in that order
            // as well, however the program allocated them.
            if (map.pieces[k].placed <= step) {
                placed.push_back(k);
            }
        }
        std::vector<std::pair<std::size_t, std::size_t>> shown;
        for (const auto& gap : map.gaps) {
            // A gap counts from its first step up to, but not including, the step in which it
            // ends; one without an end stays to the last step. When a new piece lands between two
            // others, their gap has to give way to two new ones.
            if (gap.from <= step && (!gap.until || step < *gap.until)) {
                shown.emplace_back(gap.after, gap.before);
                const auto& low = map.pieces[gap.after];
                // With a known size the gap starts behind the lower piece. With an unknown one it
                // can only be measured from the piece's start, and the gap has to say so through
                // from_start.
                const std::uint64_t end = *low.start + low.bytes.value_or(0);
                EXPECT_EQ(gap.from_start, !low.bytes.has_value());
                EXPECT_FALSE(gap.overlap);
                EXPECT_EQ(gap.bytes, *map.pieces[gap.before].start - end) << "after " << layout::role_name(low.role);
            }
        }
        std::vector<std::pair<std::size_t, std::size_t>> consecutive;
        for (std::size_t k = 1; k < placed.size(); ++k) {
            consecutive.emplace_back(placed[k - 1], placed[k]);
        }
        // The gaps shown must be exactly the pairs of neighbours placed so far, in the same order.
        // With three pieces placed there are two gaps, and with one there is none.
        EXPECT_EQ(shown, consecutive) << "the gaps at step " << step;
    }
}

// bits32 is the case without a pointer size, in which the table and the row objects have no known
// extent. blocks_descend allocates against the address order, so gaps are split in other places
// than in bits64.
INSTANTIATE_TEST_SUITE_P(Traces, HeapMapOrder,
                         testing::Values(MapCase{"bits64", trace_lines(4, 2, base64), 8},
                                         MapCase{"bits32", trace_lines(3, 5, base32), std::nullopt},
                                         MapCase{"blocks_descend", trace_lines(4, 2, base64, true), 8},
                                         MapCase{"one_by_one", trace_lines(1, 1, base64), 8}),
                         case_name<MapCase>);

// Overlapping pieces, which only a trace written by hand can show, are said
// to overlap, by how much, rather than given a size below zero.
TEST(HeapMap, SaysWhereAPieceRunsIntoTheNext)
{
    // Row object 0 inside block 0.
    Lines lines;
    for (std::string line : trace_lines(2, 2, base64)) {
        const auto at = line.find(hex(base64 + 0x1000));
        // The old address is replaced wherever it occurs, in the row's object line and in its fill
        // lines, because the parser refuses a trace in which they disagree. Both addresses have
        // the same number of digits, so the length of one serves for the other.
        lines.push_back(at == std::string::npos ? line : line.replace(at, hex(base64).size(), hex(base64 + 0x8004)));
    }
    const layout::Replay replay(layout::parse(joined(lines)));
    const layout::HeapMap map = layout::heap_map(replay);
    const auto overlapping =
        std::find_if(map.gaps.begin(), map.gaps.end(), [](const auto& gap) { return gap.overlap; });
    ASSERT_NE(overlapping, map.gaps.end());
    EXPECT_EQ(map.pieces[overlapping->after].role, (layout::Role{layout::Role::Kind::block, 0}));
    // Block 0 has 2 ints and covers offsets 0x8000 to 0x8007. The row object starts at 0x8004, so
    // the last 4 bytes of the block are shared.
    EXPECT_EQ(overlapping->bytes, 4U);
    // The row object's line says so too, rather than leave it out.
    const auto& steps = replay.steps();
    const auto line = std::find_if(steps.begin(), steps.end(), [](const layout::Step& step) {
        return step.statement == layout::Statement::row_object && step.row == 0;
    });
    ASSERT_NE(line, steps.end());
    EXPECT_NE(line->caption.find(" On the address map, its block runs 4 bytes into row object 0, which no allocator "
                                 "would do."),
              std::string::npos)
        << line->caption;
}

TEST(Page, EscapesWhatItQuotes)
{
    EXPECT_EQ(layout::escaped(R"(<b a="1">&</b>)"), "&lt;b a=&quot;1&quot;&gt;&amp;&lt;/b&gt;");
    // The heading quotes the index message.
    const std::string page = page_of(layout::parse(joined(trace_lines(1, 2, base64))));
    // The text includes the start of the element after the heading, so the match is tied to the
    // heading and cannot come from a caption that quotes the same message.
    EXPECT_NE(page.find("stopped by &quot;Out of index range&quot;\n<div id=\"views\""), std::string::npos);
}

TEST(Page, DrawsUpTo64By64InUnder5MBAndRefusesMore)
{
    // The largest shape the page takes, with addresses of 16 digits, the longest there are.
    // Shorter addresses would make the size limit easier to meet.
    const std::string largest = page_of(layout::parse(joined(trace_lines(64, 64, 0xfffffffffff00000))));
    EXPECT_LT(largest.size(), 5U << 20U);
    // Each case exceeds a single limit by one and stays within the other, so a check that is
    // missing for rows or for columns would show.
    for (const auto& [rows, columns, size] : {std::tuple{std::size_t{65}, std::size_t{1}, "65 rows x 1 element"},
                                              std::tuple{std::size_t{1}, std::size_t{65}, "1 row x 65 elements"}}) {
        try {
            page_of(layout::parse(joined(trace_lines(rows, columns, base64))));
            // Records the failure without leaving the test, so that the second shape is tried even
            // if the first one is accepted.
            ADD_FAILURE() << size << " accepted";
        } catch (const layout::PageTooLarge& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("--html draws at most 64 rows and 64 elements per row; this trace has ") + size);
        }
    }
}

// --- Practice mode's questions ----------------------------------------------

struct PracticeCase {
    const char* name;
    Lines lines;
    // The first question of each kind, by the statement and element it comes before.
    std::vector<std::tuple<std::string, Statement, std::size_t, std::size_t>> firsts;
};

void PrintTo(const PracticeCase& c, std::ostream* os)
{
    print_case(c, os);
}

class Practice : public testing::TestWithParam<PracticeCase> {};

// Each kind is asked where it first can be, one kind a step, then again no
// sooner than five steps after the question before; the same trace asks the
// same questions, in a long run too.
TEST_P(Practice, AsksEachKindFirstWhereItCanThenAgainAtMostOneStepInFive)
{
    const Replay replay(layout::parse(joined(GetParam().lines)));
    const std::vector<layout::Question> asked = layout::questions(replay);
    // Holds pointers into the vector of questions, so that vector must not be changed while the
    // map is in use.
    std::map<std::string, const layout::Question*> first;
    for (std::size_t k = 0; k < asked.size(); ++k) {
        if (k > 0) {
            ASSERT_GT(asked[k].step, asked[k - 1].step);
        }
        // A kind that is new enters the map and may be asked at any distance from the question
        // before. If it is already there, at least five steps must lie between. The very first
        // question is new by necessity, so k - 1 is valid in the branch.
        if (!first.emplace(layout::kind_name(asked[k].kind), &asked[k]).second) {
            EXPECT_GE(asked[k].step, asked[k - 1].step + 5)
                << layout::kind_name(asked[k].kind) << " at step " << asked[k].step;
        }
        EXPECT_FALSE(asked[k].right.empty());
        // Among the choices, the printed line before this one, not the
        // write step between; three at least.
        if (asked[k].kind == layout::Question::Kind::origin_line) {
            // A question is asked before its step is shown, so the search starts one step earlier
            // and goes back to the nearest printed one. Between two fill lines there is a write
            // step, which prints nothing and must not be offered as a line.
            std::size_t before = asked[k].step - 1;
            while (!replay.steps()[before].printed) {
                --before;
            }
            EXPECT_TRUE(std::any_of(asked[k].choices.begin(), asked[k].choices.end(),
                                    [&](const auto& choice) { return choice.value == "l" + std::to_string(before); }))
                << "at step " << asked[k].step;
            EXPECT_GE(asked[k].choices.size(), 3U) << "at step " << asked[k].step;
        }
    }
    // Checked before the loop over the expected kinds, so an unexpected extra kind is noticed too
    // and not just a missing one.
    ASSERT_EQ(first.size(), GetParam().firsts.size());
    for (const auto& [kind, statement, row, column] : GetParam().firsts) {
        ASSERT_TRUE(first.count(kind)) << kind;
        const layout::Step& step = replay.steps()[first[kind]->step];
        EXPECT_EQ(step.statement, statement) << kind;
        EXPECT_EQ(std::pair(step.row, step.column), std::pair(row, column)) << kind;
    }
    // A second run from the same lines, through a new parse and a new replay. Equal steps, kinds
    // and answers show that the choice does not depend on chance or on state left over from the
    // first run.
    const std::vector<layout::Question> again = layout::questions(Replay(layout::parse(joined(GetParam().lines))));
    ASSERT_EQ(again.size(), asked.size());
    for (std::size_t k = 0; k < asked.size(); ++k) {
        EXPECT_EQ(std::tie(again[k].step, again[k].kind, again[k].right),
                  std::tie(asked[k].step, asked[k].kind, asked[k].right));
    }
}

// The number of entries in a case is also the number of kinds that may be asked at all. A failed
// run asks neither for a value nor for a first release, and sixty_four must give the same first
// questions as four_by_two.
INSTANTIATE_TEST_SUITE_P(Runs, Practice,
                         testing::Values(PracticeCase{"four_by_two",
                                                      trace_lines(4, 2, base64),
                                                      {{"next-element", Statement::element, 0, 1},
                                                       {"row-object", Statement::fill, 0, 0},
                                                       {"origin-line", Statement::fill, 0, 1},
                                                       {"value", Statement::value, 1, 1},
                                                       {"first-release", Statement::delete_block, 0, 0}}},
                                         // No [1][1], so no read and no teardown; no second element either.
                                         PracticeCase{"two_by_one",
                                                      trace_lines(2, 1, base64),
                                                      {{"row-object", Statement::fill, 0, 0},
                                                       {"origin-line", Statement::fill, 1, 0},
                                                       {"value", Statement::element_out_of_range, 1, 1}}},
                                         PracticeCase{"failed",
                                                      two_rows_then_failure(),
                                                      {{"next-element", Statement::element, 0, 1},
                                                       {"still-given-back", Statement::row_unwound, 2, 0}}},
                                         PracticeCase{"sixty_four",
                                                      trace_lines(64, 64, base64),
                                                      {{"next-element", Statement::element, 0, 1},
                                                       {"row-object", Statement::fill, 0, 0},
                                                       {"origin-line", Statement::fill, 0, 1},
                                                       {"value", Statement::value, 1, 1},
                                                       {"first-release", Statement::delete_block, 0, 0}}}),
                         case_name<PracticeCase>);

// What the page says of a shape that a built-in array cannot have, or that
// the trace cannot tell: only what is true of this run.
TEST(Page, SaysWhatTheOneBlockAndTheMapCanAndCannotTell)
{
    struct Case {
        const char* name;
        Lines lines;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    // Shared by the two shapes with a length of 0, since the statement holds for int[0][C] and
    // int[4][0] alike.
    const std::string invalid = " is not valid C++: a built-in array cannot have a length of 0. So there is nothing "
                                "to compare.";
    for (const Case& run : {
             Case{"0x2",
                  trace_lines(0, 2, base64),
                  {"main asked for 0 rows, and with no element printed the trace cannot tell the row length C. "
                   "Whatever C is, int[0][C]" +
                       invalid,
                   "The only size known here is 0 bytes, so each piece takes one line."},
                  {"does not tell how many rows", "No size here is known", "As one int["}},
             Case{"4x0", trace_lines(4, 0, base64), {"int[4][0]" + invalid}, {"As one int[", "data-rows="}},
             Case{"failed",
                  two_rows_then_failure(),
                  {"The trace does not tell how many rows main asked for"},
                  {"As one int[", "data-rows="}},
             Case{"4x2", trace_lines(4, 2, base64), {"As one int[4][2]: 32 bytes"}, {"not valid C++"}},
         }) {
        const std::string page = page_of(layout::parse(joined(run.lines)));
        const std::string block = between(page, R"(<div id="one-block")", "</div>").at(0);
        const std::string map = between(page, R"(<div id="map")", "</div>").at(0);
        for (const std::string& text : run.says) {
            // The two parts of the page are joined, so a sentence may stand in either of them. The
            // texts that must be absent are looked for in both as well.
            EXPECT_NE((block + map).find(text), std::string::npos) << run.name << ": " << text;
        }
        for (const std::string& text : run.never) {
            EXPECT_EQ((block + map).find(text), std::string::npos) << run.name << ": " << text;
        }
    }
}

// Each mark of the legend is told by a word of its own, besides its colour:
// dotted, dashed and the rest each name one mark only.
TEST(Page, NamesEachMarkOfTheLegendByItsOwnWord)
{
    const std::string page = page_of(layout::parse(joined(trace_lines(4, 2, base64))));
    const std::string legend = between(page, R"(<ul id="legend")", "</ul>").at(0);
    std::map<std::string, std::string> marks; // the word in brackets, and the mark it names
    // The cut is made right after the common class name, so an entry begins with the name of the
    // mark it explains, and the text up to the next quote is that name.
    for (const std::string& item : between(legend, R"(<svg class="swatch )", "</li>")) {
        const std::string mark = item.substr(0, item.find('"'));
        const std::string said = item.substr(item.rfind('>') + 1);
        if (said.ends_with(')')) {
            // The word keeps its closing bracket, which does not matter for comparing, and the
            // failure message supplies the opening one.
            const std::string word = said.substr(said.rfind('(') + 1);
            // The word is the key, so a second mark with the same word is not added and is
            // reported together with the first.
            const auto [named, fresh] = marks.emplace(word, mark);
            EXPECT_TRUE(fresh) << "(" << word << " names both " << named->second << " and " << mark;
        }
    }
    for (const char* mark : {"allocated", "destroying", "uncertain", "this", "released", "dangling", "read"}) {
        EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const auto& named) { return named.second == mark; }))
            << mark << " has no word of its own";
    }
}

// A failed run's practice: release() gives back what was built, and throw;,
// not release(), passes the exception on.
TEST(Practice, SaysWhichStatementPassesTheExceptionOn)
{
    const auto asked = layout::questions(Replay(layout::parse(joined(two_rows_then_failure()))));
    const auto found = std::find_if(asked.begin(), asked.end(), [](const layout::Question& q) {
        return q.kind == layout::Question::Kind::still_given_back;
    });
    ASSERT_NE(found, asked.end());
    EXPECT_NE(found->why.find("calls release(), which gives back"), std::string::npos) << found->why;
    EXPECT_NE(found->why.find("; then throw; passes the exception on."), std::string::npos) << found->why;
}

// --- The printed storyboard --------------------------------------------------

// The first step of each kind, whatever the array's size: a 64 x 64 run gives
// as many frames as a 4 x 2 one.
TEST(Storyboard, ShowsTheFirstStepOfEachKindAndTheLast)
{
    using Shown = std::vector<std::tuple<Statement, std::size_t, std::size_t>>;
    // Reduces the storyboard to statement, row and column, so the expected frames can be written
    // down without step numbers. It also checks for each run that the last frame is the last step.
    const auto shown = [](const Lines& lines) {
        const Replay replay(layout::parse(joined(lines)));
        Shown out;
        for (const std::size_t k : layout::storyboard_steps(replay)) {
            const layout::Step& step = replay.steps()[k];
            out.emplace_back(step.statement, step.row, step.column);
        }
        EXPECT_EQ(layout::storyboard_steps(replay).back(), replay.steps().size() - 1);
        return out;
    };
    // The frames that a complete and a failed run have in common: the table, the first two
    // elements and the first row object. After that the two go different ways.
    const Shown built{{Statement::table, 0, 0},
                      {Statement::element, 0, 0},
                      {Statement::element, 0, 1},
                      {Statement::row_object, 0, 0}};
    Shown torn_down = built;
    // Row object 3 is the last of the four rows. Of the writes there is one for the first row and
    // one for the step to the next, and of the destroyed rows just the first. Together with the
    // common part this makes 11 frames.
    torn_down.insert(torn_down.end(), {{Statement::row_object, 3, 0},
                                       {Statement::write, 0, 0},
                                       {Statement::write, 1, 0},
                                       {Statement::value, 1, 1},
                                       {Statement::array_destroyed, 0, 0},
                                       {Statement::row_destroyed, 0, 0},
                                       {Statement::main_returned, 0, 0}});
    EXPECT_EQ(shown(trace_lines(4, 2, base64)), torn_down);
    // Only the number is compared, because the frame for the last row is row 63 here instead of
    // row 3.
    EXPECT_EQ(shown(trace_lines(64, 64, base64)).size(), torn_down.size());
    const Shown stopped = shown(trace_lines(2, 1, base64));
    EXPECT_NE(std::find(stopped.begin(), stopped.end(),
                        std::tuple{Statement::element_out_of_range, std::size_t{1}, std::size_t{1}}),
              stopped.end());
    Shown failed = built;
    // Row object 1 is the last one that was built, and the allocation for row 2 is the one that
    // failed. There are no writes and no Array2 frame.
    failed.insert(failed.end(), {{Statement::row_object, 1, 0},
                                 {Statement::new_row, 2, 0},
                                 {Statement::row_destroyed, 0, 0},
                                 {Statement::main_returned, 0, 0}});
    EXPECT_EQ(shown(two_rows_then_failure()), failed);
}

// --- Where each line comes from in the program -------------------------------

// The file's text with `lines` put in before the first line that holds `before`.
std::string with_lines_before(std::string_view text, std::string_view before, const std::string& lines)
{
    // Looks back from the match to the newline before it and inserts after that, so whole lines
    // are added and the found line stays intact. In the first line there is no such newline; npos
    // + 1 is then 0, and the text goes to the very beginning. The inserted text has to end in a
    // newline of its own.
    const auto at = text.rfind('\n', text.find(before));
    EXPECT_NE(text.find(before), std::string_view::npos) << before;
    std::string out(text);
    out.insert(at + 1, lines);
    return out;
}

TEST(ProgramSource, MarksOnlyTheCodeThatRunsAtEachStep)
{
    const auto sources = layout::program_sources();
    const std::string declaring = "Array2D a(MAX_X, MAX_Y)";
    struct Case {
        const char* name;
        Lines lines;
    };
    for (const Case& run :
         {Case{"4x2", trace_lines(4, 2, base64)}, Case{"1x2, row refused", trace_lines(1, 2, base64)},
          Case{"4x1, element refused", trace_lines(4, 1, base64)}, Case{"failed", two_rows_then_failure()}}) {
        const Replay replay(layout::parse(joined(run.lines)));
        const bool failed = replay.trace().ending == layout::Ending::allocation_failed;
        // Where release() was called from, and what main waits in meanwhile.
        const std::vector<std::string> releasing = {"release()", failed ? declaring : "}"};
        // Appends the outer frames to the inner ones, innermost first, which is the order in which
        // stack_at returns them. The first list is taken by value, so it can be extended and
        // returned.
        const auto then = [](std::vector<std::string> inner, const std::vector<std::string>& outer) {
            inner.insert(inner.end(), outer.begin(), outer.end());
            return inner;
        };
        // When the row index is refused, the second operator is never reached, so just the first
        // part of the expression is running. When the element index is refused, it is the whole
        // expression.
        const std::string reading = std::string(run.name).find("row refused") != std::string::npos ? "a[1]" : "a[1][1]";
        // For each statement the code marked in each frame, from the innermost function out to
        // main. The same statement can be reached by different routes, so some entries depend on
        // the run. A statement without an entry makes at() throw below, so a new one has to be
        // added here as well.
        const std::map<Statement, std::vector<std::string>> expected{
            {Statement::new_table, {"new Array1D*[block_length(n)]()", declaring}},
            {Statement::table, {R"(std::printf("[2]   %" PRIxPTR "\n", address_of(rows));)", declaring}},
            {Statement::new_row, {"new Array1D(m)", declaring}},
            {Statement::row_unwound, {"new Array1D(m)", declaring}},
            {Statement::new_block, {"new int[block_length(n)]()", "new Array1D(m)", declaring}},
            {Statement::element,
             {R"(std::printf("[1]            %" PRIxPTR "\n", address_of(data + k));)", "new Array1D(m)", declaring}},
            {Statement::row_object, {R"(std::printf("[2]   %" PRIxPTR "\n", address_of(rows[r]));)", declaring}},
            {Statement::store, {"rows[r] = new Array1D(m);", declaring}},
            {Statement::write, {"a[i][j] = 1;"}},
            {Statement::fill,
             {R"(std::printf("main   %" PRIxPTR " %" PRIxPTR "\n", address_of(&a[i][j]), address_of(&a[i]));)"}},
            {Statement::value, {"std::cout << a[1][1] << std::endl;"}},
            {Statement::array_destroyed, {R"(std::cout << "Array2" << std::endl;)", "}"}},
            {Statement::row_destroyed, then({R"(std::cout << "Array1" << std::endl;)", "delete rows[r]"}, releasing)},
            {Statement::delete_block, then({"delete[] data", "delete rows[r]"}, releasing)},
            {Statement::delete_row, then({"delete rows[r]"}, releasing)},
            {Statement::delete_table, then({"delete[] rows"}, releasing)},
            {Statement::rethrown, {"throw;", declaring}},
            {Statement::handled, {R"(std::cerr << "error: could not allocate the array" << std::endl;)"}},
            {Statement::array_ended, {"}"}},
            {Statement::main_returned, {"}"}},
            {Statement::row_out_of_range,
             {R"(std::cout << "Out of index range" << std::endl;)", "index_out_of_range()", reading}},
            {Statement::element_out_of_range,
             {R"(std::cout << "Out of index range" << std::endl;)", "index_out_of_range()", reading}},
            {Statement::exit_called, {"std::exit(EXIT_FAILURE);", "index_out_of_range()", reading}},
            {Statement::process_ended, {}},
        };
        const layout::Program program;
        for (const layout::Step& step : replay.steps()) {
            const auto frames = program.stack_at(replay, step);
            std::vector<std::string> texts;
            for (const layout::Frame& frame : frames) {
                texts.push_back(running_text(sources, frame));
                const std::string_view line = line_of(sources[1].text, frame.line);
                // Just the closing braces in main need a closer look, because a single brace as
                // text does not tell which one it is. Everything else is settled by comparing the
                // texts.
                if (texts.back() != "}" || frame.file != "src/main.cpp") {
                    continue;
                }
                // A brace of main: the try block's, which the catch beside it follows
                // and which ends the array's scope, or main's own last one.
                if (step.statement == Statement::main_returned) {
                    EXPECT_EQ(line, "}") << run.name << ": " << step.text;
                    EXPECT_EQ(line_of(sources[1].text, frame.line + 1), "") << "main ends the file";
                } else {
                    EXPECT_EQ(line.substr(frame.first_column - 1), "} catch (const std::bad_alloc&) {")
                        << run.name << ": " << step.text;
                    // The line before the brace has to be the return statement of the try block,
                    // which ties the brace to that block from both sides.
                    EXPECT_NE(line_of(sources[1].text, frame.line - 1).find("return 0;"), std::string_view::npos);
                }
            }
            EXPECT_EQ(texts, expected.at(step.statement)) << run.name << ": " << step.text;
        }
    }
}

TEST(ProgramSource, FindsEachStatementByItsOwnTextWhereverEditsMoveIt)
{
    const auto built_in = layout::program_sources();
    ASSERT_EQ(built_in.size(), 2U);
    // Lines moved, and braces in comments, strings and characters inside the
    // functions, which would end them early if they were counted.
    std::string arrays(built_in[0].text);
    // Contains an escaped quote, a brace inside a string, one inside a comment and a real nested
    // block. A search that simply counted braces would end the function too soon and miss the
    // statements behind it.
    arrays = with_lines_before(arrays, "for (int k = 0;",
                               "        static_cast<void>(\"a \\\"} b\"); // }\n        {// a block\n        }\n");
    arrays = with_lines_before(arrays, "try {", "        // }\n");
    arrays = with_lines_before(arrays, "std::cout << \"Array1\"", "        static_cast<void>('}');\n");
    arrays = with_lines_before(arrays, "explicit Array1D(int n)", "    // Moved down by a line.\n");
    std::string main(built_in[1].text);
    main = with_lines_before(main, "Array2D a(", "        // Moved down by two lines.\n        //\n");
    main = with_lines_before(main, "std::printf(\"main", "                static_cast<void>(\"}\");\n");
    const std::vector<layout::SourceFile> moved{{built_in[0].path, arrays}, {built_in[1].path, main}};
    const layout::Program built_in_program;
    const layout::Program moved_program(moved);
    const auto text_of = [](std::span<const layout::SourceFile> files, std::string_view path) {
        return std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.path == path; })->text;
    };

    // The four runs between them reach the complete teardown, both kinds of refused index and the
    // failed allocation, so statements from each of these paths are looked up in both versions.
    for (const Lines& lines :
         {trace_lines(4, 2, base64), trace_lines(1, 2, base64), trace_lines(4, 1, base64), two_rows_then_failure()}) {
        const layout::Replay replay(layout::parse(joined(lines)));
        for (const layout::Step& step : replay.steps()) {
            const auto before = built_in_program.stack_at(replay, step);
            const auto after = moved_program.stack_at(replay, step);
            ASSERT_EQ(before.size(), after.size()) << step.text;
            for (std::size_t f = 0; f < before.size(); ++f) {
                EXPECT_EQ(after[f].function, before[f].function);
                // The text of the line is compared and not its number, since the added lines are
                // meant to change the number. For statements over several lines the extent is
                // compared next.
                EXPECT_EQ(line_of(text_of(moved, after[f].file), after[f].line),
                          line_of(text_of(built_in, before[f].file), before[f].line))
                    << step.text << ": " << before[f].function;
                EXPECT_EQ(after[f].last_line - after[f].line, before[f].last_line - before[f].line);
                EXPECT_EQ(running_text(moved, after[f]), running_text(built_in, before[f]))
                    << step.text << ": " << before[f].function;
            }
        }
    }

    // A statement over two lines is highlighted whole.
    const layout::Replay replay(layout::parse(joined(trace_lines(4, 2, base64))));
    std::string two_lines(built_in[0].text);
    const auto call = two_lines.find("\\n\", address_of(data + k));");
    ASSERT_NE(call, std::string::npos);
    // Replaces 27 characters, the exact length of the text searched for, by the same code with a
    // line break in it. The indentation added does not appear in the expected text, because
    // running_text skips it on continuation lines.
    two_lines.replace(call, 27, "\\n\",\n                        address_of(data + k));");
    const std::vector<layout::SourceFile> wrapped{{built_in[0].path, two_lines}, built_in[1]};
    const auto frames = layout::Program(wrapped).stack_at(replay, step_at(replay, "2"));
    EXPECT_EQ(frames[0].last_line, frames[0].line + 1);
    EXPECT_EQ(running_text(wrapped, frames[0]),
              "std::printf(\"[1]            %\" PRIxPTR \"\\n\",\naddress_of(data + k));");

    // A statement the trace comes from and the source no longer has is an error, not a wrong line.
    std::string without(built_in[0].text);
    // The replacement has the same length, so just this statement is gone and no other position in
    // the source moves.
    without.replace(without.find("\"Array2\""), 8, "\"Array_\"");
    const std::vector<layout::SourceFile> missing{{built_in[0].path, without}, built_in[1]};
    const layout::Program without_array2(missing);
    EXPECT_THROW(static_cast<void>(without_array2.stack_at(replay, step_at(replay, "23"))), std::runtime_error);
    EXPECT_NO_THROW(static_cast<void>(without_array2.stack_at(replay, step_at(replay, "22"))));
}

// --- The command line ---------------------------------------------------------

struct CommandLine {
    const char* name;
    std::vector<std::string_view> args;
    // Decides which outcome is expected: options present mean the arguments are taken, and problem
    // then stays empty.
    std::optional<layout::Options> options; // or nothing, and then:
    std::string problem;
};

void PrintTo(const CommandLine& c, std::ostream* os)
{
    print_case(c, os);
}

class Arguments : public testing::TestWithParam<CommandLine> {};

TEST_P(Arguments, AreTakenOrRefusedWithTheProblemNamed)
{
    const auto& want = GetParam();
    try {
        const layout::Options got = layout::parse_options(want.args);
        // Fatal, because the lines below read the expected options, which do not exist for a case
        // that should have been refused.
        ASSERT_TRUE(want.options) << "accepted";
        EXPECT_EQ(got.help, want.options->help);
        EXPECT_EQ(got.output, want.options->output);
        EXPECT_EQ(got.path, want.options->path);
    } catch (const layout::UsageError& error) {
        // Catches the opposite surprise, a refusal of arguments that should have been taken. The
        // message is then compared as a whole, not in part.
        EXPECT_FALSE(want.options) << error.what();
        EXPECT_EQ(std::string(error.what()), want.problem);
    }
}

using layout::Options;
using layout::Output;
// The arguments do not include the program's name, so an empty list means that none were given and
// yields the default options. The options may come before or after the file name. Asking for help
// drops an output chosen before it, which is why that case expects the default output. In
// two_outputs the message names --check first although it was given second.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arguments,
    testing::Values(
        CommandLine{"none", {}, Options{}, ""},
        CommandLine{"file", {"t.txt"}, Options{false, Output::dot, "t.txt"}, ""},
        CommandLine{"stdin", {"-"}, Options{false, Output::dot, "-"}, ""},
        CommandLine{"check", {"--check", "t.txt"}, Options{false, Output::check, "t.txt"}, ""},
        CommandLine{"html_after_file", {"t.txt", "--html"}, Options{false, Output::html, "t.txt"}, ""},
        CommandLine{"help", {"--html", "--help"}, Options{true, Output::dot, std::nullopt}, ""},
        CommandLine{"short_help", {"-h"}, Options{true, Output::dot, std::nullopt}, ""},
        CommandLine{"unknown_option", {"--svg"}, std::nullopt, "unknown option --svg"},
        CommandLine{"two_outputs", {"--html", "--check"}, std::nullopt, "--check and --html cannot be combined"},
        CommandLine{"same_output_twice", {"--check", "--check"}, std::nullopt, "--check is given twice"},
        CommandLine{"two_files", {"a.txt", "b.txt"}, std::nullopt, "more than one input file"},
        CommandLine{"empty_argument", {""}, std::nullopt, "an empty argument where a trace file's name belongs"},
        CommandLine{
            "empty_after_file", {"t.txt", ""}, std::nullopt, "an empty argument where a trace file's name belongs"}),
    case_name<CommandLine>);

} // namespace
