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

} // namespace
} // namespace layout_tests
