// Practice mode's questions.

#include "case_name.hpp"
#include "practice.hpp"
#include "traces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace layout_tests {
namespace {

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
    std::map<std::string, const layout::Question*> first;
    for (std::size_t k = 0; k < asked.size(); ++k) {
        if (k > 0) {
            ASSERT_GT(asked[k].step, asked[k - 1].step);
        }
        if (!first.emplace(layout::kind_name(asked[k].kind), &asked[k]).second) {
            EXPECT_GE(asked[k].step, asked[k - 1].step + 5)
                << layout::kind_name(asked[k].kind) << " at step " << asked[k].step;
        }
        EXPECT_FALSE(asked[k].right.empty());
        // Among the choices, the printed line before this one, not the
        // write step between; three at least.
        if (asked[k].kind == layout::Question::Kind::origin_line) {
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
    // No answer found by its place or by the question's words: three choices
    // at least, the right one's place not the same in every question, and
    // the question not saying it (a row-object question names no element,
    // whose row would be the answer).
    std::map<layout::Question::Kind, std::vector<std::size_t>> places; // of the right answer, by kind
    for (const layout::Question& question : asked) {
        EXPECT_GE(question.choices.size(), 3U) << question.ask;
        for (std::size_t c = 0; c < question.choices.size(); ++c) {
            const layout::Question::Choice& choice = question.choices[c];
            if (std::find(question.right.begin(), question.right.end(), choice.value) != question.right.end()) {
                places[question.kind].push_back(c);
                // An answer of a character or two, such as 1, may stand in an index the question names.
                if (choice.label.size() > 2) {
                    EXPECT_EQ(question.ask.find(choice.label), std::string::npos) << question.ask;
                }
            }
        }
    }
    // Every wrong choice carries the words on it, naming it; arithmetic is at
    // most one question in four.
    std::size_t arithmetic = 0;
    for (const layout::Question& question : asked) {
        arithmetic += question.kind == layout::Question::Kind::next_element ? 1 : 0;
        for (const layout::Question::Choice& choice : question.choices) {
            const bool right =
                std::find(question.right.begin(), question.right.end(), choice.value) != question.right.end();
            EXPECT_EQ(choice.because.empty(), right) << question.ask << " / " << choice.label;
            if (!right) {
                EXPECT_EQ(choice.because.rfind("You chose \u201c" + choice.label + "\u201d: ", 0), 0U)
                    << choice.because;
            }
        }
    }
    EXPECT_LE(arithmetic * 4, asked.size());
    std::map<layout::Question::Kind, std::size_t> times;
    for (const layout::Question& question : asked) {
        EXPECT_LE(++times[question.kind], 3U) << layout::kind_name(question.kind) << " at step " << question.step;
    }
    for (const layout::Question& question : asked) {
        if (question.kind == layout::Question::Kind::row_object) {
            EXPECT_EQ(question.ask.find('['), std::string::npos) << question.ask;
        }
    }
    for (const auto& [kind, at] : places) {
        if (at.size() >= 3) {
            EXPECT_GE(std::set<std::size_t>(at.begin(), at.end()).size(), 2U)
                << layout::kind_name(kind) << ": the right answer always in one place";
        }
    }
    ASSERT_EQ(first.size(), GetParam().firsts.size());
    for (const auto& [kind, statement, row, column] : GetParam().firsts) {
        ASSERT_TRUE(first.count(kind)) << kind;
        const layout::Step& step = replay.steps()[first[kind]->step];
        EXPECT_EQ(step.statement, statement) << kind;
        EXPECT_EQ(std::pair(step.row, step.column), std::pair(row, column)) << kind;
    }
    const std::vector<layout::Question> again = layout::questions(Replay(layout::parse(joined(GetParam().lines))));
    ASSERT_EQ(again.size(), asked.size());
    for (std::size_t k = 0; k < asked.size(); ++k) {
        EXPECT_EQ(std::tie(again[k].step, again[k].kind, again[k].right),
                  std::tie(asked[k].step, asked[k].kind, asked[k].right));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Practice,
                         testing::Values(PracticeCase{"four_by_two",
                                                      trace_lines(4, 2, base64),
                                                      {{"slot", Statement::new_row, 0, 0},
                                                       {"next-element", Statement::element, 0, 1},
                                                       {"order", Statement::row_object, 0, 0},
                                                       {"gap", Statement::element, 1, 0},
                                                       {"row-object", Statement::fill, 0, 0},
                                                       {"origin-line", Statement::fill, 0, 1},
                                                       {"one-piece", Statement::fill, 1, 0},
                                                       {"value", Statement::value, 1, 1},
                                                       {"first-release", Statement::delete_block, 0, 0},
                                                       {"dangling", Statement::delete_row, 0, 0}}},
                                         // No [1][1], so no read and no teardown; no second element either, and
                                         // the one-piece question takes the one fill where origin-line could come.
                                         PracticeCase{"two_by_one",
                                                      trace_lines(2, 1, base64),
                                                      {{"slot", Statement::new_row, 0, 0},
                                                       {"order", Statement::row_object, 0, 0},
                                                       {"gap", Statement::element, 1, 0},
                                                       {"row-object", Statement::fill, 0, 0},
                                                       {"one-piece", Statement::fill, 1, 0},
                                                       {"value", Statement::element_out_of_range, 1, 1}}},
                                         // The row that failed is never built: no slot question for it.
                                         PracticeCase{"failed",
                                                      two_rows_then_failure(),
                                                      {{"slot", Statement::new_row, 0, 0},
                                                       {"next-element", Statement::element, 0, 1},
                                                       {"order", Statement::row_object, 0, 0},
                                                       {"gap", Statement::element, 1, 0},
                                                       {"still-given-back", Statement::row_unwound, 2, 0},
                                                       {"dangling", Statement::delete_block, 0, 0}}},
                                         PracticeCase{"sixty_four",
                                                      trace_lines(64, 64, base64),
                                                      {{"slot", Statement::new_row, 0, 0},
                                                       {"next-element", Statement::element, 0, 1},
                                                       {"order", Statement::row_object, 0, 0},
                                                       {"gap", Statement::element, 1, 0},
                                                       {"row-object", Statement::fill, 0, 0},
                                                       {"origin-line", Statement::fill, 0, 1},
                                                       {"one-piece", Statement::fill, 1, 0},
                                                       {"value", Statement::value, 1, 1},
                                                       {"first-release", Statement::delete_block, 0, 0},
                                                       {"dangling", Statement::delete_row, 0, 0}}}),
                         case_name<PracticeCase>);

// What the page says of a shape that a built-in array cannot have, or that
// the trace cannot tell: only what is true of this run.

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

// The gap and the one-piece questions give the real gap once the step is
// shown: read here from the trace's own lines, for blocks that rise and
// blocks that fall.
TEST(Practice, GivesTheRealGapBetweenRowsInThisRunsNumbers)
{
    const auto address = [](const std::string& line) {
        return std::stoull(line.substr(line.rfind(' ') + 1), nullptr, 16);
    };
    for (const bool descend : {false, true}) {
        const Lines lines = trace_lines(3, 2, base64, descend);
        // Lines 1 and 2 print row 0's elements, line 3 its row object, line 4 row 1's first element.
        const std::uint64_t start = address(lines[1]);
        const std::uint64_t end = address(lines[2]) + 4;
        const std::uint64_t next = address(lines[4]);
        const std::string expected =
            "row 1's block starts at " + hex(next) + ", " +
            (next >= end ? std::to_string(next - end) + " bytes after row 0's block ends"
                         : std::to_string(start - next) + " bytes before row 0's block starts");
        const auto asked = layout::questions(Replay(layout::parse(joined(lines))));
        for (const auto kind : {layout::Question::Kind::gap, layout::Question::Kind::one_piece}) {
            const auto found =
                std::find_if(asked.begin(), asked.end(), [&](const layout::Question& q) { return q.kind == kind; });
            ASSERT_NE(found, asked.end());
            const std::string said = kind == layout::Question::Kind::gap
                                         ? expected
                                         : "[1][0] is at " + expected.substr(expected.find(hex(next)));
            EXPECT_NE(found->why.find(said), std::string::npos) << found->why << "\nexpected: " << said;
        }
    }
}

} // namespace
} // namespace layout_tests
