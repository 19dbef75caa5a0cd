// The trace's parser: the traces it accepts, summed up, and those it refuses, with the line and what was expected.

#include "case_name.hpp"
#include "traces.hpp"
#include "wording.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace layout_tests {
namespace {

// One trace the parser must take: the raw text, line ends included, and the exact summary expected
// of it.
struct Accepted {
    const char* name;
    std::string text;
    std::string summary;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Accepted. Without it, a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Accepted& a, std::ostream* os)
{
    print_case(a, os);
}

class AcceptedTrace : public testing::TestWithParam<Accepted> {};

// A trace that is wrongly refused fails here too, since the exception from parse leaves the test
// body uncaught.
TEST_P(AcceptedTrace, IsSummedUp)
{
    EXPECT_EQ(layout::summary(layout::parse(GetParam().text)), GetParam().summary);
}

// The first four cases differ in address width or line ends but share one summary, so neither may
// influence it. The widest address case starts at 0xfffffffffff00000, and its highest address,
// element [1][1], is 0xfffffffffff08104, so nothing wraps past 64 bits.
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

// One trace the parser must refuse, with the 1-based number of the line it must blame. That number
// can be one past the last line when the trace stops too early.
struct Refused {
    const char* name;
    std::string text;
    std::size_t line;
    std::string expected; // part of the message
};

// Kept beside Refused for the same lookup as the overload for Accepted.
void PrintTo(const Refused& r, std::ostream* os)
{
    print_case(r, os);
}

// The 4 x 2 trace with line `number` (1-based) replaced, or removed when `with` is empty.
std::string edited(std::size_t number, const std::string& with)
{
    // The 4 x 2 trace has 27 lines: the table on 1, three lines for each row on 2 to 13, the fill
    // on 14 to 21, the value on 22, Array2 on 23 and four Array1 on 24 to 27. The numbers in the
    // cases below count on this layout.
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
        // Reached when parse returns normally. FAIL records the failure and returns from the test
        // without throwing, so the handler below cannot swallow it.
        FAIL() << "accepted";
    } catch (const layout::TraceError& error) {
        EXPECT_EQ(error.line(), r.line) << error.what();
        EXPECT_NE(std::string(error.what()).find(r.expected), std::string::npos) << error.what();
        // A result of 0 from rfind with position 0 means that the message starts with this prefix,
        // so the line number in the text must agree with error.line().
        EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(r.line) + ": expected ", 0), 0U)
            << error.what();
        // Refusals are held to the same wording rules as the page's sentences, for instance "1
        // element" and not "1 elements".
        EXPECT_EQ(wrong_form(error.what()), "") << error.what();
    }
}

// The address of element [0][0] as trace_lines computes it for base64. If the offsets there
// change, this constant and the next must follow, or the fill cases would fail on a different
// mistake.
constexpr std::uint64_t e00 = base64 + 0x8000;
// The address of row object 0, by the same rule.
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
        // Rows of one element, said as one.
        Refused{"short_row_of_one",
                joined({"[2]   1000", "[1]            3000", "[2]   2000", "[2]   2040", "Out of index range"}), 4,
                "an element line: every row has 1 element"},
        Refused{"long_row_of_one",
                joined({"[2]   1000", "[1]            3000", "[2]   2000", "[1]            3100", "[1]            3104",
                        "[2]   2040"}),
                5, "the row object line of row 1 after its 1 element"},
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

// An empty text has no line to blame, so it is reported through a type of its own, and the whole
// message is compared instead of a line number and a fragment.
TEST(RefusedTrace, AnEmptyOneSaysWhatPrintsNothing)
{
    try {
        layout::parse("");
        FAIL() << "accepted";
    } catch (const layout::EmptyTrace& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the trace is empty: array_demo prints nothing when its first allocation, the row table's, fails");
    }
}

// A trace proves a 64-bit build only by an address above 32 bits, wherever
// it is: the table's, a row object's or an element's.
TEST(Trace, ProvesEightBytePointersOnlyByAnAddressAbove32Bits)
{
    // ffffffff is the largest 32-bit address and 100000000 the first one above it. Each of the
    // last three cases raises one of the three addresses past that limit. With none above it, the
    // answer is empty and not 4, because a 64-bit build can also use low addresses.
    for (const auto& [table, object, element, pointer] :
         {std::tuple{"ffffffff", "2000", "3000", std::optional<std::uint64_t>{}},
          std::tuple{"100000000", "2000", "3000", std::optional<std::uint64_t>{8}},
          std::tuple{"1000", "100000000", "3000", std::optional<std::uint64_t>{8}},
          std::tuple{"1000", "2000", "100000000", std::optional<std::uint64_t>{8}}}) {
        // Made into strings because the literals below could not be joined to a plain const char*
        // with +.
        const std::string e = element;
        const std::string o = object;
        // A complete 1 x 1 trace: table, element, row object, one fill line, and the index
        // message, since there is no element [1][1].
        const layout::Trace trace =
            layout::parse(joined({std::string("[2]   ") + table, "[1]            " + e, "[2]   " + o,
                                  "main   " + e + " " + o, "Out of index range"}));
        EXPECT_EQ(layout::pointer_bytes(trace), pointer) << table << " " << object << " " << element;
    }
}

} // namespace
} // namespace layout_tests
