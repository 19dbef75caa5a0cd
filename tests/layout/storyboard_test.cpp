// The printed storyboard's frames.

#include "program.hpp"
#include "storyboard.hpp"
#include "traces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace layout_tests {
namespace {

// The first step of each kind, whatever the array's size: a 64 x 64 run gives
// as many frames as a 4 x 2 one.
TEST(Storyboard, ShowsTheFirstStepOfEachKindAndTheLast)
{
    using Shown = std::vector<std::tuple<Statement, std::size_t, std::size_t>>;
    // Reduces a run's frames to (statement, row, column) triples in storyboard order, so a whole
    // storyboard can be compared with a written-out list.
    const auto shown = [](const Lines& lines) {
        const Replay replay(layout::parse(joined(lines)));
        Shown out;
        for (const std::size_t k : layout::storyboard_steps(replay)) {
            const layout::Step& step = replay.steps()[k];
            out.emplace_back(step.statement, step.row, step.column);
        }
        // Every trace given to this lambda is checked here too: its storyboard must end on the
        // replay's last step, whatever statement that is.
        EXPECT_EQ(layout::storyboard_steps(replay).back(), replay.steps().size() - 1);
        return out;
    };
    // The opening frames that the finished run and the failed run share; both have rows of two
    // elements, so [0][1] exists in each.
    const Shown built{{Statement::table, 0, 0},
                      {Statement::element, 0, 0},
                      {Statement::element, 0, 1},
                      {Statement::row_object, 0, 0}};
    Shown torn_down = built;
    // Four rows make row object 3 the last one built. The fill goes row by row, so the write to
    // [1][0] is the first one in a new row.
    torn_down.insert(torn_down.end(), {{Statement::row_object, 3, 0},
                                       {Statement::write, 0, 0},
                                       {Statement::write, 1, 0},
                                       {Statement::value, 1, 1},
                                       {Statement::array_destroyed, 0, 0},
                                       {Statement::row_destroyed, 0, 0},
                                       {Statement::delete_row, 0, 0},
                                       {Statement::main_returned, 0, 0}});
    EXPECT_EQ(shown(trace_lines(4, 2, base64)), torn_down);
    // Frames are counted here, not compared, because a triple can depend on the size: the last row
    // object is 3 of 4 rows but 63 of 64.
    EXPECT_EQ(shown(trace_lines(64, 64, base64)).size(), torn_down.size());
    // With n = 2 and m = 1, row 1 exists but has no element 1, so the trace ends in the index
    // message.
    const Shown stopped = shown(trace_lines(2, 1, base64));
    EXPECT_NE(std::find(stopped.begin(), stopped.end(),
                        std::tuple{Statement::element_out_of_range, std::size_t{1}, std::size_t{1}}),
              stopped.end());
    // Row object 1 is the last one built before the allocation of row 2 fails, so no write or
    // value follows, and the run goes through the rethrow and the handler instead.
    Shown failed = built;
    failed.insert(failed.end(), {{Statement::row_object, 1, 0},
                                 {Statement::new_row, 2, 0},
                                 {Statement::row_destroyed, 0, 0},
                                 {Statement::delete_row, 0, 0},
                                 {Statement::rethrown, 0, 0},
                                 {Statement::handled, 0, 0},
                                 {Statement::main_returned, 0, 0}});
    EXPECT_EQ(shown(two_rows_then_failure()), failed);
    // The first row object that lies between two blocks has its line shown,
    // though neither the first row object nor the last: row object 1
    // (0x3050) between block 0 (0x3000, 8 bytes) and block 1 (0x3100); and
    // where row object 1 lies apart, row object 2 (0x3150).
    const auto four_rows = [](const char* object1, const char* object2) {
        Lines lines{"[2]   1000",
                    "[1]            3000",
                    "[1]            3004",
                    "[2]   2000",
                    "[1]            3100",
                    "[1]            3104",
                    std::string("[2]   ") + object1,
                    "[1]            3200",
                    "[1]            3204",
                    std::string("[2]   ") + object2,
                    "[1]            3300",
                    "[1]            3304",
                    "[2]   2080"};
        const std::vector<std::string> objects{"2000", object1, object2, "2080"};
        const auto fill = [&](std::size_t r, const char* element) {
            // Row 1 with "04" gives "main   3104 " and then object 1's address. A fill line has to
            // repeat the addresses printed while building, or the parser refuses the trace.
            return "main   3" + std::to_string(r) + element + " " + objects[r];
        };
        lines.insert(lines.end(),
                     {fill(0, "00"), fill(0, "04"), fill(1, "00"), fill(1, "04"), fill(2, "00"), fill(2, "04"),
                      fill(3, "00"), fill(3, "04"), "1", "Array2", "Array1", "Array1", "Array1", "Array1"});
        return lines;
    };
    // Each tuple holds a trace, the row object that must have a frame and the one that must not.
    // In the second trace these are 2 and 1, so an object is chosen for where it lies and not for
    // coming first.
    for (const auto& [lines, first, later] : {std::tuple{four_rows("3050", "2040"), std::size_t{1}, std::size_t{2}},
                                              std::tuple{four_rows("2040", "3150"), std::size_t{2}, std::size_t{1}}}) {
        const Shown frames = shown(lines);
        EXPECT_NE(std::find(frames.begin(), frames.end(), std::tuple{Statement::row_object, first, std::size_t{0}}),
                  frames.end())
            << "row object " << first;
        EXPECT_EQ(std::find(frames.begin(), frames.end(), std::tuple{Statement::row_object, later, std::size_t{0}}),
                  frames.end())
            << "row object " << later;
    }
}

// The handout's last pages: every line of each source file in order under its
// path, numbered from 1 as the source pane numbers it, and nothing else.
TEST(Storyboard, PrintsTheProgramLineByLineNumberedAsItsPane)
{
    const std::string printed = layout::printed_program().text;
    for (const layout::SourceFile& file : layout::program_sources()) {
        const std::vector<std::string> after =
            between(printed, "<h2>" + std::string(file.path) + "</h2><pre>", "</pre>");
        ASSERT_EQ(after.size(), 1U) << file.path;
        // The opening marker stops before the number, so each piece still starts with it, as in
        // 1"> followed by the code. The comparison below therefore checks number and text
        // together.
        const std::vector<std::string> shown = between(after[0], "<code data-line=\"", "</code>");
        const std::vector<std::string_view> lines = layout::lines_of(file.text);
        ASSERT_EQ(shown.size(), lines.size()) << file.path;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            std::string code = shown[n];
            // The ampersand comes last: undone first, it would turn &amp;lt; into &lt; and then
            // into <, although the source line says &lt;. Searching on from at + 1 likewise keeps
            // a restored ampersand from being read again.
            for (const auto& [from, to] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
                                           std::pair{"&#39;", "'"}, std::pair{"&amp;", "&"}}) {
                for (std::size_t at = code.find(from); at != std::string::npos; at = code.find(from, at + 1)) {
                    code.replace(at, std::string_view(from).size(), to);
                }
            }
            EXPECT_EQ(code, std::to_string(n + 1) + "\">" + std::string(lines[n])) << file.path << ":" << n + 1;
        }
    }
}

} // namespace
} // namespace layout_tests
