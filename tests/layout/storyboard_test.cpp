// The printed storyboard's frames.

#include "storyboard.hpp"
#include "traces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace layout_tests {
namespace {

// The first step of each kind, whatever the array's size: a 64 x 64 run gives
// as many frames as a 4 x 2 one.
TEST(Storyboard, ShowsTheFirstStepOfEachKindAndTheLast)
{
    using Shown = std::vector<std::tuple<Statement, std::size_t, std::size_t>>;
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
    const Shown built{{Statement::table, 0, 0},
                      {Statement::element, 0, 0},
                      {Statement::element, 0, 1},
                      {Statement::row_object, 0, 0}};
    Shown torn_down = built;
    torn_down.insert(torn_down.end(), {{Statement::row_object, 3, 0},
                                       {Statement::write, 0, 0},
                                       {Statement::write, 1, 0},
                                       {Statement::value, 1, 1},
                                       {Statement::array_destroyed, 0, 0},
                                       {Statement::row_destroyed, 0, 0},
                                       {Statement::delete_row, 0, 0},
                                       {Statement::main_returned, 0, 0}});
    EXPECT_EQ(shown(trace_lines(4, 2, base64)), torn_down);
    EXPECT_EQ(shown(trace_lines(64, 64, base64)).size(), torn_down.size());
    const Shown stopped = shown(trace_lines(2, 1, base64));
    EXPECT_NE(std::find(stopped.begin(), stopped.end(),
                        std::tuple{Statement::element_out_of_range, std::size_t{1}, std::size_t{1}}),
              stopped.end());
    Shown failed = built;
    failed.insert(failed.end(), {{Statement::row_object, 1, 0},
                                 {Statement::new_row, 2, 0},
                                 {Statement::row_destroyed, 0, 0},
                                 {Statement::delete_row, 0, 0},
                                 {Statement::rethrown, 0, 0},
                                 {Statement::handled, 0, 0},
                                 {Statement::main_returned, 0, 0}});
    EXPECT_EQ(shown(two_rows_then_failure()), failed);
    // Row object 1 (0x3050) lies between block 0 (0x3000, 8 bytes) and
    // block 1 (0x3100): its line is shown, though neither the first row
    // object nor the last.
    const Shown gap_run = shown({"[2]   1000",
                                 "[1]            3000",
                                 "[1]            3004",
                                 "[2]   2000",
                                 "[1]            3100",
                                 "[1]            3104",
                                 "[2]   3050",
                                 "[1]            3200",
                                 "[1]            3204",
                                 "[2]   2040",
                                 "main   3000 2000",
                                 "main   3004 2000",
                                 "main   3100 3050",
                                 "main   3104 3050",
                                 "main   3200 2040",
                                 "main   3204 2040",
                                 "1",
                                 "Array2",
                                 "Array1",
                                 "Array1",
                                 "Array1"});
    EXPECT_NE(
        std::find(gap_run.begin(), gap_run.end(), std::tuple{Statement::row_object, std::size_t{1}, std::size_t{0}}),
        gap_run.end());
}

} // namespace
} // namespace layout_tests
