#include "storyboard.hpp"

#include "captions.hpp"
#include "markup.hpp"
#include "page_format.hpp"
#include "program.hpp"
#include "wording.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace layout {

namespace {

// The line of the first row object that lies between two blocks.
std::optional<std::size_t> first_between_blocks(const Replay& replay)
{
    for (std::size_t r = 1; r < replay.trace().rows.size(); ++r) {
        if (row_object_between_blocks(replay.trace(), r)) {
            return replay.first_step(Statement::row_object, r);
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<std::size_t> storyboard_steps(const Replay& replay)
{
    const Trace& trace = replay.trace();
    const std::size_t rows = trace.rows.size();
    std::vector<std::optional<std::size_t>> wanted{
        replay.first_step(Statement::table),
        replay.first_step(Statement::element, 0, 0),
        replay.first_step(Statement::element, 0, 1),
        replay.first_step(Statement::row_object, 0),
        rows > 0 ? replay.first_step(Statement::row_object, rows - 1) : std::nullopt,
        replay.first_step(Statement::write, 0, 0),
        replay.first_step(Statement::write, 1, 0),
        replay.first_step(Statement::value),
        replay.first_step(Statement::array_destroyed),
        replay.first_step(Statement::row_destroyed, 0),
        // The first slot left dangling, and the first row object the
        // caption places in the gap between blocks.
        replay.first_step(Statement::delete_row, 0),
        first_between_blocks(replay),
        replay.first_step(Statement::row_out_of_range),
        replay.first_step(Statement::element_out_of_range),
        trace.ending == Ending::allocation_failed ? replay.first_step(Statement::new_row, rows) : std::nullopt,
        // Where a failed constructor passes the exception on, and main handles it.
        replay.first_step(Statement::rethrown),
        replay.first_step(Statement::handled),
        replay.steps().size() - 1,
    };
    std::vector<std::size_t> steps;
    for (const auto& step : wanted) {
        if (step) {
            steps.push_back(*step);
        }
    }
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    return steps;
}

std::string storyboard(const Replay& replay)
{
    const std::vector<std::size_t> steps = storyboard_steps(replay);
    std::string places;
    for (const std::size_t k : steps) {
        places += (places.empty() ? "" : " ") + place_name(replay.steps()[k]);
    }
    // The page's script draws the frames, from the steps' own data: these,
    // or those the teacher chooses.
    return Element("section")
        .set("id", page::storyboard)
        .set("aria-label", "The run's key steps, for print")
        .set(page::frames, places)
        .add(Element("h1")
                 .add(shape(replay.trace()) + ": the run in ")
                 .add(Element("span").set("class", "frame-count").add(counted(steps.size(), "frame")).done())
                 .done())
        .add(Element("p").add(summary(replay.trace())).done())
        .done()
        .text;
}

Markup printed_program()
{
    Element program("section");
    program.set("class", "frame-program")
        .set("aria-label", "The program's source, as it ran, for print")
        .add(Element("h1").add("The program, as it ran").done());
    for (const SourceFile& file : program_sources()) {
        // Numbered as the source pane numbers it, from the same data-line.
        Element lines("pre");
        std::size_t number = 0;
        for (const std::string_view line : lines_of(file.text)) {
            lines.add(Element("code").set(page::line, ++number).add(line).done());
        }
        program.add(Element("h2").add(file.path).done()).add(lines.done());
    }
    return program.done();
}

} // namespace layout
