// Practice mode's questions.

#include "case_name.hpp"
#include "practice.hpp"
#include "traces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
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

// The words a question asks, with each word that holds a digit (an index,
// a count, an address) taken for one number.
std::string numbers_aside(const std::string& text)
{
    static const std::regex number("[0-9A-Za-z]*[0-9][0-9A-Za-z]*");
    return std::regex_replace(text, number, "#");
}

// The first run of `n` words that a text says twice, or "" if none: a
// verdict that says a thing twice over.
std::string repeated_words(const std::string& text, std::size_t n)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        std::string bare;
        for (const char c : word) {
            if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                bare += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        if (!bare.empty()) {
            words.push_back(bare);
        }
    }
    std::set<std::string> seen;
    for (std::size_t k = 0; k + n <= words.size(); ++k) {
        std::string run;
        for (std::size_t j = k; j < k + n; ++j) {
            run += words[j] + " ";
        }
        if (!seen.insert(run).second) {
            return run;
        }
    }
    return "";
}

// Whether a choice is one the question accepts.
bool is_right(const layout::Question& question, const layout::Question::Choice& choice)
{
    return std::find(question.right.begin(), question.right.end(), choice.value) != question.right.end();
}

// Each kind is asked where it first can be, one question a step, and no
// question twice: a kind asked again asks something new. The same trace
// asks the same questions, in a long run too.
TEST_P(Practice, AsksEachKindFirstWhereItCanAndNoQuestionTwice)
{
    const Replay replay(layout::parse(joined(GetParam().lines)));
    const std::vector<layout::Question> asked = layout::questions(replay);
    std::map<std::string, const layout::Question*> first;
    std::map<std::string, std::size_t> words; // each question's words, numbers aside, by its step
    for (std::size_t k = 0; k < asked.size(); ++k) {
        if (k > 0) {
            ASSERT_GT(asked[k].step, asked[k - 1].step);
        }
        first.emplace(layout::kind_name(asked[k].kind), &asked[k]);
        const auto [at, fresh] = words.emplace(numbers_aside(asked[k].ask), asked[k].step);
        EXPECT_TRUE(fresh) << "asked at steps " << at->second << " and " << asked[k].step << ": " << asked[k].ask;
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
    // The right answer is not told by its length: among the questions of
    // three choices or more, it is longer than every other choice in 40 %
    // of them at most. Nor does a verdict say a thing twice: no six words
    // come twice in a wrong choice's words and the why that follows them.
    std::size_t of_three = 0;
    std::size_t longest = 0;
    for (const layout::Question& question : asked) {
        for (const layout::Question::Choice& choice : question.choices) {
            if (!is_right(question, choice)) {
                EXPECT_EQ(repeated_words(choice.because + " " + question.why, 6), "") << choice.because;
            }
        }
        EXPECT_EQ(repeated_words(question.other + " " + question.why, 6), "") << question.why;
        if (question.choices.size() < 3) {
            continue;
        }
        ++of_three;
        for (const layout::Question::Choice& choice : question.choices) {
            const bool longer = is_right(question, choice) &&
                                std::all_of(question.choices.begin(), question.choices.end(), [&](const auto& other) {
                                    return &other == &choice || other.label.size() < choice.label.size();
                                });
            longest += longer ? 1 : 0;
        }
    }
    EXPECT_LE(longest * 10, of_three * 4) << longest << " of " << of_three << " questions";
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

// A run torn down asks every kind but the failed run's, whatever its size.
std::vector<std::tuple<std::string, Statement, std::size_t, std::size_t>> torn_down_firsts()
{
    return {{"order", Statement::table, 0, 0},
            {"slot", Statement::new_row, 0, 0},
            {"next-element", Statement::element, 0, 1},
            {"gap", Statement::element, 1, 0},
            {"row-object", Statement::fill, 0, 0},
            {"origin-line", Statement::fill, 0, 1},
            {"one-piece", Statement::row_object, 1, 0},
            {"value", Statement::value, 1, 1},
            {"first-release", Statement::array_destroyed, 0, 0},
            {"dangling", Statement::delete_block, 0, 0}};
}

INSTANTIATE_TEST_SUITE_P(Runs, Practice,
                         testing::Values(PracticeCase{"four_by_two", trace_lines(4, 2, base64), torn_down_firsts()},
                                         // No [1][1], so no read and no teardown; no second element either.
                                         PracticeCase{"two_by_one",
                                                      trace_lines(2, 1, base64),
                                                      {{"order", Statement::table, 0, 0},
                                                       {"slot", Statement::new_row, 0, 0},
                                                       {"gap", Statement::element, 1, 0},
                                                       {"row-object", Statement::fill, 0, 0},
                                                       {"one-piece", Statement::row_object, 1, 0},
                                                       {"origin-line", Statement::fill, 1, 0},
                                                       {"value", Statement::element_out_of_range, 1, 1}}},
                                         // The row that failed is never built: no slot question for it.
                                         PracticeCase{"failed",
                                                      two_rows_then_failure(),
                                                      {{"order", Statement::table, 0, 0},
                                                       {"slot", Statement::new_row, 0, 0},
                                                       {"next-element", Statement::element, 0, 1},
                                                       {"gap", Statement::element, 1, 0},
                                                       {"still-given-back", Statement::row_unwound, 2, 0},
                                                       {"dangling", Statement::delete_block, 0, 0}}},
                                         PracticeCase{"sixty_four", trace_lines(64, 64, base64), torn_down_firsts()}),
                         case_name<PracticeCase>);

// Whatever the shape, arithmetic is at most one question in four, and
// every question offers its right answer among three choices at least; a
// long single row has many next elements to ask about.
TEST(Practice, AsksAtMostOneInFourByArithmeticAndOffersTheRightAnswer)
{
    for (const auto& [rows, columns, base] :
         {std::tuple{1U, 32U, base64}, std::tuple{1U, 64U, base64}, std::tuple{2U, 8U, base64},
          std::tuple{3U, 32U, base64}, std::tuple{8U, 64U, base64}, std::tuple{1U, 32U, base64 + 0x10000},
          std::tuple{1U, 64U, base64 + 0x20000}, std::tuple{1U, 64U, base64 + 0x30000}}) {
        const Replay replay(layout::parse(joined(trace_lines(rows, columns, base))));
        const std::vector<layout::Question> asked = layout::questions(replay);
        const auto arithmetic =
            static_cast<std::size_t>(std::count_if(asked.begin(), asked.end(), [](const layout::Question& question) {
                return question.kind == layout::Question::Kind::next_element;
            }));
        EXPECT_LE(arithmetic * 4, asked.size()) << rows << " x " << columns;
        for (const layout::Question& question : asked) {
            EXPECT_GE(question.choices.size(), 3U) << question.ask;
            EXPECT_TRUE(std::any_of(question.choices.begin(), question.choices.end(),
                                    [&](const auto& choice) {
                                        return std::find(question.right.begin(), question.right.end(), choice.value) !=
                                               question.right.end();
                                    }))
                << "no right choice offered: " << question.ask;
        }
    }
}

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

// Every question's accepted answers, from the trace's own lines alone: what
// the line it holds back prints, and the lines before it.
class PracticeAnswers : public testing::TestWithParam<Run> {};

std::uint64_t address_in(const std::string& line, std::size_t k = 0)
{
    std::istringstream words(line);
    std::string word;
    words >> word; // "[1]", "[2]" or "main"
    for (std::size_t j = 0; j <= k; ++j) {
        words >> word;
    }
    return std::stoull(word, nullptr, 16);
}

TEST_P(PracticeAnswers, AreTheOnesTheTraceGives)
{
    const Lines& lines = GetParam().lines;
    const Replay replay(layout::parse(joined(lines)));
    // The row objects' addresses, in the order the trace prints them, and
    // each row's elements, printed before its row object.
    std::vector<std::uint64_t> objects;
    std::vector<std::vector<std::uint64_t>> blocks(1);
    for (std::size_t n = 1; n < lines.size(); ++n) {
        if (lines[n].starts_with("[2] ")) {
            objects.push_back(address_in(lines[n]));
            blocks.emplace_back();
        } else if (lines[n].starts_with("[1] ")) {
            blocks.back().push_back(address_in(lines[n]));
        }
    }
    for (const layout::Question& question : layout::questions(replay)) {
        // The lines shown before the question, and the one it holds back, if printed.
        const auto shown = static_cast<std::size_t>(
            std::count_if(replay.steps().begin(), replay.steps().begin() + static_cast<std::ptrdiff_t>(question.step),
                          [](const layout::Step& step) { return step.printed; }));
        // The next line printed: the step's own, or for a step not printed, the one after it.
        const bool printed = replay.steps()[question.step].printed;
        const std::string line = shown < lines.size() ? lines[shown] : "";
        const std::string last = shown > 0 ? lines[shown - 1] : "";
        std::vector<std::string> right_labels;
        std::vector<layout::Role> right_roles;
        for (const layout::Question::Choice& choice : question.choices) {
            if (std::find(question.right.begin(), question.right.end(), choice.value) != question.right.end()) {
                right_labels.push_back(choice.label);
            }
        }
        for (const std::string& value : question.right) {
            if (value.starts_with("p")) {
                right_roles.push_back(replay.role_of(std::stoul(value.substr(1))));
            }
        }
        // The row objects' lines shown, the table's line aside.
        const auto objects_shown = static_cast<std::size_t>(
            std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(shown, 1)),
                          lines.begin() + static_cast<std::ptrdiff_t>(shown),
                          [](const std::string& l) { return l.starts_with("[2] "); }));
        const std::string where =
            std::string(layout::kind_name(question.kind)) + " before line " + std::to_string(shown + 1);
        using Kind = layout::Question::Kind;
        using RoleKind = layout::Role::Kind;
        switch (question.kind) {
        case Kind::next_element:
            ASSERT_TRUE(line.starts_with("[1] ") && last.starts_with("[1] ")) << where;
            EXPECT_EQ(address_in(line), address_in(last) + 4) << where;
            EXPECT_EQ(right_labels, std::vector{hex(address_in(line))}) << where;
            break;
        case Kind::gap: {
            ASSERT_TRUE(line.starts_with("[1] ") && last.starts_with("[2] ")) << where;
            // How far each block starts past the end of the one before, from the trace's own lines.
            const std::size_t r = objects_shown;
            const auto past = [&](std::size_t row) { return blocks[row].front() - (blocks[row - 1].back() + 4); };
            const auto after = [](std::uint64_t bytes, std::size_t row) {
                return bytes == 0 ? "right where row " + std::to_string(row) + "'s block ends"
                                  : std::to_string(bytes) + " bytes after row " + std::to_string(row) + "'s block ends";
            };
            EXPECT_NE(question.why.find(hex(blocks[r].front()) + ", " + after(past(r), r - 1)), std::string::npos)
                << question.why;
            ASSERT_EQ(right_labels.size(), 1U);
            if (question.ask.find("where does it start?") != std::string::npos) {
                EXPECT_EQ(right_labels[0], "Wherever the allocator put it") << where;
                break;
            }
            // Asked again, of the gap the block before left.
            ASSERT_GE(r, 2U) << where;
            EXPECT_NE(question.ask.find("Row " + std::to_string(r - 1) + "'s block starts " +
                                        after(past(r - 1), r - 2) + ". Does row " + std::to_string(r) +
                                        "'s block, just allocated, also start " + after(past(r - 1), r - 1) + "?"),
                      std::string::npos)
                << question.ask;
            EXPECT_NE(question.why.find(past(r) == past(r - 1) ? "the same gap" : "not the gap"), std::string::npos)
                << question.why;
            EXPECT_EQ(right_labels[0], "Perhaps; nothing in the program decides it") << where;
            break;
        }
        case Kind::order:
            // Before the table's line, while nothing of row 0 exists.
            EXPECT_EQ(shown, 0U) << where;
            EXPECT_TRUE(line.starts_with("[2] ")) << where;
            ASSERT_EQ(right_labels.size(), 1U);
            EXPECT_TRUE(right_labels[0].starts_with("Row object first; block's address")) << right_labels[0];
            break;
        case Kind::slot:
            // Before the row is built: the table's line, and rows 0 to r - 1's objects, shown.
            EXPECT_FALSE(printed) << where;
            EXPECT_NE(question.ask.find("What does slot " + std::to_string(objects_shown) + " "), std::string::npos)
                << question.ask;
            ASSERT_EQ(right_labels.size(), 1U);
            EXPECT_TRUE(right_labels[0].starts_with("nullptr")) << right_labels[0];
            break;
        case Kind::row_object: {
            ASSERT_TRUE(line.starts_with("main ")) << where;
            const auto row = static_cast<std::size_t>(std::find(objects.begin(), objects.end(), address_in(line, 1)) -
                                                      objects.begin());
            const std::vector<layout::Role> object{{.kind = RoleKind::row, .row = row}};
            EXPECT_EQ(right_roles, object) << where;
            break;
        }
        case Kind::one_piece:
            // Before row 1's object's line, the one whose caption says what a built-in array would be.
            ASSERT_EQ(objects.size() >= 2 ? address_in(line) : 0, objects.size() >= 2 ? objects[1] : 1) << where;
            ASSERT_EQ(right_labels.size(), 1U);
            EXPECT_TRUE(right_labels[0].starts_with("Yes: ")) << right_labels[0];
            break;
        case Kind::origin_line: {
            ASSERT_TRUE(line.starts_with("main ")) << where;
            const auto origin = static_cast<std::size_t>(std::find_if(lines.begin(), lines.end(),
                                                                      [&](const std::string& l) {
                                                                          return l.starts_with("[1] ") &&
                                                                                 address_in(l) == address_in(line);
                                                                      }) -
                                                         lines.begin());
            ASSERT_EQ(question.right.size(), 1U);
            const std::size_t step = std::stoul(question.right[0].substr(1));
            EXPECT_EQ(replay.steps()[step].text, lines[origin]) << where;
            break;
        }
        case Kind::value:
            // The line it holds back: the value read, or the index message.
            ASSERT_EQ(right_labels.size(), 1U);
            EXPECT_NE(right_labels[0].find(line == "1" ? std::string("1, ") : "\"" + line + "\""), std::string::npos)
                << where << ": " << right_labels[0];
            break;
        case Kind::first_release: {
            // Held back before Array2D's destructor prints: row 0's block, by any of its cells.
            EXPECT_EQ(line, "Array2") << where;
            std::vector<layout::Role> block;
            const std::size_t columns = blocks[0].size();
            for (std::size_t j = 0; j < columns; ++j) {
                block.push_back({.kind = RoleKind::cell, .row = 0, .column = j});
            }
            if (columns == 0) {
                block.push_back({.kind = RoleKind::block, .row = 0});
            }
            EXPECT_EQ(right_roles, block) << where;
            break;
        }
        case Kind::dangling: {
            // The row being given back: one for each destructor's line so far.
            const auto destroyed = static_cast<std::size_t>(
                std::count(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(shown), "Array1"));
            ASSERT_GT(destroyed, 0U) << where;
            const std::string r = std::to_string(destroyed - 1);
            const bool block = question.ask.find("delete[] data") != std::string::npos;
            EXPECT_NE(question.ask.find(block ? "gives row " + r + "'s block back" : "delete rows[" + r + "]"),
                      std::string::npos)
                << question.ask;
            EXPECT_EQ(right_labels,
                      std::vector<std::string>{block ? "data, in row object " + r : "slot " + r + ", in the row table"})
                << where;
            break;
        }
        case Kind::still_given_back:
            ASSERT_EQ(right_labels.size(), 1U);
            EXPECT_NE(right_labels[0].find("row object " + std::to_string(objects.size()) + " if made"),
                      std::string::npos)
                << right_labels[0];
            break;
        }
    }
}

// While a question is open the page shows the step before it, with what
// would give the answer held back: every slot still nullptr, every cell's
// value, or the one block's offsets. The caption shown then says none of it.
TEST_P(PracticeAnswers, HoldBackWhatWouldGiveThemAway)
{
    const Replay replay(layout::parse(joined(GetParam().lines)));
    using Kind = layout::Question::Kind;
    for (const layout::Question& question : layout::questions(replay)) {
        const layout::Step& step = replay.steps()[question.step];
        const std::string& shown = replay.steps()[question.step - 1].caption;
        const std::string where = std::string(layout::kind_name(question.kind)) + " at step " +
                                  layout::place_name(step) + ", under \"" + shown + "\"";
        std::vector<std::string> held;
        std::string unsaid; // what the caption shown must not say
        switch (question.kind) {
        case Kind::slot:
            for (std::size_t r = step.row; r < replay.band_count(); ++r) {
                held.push_back("p" + std::to_string(replay.slot_piece(r)));
            }
            unsaid = "nullptr";
            break;
        case Kind::value:
            if (step.statement == Statement::value) {
                held = {"values"};
                unsaid = "wrote";
            }
            break;
        case Kind::next_element:
            held = {"offsets"};
            unsaid = hex(replay.trace().rows[step.row].elements[step.column]);
            break;
        case Kind::one_piece:
            held = {"offsets"};
            unsaid = "would lie";
            // Nor has any caption before it said what a built-in array would be.
            for (std::size_t k = 0; k < question.step; ++k) {
                EXPECT_EQ(replay.steps()[k].caption.find("built-in"), std::string::npos) << where;
            }
            break;
        case Kind::first_release:
            unsaid = "release()";
            break;
        case Kind::gap:
            unsaid = hex(replay.trace().rows[step.row].elements.front());
            break;
        default:
            break;
        }
        EXPECT_EQ(question.hold, held) << where;
        if (!unsaid.empty()) {
            EXPECT_EQ(shown.find(unsaid), std::string::npos) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PracticeAnswers,
    testing::Values(Run{"four_by_two", trace_lines(4, 2, base64)}, Run{"three_by_five", trace_lines(3, 5, base64)},
                    Run{"two_by_one", trace_lines(2, 1, base64)}, Run{"one_by_two", trace_lines(1, 2, base32)},
                    Run{"four_by_none", trace_lines(4, 0, base64)}, Run{"failed", two_rows_then_failure()},
                    Run{"sixty_four", trace_lines(64, 64, base64)}),
    case_name<Run>);

} // namespace
} // namespace layout_tests
