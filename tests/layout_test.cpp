#include "digest.hpp"
#include "options.hpp"
#include "page.hpp"
#include "picture.hpp"
#include "trace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string hex(std::uint64_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// A trace as the program prints it for an n x m array, with made-up addresses
// starting at `base`; arrays without an element [1][1] end in the index message.
Lines trace_lines(std::size_t n, std::size_t m, std::uint64_t base)
{
    auto row = [&](std::size_t r) { return base + 0x1000 + 0x40 * r; };
    auto element = [&](std::size_t r, std::size_t j) { return base + 0x8000 + 0x100 * r + 4 * j; };
    Lines lines{"[2]   " + hex(base)};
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
    if (n > 1 && m > 1) {
        lines.emplace_back("1");
        lines.emplace_back("Array2");
        lines.insert(lines.end(), n, "Array1");
    } else {
        lines.emplace_back("Out of index range");
    }
    return lines;
}

std::string joined(const Lines& lines, const std::string& end = "\n")
{
    std::string text;
    for (const auto& line : lines) {
        text += line + end;
    }
    return text;
}

std::string without_final_line_end(std::string text)
{
    text.pop_back();
    return text;
}

constexpr std::uint64_t base64 = 0x55d89392a000;
constexpr std::uint64_t base32 = 0x56e98000;

// --- Accepted traces --------------------------------------------------------

// Members read through GetParam(), which cppcheck does not follow.
struct Accepted {
    const char* name;
    std::string text;    // cppcheck-suppress unusedStructMember
    std::string summary; // cppcheck-suppress unusedStructMember
};

void PrintTo(const Accepted& a, std::ostream* os)
{
    *os << a.name;
}

class AcceptedTrace : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedTrace, IsSummedUp)
{
    EXPECT_EQ(layout::summary(layout::parse(GetParam().text)), GetParam().summary);
}

constexpr const char* four_by_two = "4 rows x 2 elements, 8 writes, every address matched, torn down";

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
                    Accepted{"no_rows", joined(trace_lines(0, 3, base64)),
                             "0 rows x 0 elements, 0 writes, every address matched, stopped by \"Out of index range\""},
                    Accepted{"widest_address", joined(trace_lines(2, 2, 0xfffffffffff00000)),
                             "2 rows x 2 elements, 4 writes, every address matched, torn down"},
                    // A row that failed to build: the rows before it are destroyed.
                    Accepted{"table_only", "[2]   1000\n",
                             "0 rows x 0 elements, 0 writes, every address matched, stopped by a failed allocation"},
                    Accepted{"two_rows_then_failure",
                             joined({"[2]   1000", "[1]            3000", "[2]   2000", "[1]            3100",
                                     "[2]   2040", "Array1", "Array1"}),
                             "2 rows x 1 element, 0 writes, every address matched, stopped by a failed allocation"}),
    [](const testing::TestParamInfo<Accepted>& c) { return std::string(c.param.name); });

TEST(Picture, LinksEverySlotToItsRowAndBlockAndMarksWritesAndTheRead)
{
    const std::string dot = layout::to_dot(layout::parse(joined(trace_lines(4, 2, base64))));
    EXPECT_EQ(dot.rfind("digraph layout {", 0), 0U);
    for (int r = 0; r < 4; ++r) {
        const std::string row = std::to_string(r);
        EXPECT_NE(dot.find("table:s" + row + ":e -> row" + row + ";"), std::string::npos) << row;
        EXPECT_NE(dot.find("row" + row + " -> block" + row + ";"), std::string::npos) << row;
    }
    EXPECT_NE(dot.find(hex(base64 + 0x8000 + 0x100 + 4)), std::string::npos) << "address of [1][1]";
    std::size_t writes = 0;
    for (auto at = dot.find("written 1"); at != std::string::npos; at = dot.find("written 1", at + 1)) {
        ++writes;
    }
    EXPECT_EQ(writes, 8U);
    EXPECT_NE(dot.find("[1][1]<br/>" + hex(base64 + 0x8000 + 0x100 + 4) + "<br/>written 1<br/><b>read</b>"),
              std::string::npos);
    EXPECT_NE(dot.find("torn down"), std::string::npos);
}

TEST(Picture, ShowsARunStoppedByABadIndexWithNothingRead)
{
    const std::string dot = layout::to_dot(layout::parse(joined(trace_lines(1, 2, base64))));
    EXPECT_EQ(dot.find("read"), std::string::npos);
    EXPECT_NE(dot.find("stopped by &quot;Out of index range&quot;"), std::string::npos);
}

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST(Picture, MarksTheOneCellReadAndNoCellOfARunWithoutWrites)
{
    const std::string torn_down = layout::to_dot(layout::parse(joined(trace_lines(4, 2, base64))));
    EXPECT_EQ(occurrences(torn_down, "<b>read</b>"), 1U);
    EXPECT_EQ(occurrences(torn_down, R"(border="3")"), 1U);

    // Two rows built, then an allocation failed: four cells, none written.
    const std::string failed = layout::to_dot(
        layout::parse(joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                              "[1]            3100", "[1]            3104", "[2]   2040", "Array1", "Array1"})));
    EXPECT_EQ(occurrences(failed, "<br/>3"), 4U) << "the four cells with their addresses";
    EXPECT_EQ(occurrences(failed, "written"), 0U);
    EXPECT_EQ(occurrences(failed, "lightblue"), 0U);
    EXPECT_EQ(occurrences(failed, "read"), 0U);
    EXPECT_NE(failed.find("stopped by a failed allocation<br/>0 writes"), std::string::npos);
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
    *os << r.name;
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
        FAIL() << "accepted";
    } catch (const layout::TraceError& error) {
        EXPECT_EQ(error.line(), r.line) << error.what();
        EXPECT_NE(std::string(error.what()).find(r.expected), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(r.line) + ": expected ", 0), 0U)
            << error.what();
    }
}

constexpr std::uint64_t e00 = base64 + 0x8000;
constexpr std::uint64_t row0 = base64 + 0x1000;

INSTANTIATE_TEST_SUITE_P(
    Traces, RefusedTrace,
    testing::Values(
        Refused{"empty", "", 1, "row table line"}, Refused{"only_a_line_end", "\n", 1, "row table line"},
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
    [](const testing::TestParamInfo<Refused>& c) { return std::string(c.param.name); });

// --- The picture, line by line ----------------------------------------------

namespace mark = layout::mark;

// What the picture must show after each line, worked out from the lines alone.
std::vector<std::vector<unsigned>> marks_by_line(const Lines& lines, const layout::Replay& replay)
{
    const std::size_t rows = replay.trace().rows.size();
    const std::size_t columns = replay.trace().columns;
    std::vector<unsigned> marks(replay.piece_count(), 0);
    std::vector<std::vector<unsigned>> after{marks};
    std::size_t row = 0;
    std::size_t column = 0;
    std::size_t writes = 0;
    std::size_t released = 0;
    auto release_table = [&] {
        marks[layout::Replay::table_piece] |= mark::released;
        marks[layout::Replay::ending_piece] |= mark::shown;
    };
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (k == 0) {
            marks[layout::Replay::table_piece] |= mark::shown;
            if (lines.size() == 1) {
                release_table(); // building row 0 failed
            }
        } else if (line.rfind("[1] ", 0) == 0) {
            marks[replay.cell_piece(row, column++)] |= mark::shown;
        } else if (line.rfind("[2] ", 0) == 0) {
            marks[replay.row_piece(row++)] |= mark::shown;
            column = 0;
        } else if (line.rfind("main ", 0) == 0) {
            marks[replay.cell_piece(writes / columns, writes % columns)] |= mark::written;
            ++writes;
        } else if (line == "1") {
            marks[replay.cell_piece(1, 1)] |= mark::read;
        } else if (line == "Array2") {
            marks[layout::Replay::table_piece] |= mark::destroying;
        } else if (line == "Array1") {
            marks[replay.row_piece(released)] |= mark::released;
            for (std::size_t j = 0; j < columns; ++j) {
                marks[replay.cell_piece(released, j)] |= mark::released;
            }
            if (++released == rows) {
                release_table();
            }
        } else if (line == "Out of index range") {
            marks[layout::Replay::ending_piece] |= mark::shown;
        } else {
            ADD_FAILURE() << "line " << k + 1 << " is no trace line: " << line;
        }
        after.push_back(marks);
    }
    return after;
}

// Members read through GetParam(), which cppcheck does not follow.
struct Run {
    const char* name;
    Lines lines; // cppcheck-suppress unusedStructMember
};

void PrintTo(const Run& r, std::ostream* os)
{
    *os << r.name;
}

class ReplayedRun : public testing::TestWithParam<Run> {};

TEST_P(ReplayedRun, ShowsAfterEachLineExactlyWhatTheLinesSoFarHaveShown)
{
    const Lines& lines = GetParam().lines;
    const layout::Replay replay(layout::parse(joined(lines)));
    ASSERT_EQ(replay.steps().size(), lines.size());
    const auto expected = marks_by_line(lines, replay);
    for (std::size_t k = 0; k <= lines.size(); ++k) {
        EXPECT_EQ(replay.marks_after(k), expected[k]) << "after line " << k;
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(replay.steps()[k].text, lines[k]) << "line " << k + 1;
        EXPECT_FALSE(replay.steps()[k].caption.empty()) << "line " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Traces, ReplayedRun,
    testing::Values(Run{"four_by_two", trace_lines(4, 2, base64)}, Run{"one_by_two", trace_lines(1, 2, base32)},
                    Run{"four_by_zero", trace_lines(4, 0, base64)},
                    Run{"two_rows_then_failure",
                        {"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                         "[1]            3100", "[1]            3104", "[2]   2040", "Array1", "Array1"}},
                    Run{"table_then_failure", {"[2]   1000"}}),
    [](const testing::TestParamInfo<Run>& c) { return std::string(c.param.name); });

TEST(Replay, CaptionsSayWhyEachLineComesWhereItDoes)
{
    const layout::Replay replay(layout::parse(joined(trace_lines(4, 2, base64))));
    const auto& steps = replay.steps();
    EXPECT_NE(steps[1].caption.find("row object's own line follows once that constructor returns"), std::string::npos);
    EXPECT_NE(steps[3].caption.find("slot 0"), std::string::npos);
    EXPECT_NE(steps[3].caption.find("Then row 1 is built."), std::string::npos);
    EXPECT_NE(steps[12].caption.find("That was the last row"), std::string::npos);
    EXPECT_NE(steps[13].caption.find("[0][0]"), std::string::npos);
    EXPECT_NE(steps[21].caption.find("[1][1]"), std::string::npos);
    EXPECT_NE(steps[22].caption.find("destructor prints first, then destroys its rows"), std::string::npos);
    EXPECT_NE(steps[26].caption.find("row table is given back"), std::string::npos);

    const layout::Replay stopped(layout::parse(joined(trace_lines(4, 1, base64))));
    EXPECT_NE(stopped.steps().back().caption.find("row 1 has no element 1"), std::string::npos);
    EXPECT_NE(stopped.steps().back().caption.find("nothing is released"), std::string::npos);
}

// --- The page ---------------------------------------------------------------

TEST(Digest, IsSha256InBase64)
{
    EXPECT_EQ(layout::sha256_base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
    EXPECT_EQ(layout::sha256_base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    // Two blocks: the padding does not fit in the first.
    EXPECT_EQ(layout::sha256_base64("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE=");
}

// Every text that stands between `open` and the next `close`.
std::vector<std::string> between(const std::string& text, const std::string& open, const std::string& close)
{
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

TEST(Page, HoldsTheTraceThePictureAndEachLinesChangesAndFetchesNothing)
{
    const Lines lines = trace_lines(1, 2, base64);
    const std::string page = layout::to_html(layout::parse(joined(lines)));
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0U);
    EXPECT_NE(
        page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'sha256-" +
                  layout::sha256_base64(layout::assets::script) + "'; style-src 'sha256-" +
                  layout::sha256_base64(layout::assets::style) + "'\">"),
        std::string::npos);
    EXPECT_EQ(occurrences(page, "<script>" + std::string(layout::assets::script) + "</script>"), 1U);
    EXPECT_EQ(occurrences(page, "<style>" + std::string(layout::assets::style) + "</style>"), 1U);

    EXPECT_EQ(between(page, "<li>", "</li>"), lines);
    // The table, the ending, row 0, then its cells [0][0] and [0][1].
    EXPECT_EQ(between(page, "<g id=\"", "\""), (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4"}));
    EXPECT_NE(page.find("<text x=\"546\" y=\"102\">" + hex(e00) + "</text>"), std::string::npos);
    EXPECT_NE(
        page.find(
            R"({"pieces":5,"changes":[[0,1],[3,1],[4,1],[2,1],[3,3],[4,3],[1,1]],"focus":[0,3,4,2,3,4,1],"captions":[)"),
        std::string::npos);

    // No attribute loads anything, and the arrows' marker is the only url().
    for (const char* attribute : {" src=", " href=", ":href=", " action=", " srcset="}) {
        EXPECT_EQ(occurrences(page, attribute), 0U) << attribute;
    }
    EXPECT_EQ(between(page, "url(", ")"), (std::vector<std::string>{"#arrow", "#arrow"}));
    EXPECT_EQ(between(page, "http:", "\""), std::vector<std::string>{"//www.w3.org/2000/svg"});
    EXPECT_EQ(occurrences(page, "https:"), 0U);
    EXPECT_EQ(page.find("<script src"), std::string::npos);
}

TEST(Page, IsRebuiltFromTheParsedTraceSoLineEndsDoNotReachIt)
{
    const Lines lines = trace_lines(4, 2, base32);
    EXPECT_EQ(layout::to_html(layout::parse(joined(lines, "\r\n"))), layout::to_html(layout::parse(joined(lines))));
}

TEST(Page, DrawsUpTo64By64InUnder3MBAndRefusesMore)
{
    const std::string largest = layout::to_html(layout::parse(joined(trace_lines(64, 64, 0xfffffffffff00000))));
    EXPECT_LT(largest.size(), 3U << 20U);
    for (const auto& [rows, columns, size] : {std::tuple{std::size_t{65}, std::size_t{1}, "65 rows x 1 element"},
                                              std::tuple{std::size_t{1}, std::size_t{65}, "1 row x 65 elements"}}) {
        try {
            layout::to_html(layout::parse(joined(trace_lines(rows, columns, base64))));
            ADD_FAILURE() << size << " accepted";
        } catch (const layout::PageTooLarge& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("--html draws arrays of at most 64 x 64 elements; this trace has ") + size);
        }
    }
}

// --- The command line ---------------------------------------------------------

struct CommandLine {
    const char* name;
    std::vector<std::string_view> args;     // cppcheck-suppress unusedStructMember
    std::optional<layout::Options> options; // cppcheck-suppress unusedStructMember
};

void PrintTo(const CommandLine& c, std::ostream* os)
{
    *os << c.name;
}

class Arguments : public testing::TestWithParam<CommandLine> {};

TEST_P(Arguments, AreTakenOrRefusedWhole)
{
    const auto got = layout::parse_options(GetParam().args);
    const auto& want = GetParam().options;
    ASSERT_EQ(got.has_value(), want.has_value());
    if (want) {
        EXPECT_EQ(got->help, want->help);
        EXPECT_EQ(got->output, want->output);
        EXPECT_EQ(got->path, want->path);
    }
}

using layout::Options;
using layout::Output;
INSTANTIATE_TEST_SUITE_P(
    Cases, Arguments,
    testing::Values(CommandLine{"none", {}, Options{}},
                    CommandLine{"file", {"t.txt"}, Options{false, Output::dot, "t.txt"}},
                    CommandLine{"stdin", {"-"}, Options{false, Output::dot, "-"}},
                    CommandLine{"check", {"--check", "t.txt"}, Options{false, Output::check, "t.txt"}},
                    CommandLine{"html_after_file", {"t.txt", "--html"}, Options{false, Output::html, "t.txt"}},
                    CommandLine{"help", {"--html", "--help"}, Options{true, Output::dot, std::nullopt}},
                    CommandLine{"unknown_option", {"--svg"}, std::nullopt},
                    CommandLine{"two_outputs", {"--check", "--html"}, std::nullopt},
                    CommandLine{"same_output_twice", {"--html", "--html"}, std::nullopt},
                    CommandLine{"two_files", {"a.txt", "b.txt"}, std::nullopt},
                    CommandLine{"empty_argument", {""}, std::nullopt},
                    CommandLine{"empty_after_file", {"t.txt", ""}, std::nullopt}),
    [](const testing::TestParamInfo<CommandLine>& c) { return std::string(c.param.name); });

} // namespace
