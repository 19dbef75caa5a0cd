// The words of the runs at the edges: no row, no element, one row, one
// element, a failed allocation, an index out of range.

#include "case_name.hpp"
#include "practice.hpp"
#include "traces.hpp"
#include "wording.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

#include <string>
#include <vector>

namespace layout_tests {
namespace {

// Runs that failed, as the program prints them: no row built; one row of 2
// elements, of none; two rows of one element.
Lines row_0_fails()
{
    return {"[2]   1000"};
}
Lines row_1_fails()
{
    return {"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000", "Array1"};
}
Lines empty_row_1_fails()
{
    return {"[2]   1000", "[2]   2000", "Array1"};
}
Lines narrow_row_2_fails()
{
    return {"[2]   1000", "[1]            3000", "[2]   2000", "[1]            3100", "[2]   2040", "Array1", "Array1"};
}

// Every sentence a run's page says in words: its captions, its questions
// with their choices and verdicts, the notes of the map and the one block,
// and its summary.
std::vector<std::string> sentences(const Lines& lines)
{
    const layout::Trace trace = layout::parse(joined(lines));
    const Replay replay(trace);
    std::vector<std::string> out{layout::summary(trace)};
    std::transform(replay.steps().begin(), replay.steps().end(), std::back_inserter(out),
                   [](const layout::Step& step) { return step.caption; });
    for (const layout::Question& question : layout::questions(replay)) {
        out.insert(out.end(), {question.ask, question.why, question.other});
        for (const layout::Question::Choice& choice : question.choices) {
            out.insert(out.end(), {choice.label, choice.because});
        }
    }
    const std::vector<std::string> notes = between(page_of(trace), "<p class=\"note\">", "</p>");
    out.insert(out.end(), notes.begin(), notes.end());
    return out;
}

// A step's caption by its place, or a question's words, all of them, by its kind.
std::string words_at(const Lines& lines, const std::string& where)
{
    const Replay replay(layout::parse(joined(lines)));
    const std::string kind = where.starts_with("question ") ? where.substr(9) : "";
    if (kind.empty()) {
        return step_at(replay, where).caption;
    }
    std::string out;
    for (const layout::Question& question : layout::questions(replay)) {
        if (layout::kind_name(question.kind) == kind) {
            out += question.ask + " | " + question.why + " | " + question.other;
            for (const layout::Question::Choice& choice : question.choices) {
                out += " | " + choice.label + " | " + choice.because;
            }
        }
    }
    EXPECT_FALSE(out.empty()) << "no question " << kind;
    return out;
}

struct Wording {
    const char* name;
    Lines lines;
    std::string where; // a step's place, or "question " and a kind
    const char* says;
    const char* never; // the form it had, wrong for this run
};

void PrintTo(const Wording& c, std::ostream* os)
{
    print_case(c, os);
}

class EdgeWords : public testing::TestWithParam<Wording> {};

TEST_P(EdgeWords, ReadTrueForTheirRun)
{
    const Wording& c = GetParam();
    const std::string words = words_at(c.lines, c.where);
    EXPECT_NE(words.find(c.says), std::string::npos) << c.where << ": " << words;
    EXPECT_EQ(words.find(c.never), std::string::npos) << c.where << ": " << words;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EdgeWords,
    testing::Values(
        // The process's end, with the table the only piece, and with one row.
        Wording{"no_rows_ended", trace_lines(0, 2, base64), "2.2",
                "takes back all of its memory at once, and that memory holds the row table, the one piece main's array "
                "allocated:",
                "allocated among it"},
        Wording{"one_row_ended", trace_lines(1, 3, base64), "9.2",
                "and that memory holds the row table, row object 0 and its block:", "the row objects"},
        Wording{"fill_names_the_row_object", trace_lines(1, 3, base64), "7",
                "main prints [0][1]'s address beside row object 0's.", "row 0's object's"},
        Wording{"one_element_printed", trace_lines(5, 1, base64), "2",
                "now prints the address of its block's one element: [0][0] is the block's start.", "each element"},
        // A run with no element wrote no 1; one with no row made no block.
        Wording{"no_rows_read", trace_lines(0, 2, base64), "question value",
                "with no row, new int[m]() never ran; and nothing is read", "new int[0]"},
        Wording{"no_rows_wrote_nothing", trace_lines(0, 2, base64), "question value",
                "this array has no element, so main wrote no 1", "It prints 1, the value main wrote\u201d: the read"},
        Wording{"empty_rows_read", trace_lines(4, 0, base64), "question value",
                "new int[0]() made no int to hold a 0; and nothing is read", "so no 0 either"},
        Wording{"one_row_table", trace_lines(1, 1, base64), "question row-object",
                "the table holds not the object but its address, in slot 0.", "the row objects' addresses"},
        Wording{"one_element_origin", trace_lines(2, 1, base64), "question origin-line",
                "where Array1D's constructor printed the one element of row 1's block.", "the elements"},
        Wording{"one_element_order", trace_lines(5, 1, base64), "question order", "prints its element (line 2)",
                "its elements"},
        Wording{"one_element_printed_before", trace_lines(5, 1, base64), "question order",
                "after the element was printed.", "the elements were"},
        Wording{"one_int_each_time", trace_lines(5, 1, base64), "question gap", "the program asks for 1 int each time",
                "the same 1 int"},
        // Failed runs: the loop's first row, the slots drawn, and what
        // release() gives back with no row or with rows of one element or none.
        Wording{"row_0_fails_first", row_0_fails(), "1.1", "The loop starts at row 0,", "goes on to row 0"},
        Wording{"row_0_fails_release", row_0_fails(), "1.4",
                "catch (...) in Array2D's constructor calls release(): no destructor will run for a", "Last,"},
        Wording{"row_0_fails_no_row_deleted", row_0_fails(), "1.4",
                "Every slot still holds nullptr, so release() deletes no row and gives the row table back", "Last,"},
        Wording{"two_slots_drawn", row_1_fails(), "0.1", "only slots 0 and 1 are drawn.", "slots 0 to 1"},
        Wording{"empty_block_given_back", empty_row_1_fails(), "3.1",
                "gives row 0's block back to the allocator. It held no ints, but it was an allocation all the same.",
                "the cells"},
        Wording{"one_int_given_back", narrow_row_2_fails(), "6.1",
                "Its int is gone with it: the cell shows no value now.", "Its ints"}),
    case_name<Wording>);

class EdgeRun : public testing::TestWithParam<Run> {};

// No caption, question, choice, verdict or note takes a form that is wrong
// in any run.
TEST_P(EdgeRun, SaysNothingInAFormAlwaysWrong)
{
    for (const std::string& sentence : sentences(GetParam().lines)) {
        EXPECT_EQ(wrong_form(sentence), "") << sentence;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EdgeRun,
    testing::Values(Run{"no_rows", trace_lines(0, 2, base64)}, Run{"no_elements", trace_lines(4, 0, base64)},
                    Run{"one_row", trace_lines(1, 3, base64)}, Run{"one_element", trace_lines(5, 1, base64)},
                    Run{"one_by_one", trace_lines(1, 1, base64)}, Run{"no_element_1", trace_lines(2, 1, base64)},
                    Run{"two_by_two", trace_lines(2, 2, base64)}, Run{"row_0_fails", row_0_fails()},
                    Run{"row_1_fails", row_1_fails()}, Run{"empty_row_1_fails", empty_row_1_fails()},
                    Run{"narrow_row_2_fails", narrow_row_2_fails()}, Run{"row_2_fails", two_rows_then_failure()}),
    case_name<Run>);

// The forms the check above finds, and forms it must let pass.
TEST(WrongForm, FindsWhatNoRunMaySay)
{
    for (const char* wrong : {"1 rows", "the 1 elements", "a 1 x 3 array", "row 0's object's", "the table among it",
                              "the the row", "slots 0 to 1", "rows 2 to 2"}) {
        EXPECT_NE(wrong_form(wrong), "") << wrong;
    }
    for (const char* right : {"1 row", "11 rows", "a 1x3", "row object 0's", "among them", "slots 0 to 2",
                              "slots 0 and 1", "[1][1]", "(1 × 1 + 0) × 4", "rows 0 to 10"}) {
        EXPECT_EQ(wrong_form(right), "") << right;
    }
}

} // namespace
} // namespace layout_tests
