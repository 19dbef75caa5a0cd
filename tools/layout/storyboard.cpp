#include "storyboard.hpp"

#include "captions.hpp"
#include "markup.hpp"
#include "page_format.hpp"
#include "wording.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace layout {

namespace {

// The first step of a statement, at a row and element if given.
std::optional<std::size_t> first_of(const Replay& replay, Statement statement, std::optional<std::size_t> row = {},
                                    std::optional<std::size_t> column = {})
{
    const std::vector<Step>& steps = replay.steps();
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (steps[k].statement == statement && (!row || steps[k].row == *row) &&
            (!column || steps[k].column == *column)) {
            return k;
        }
    }
    return std::nullopt;
}

// The line of the first row object that lies between two blocks.
std::optional<std::size_t> first_between_blocks(const Replay& replay)
{
    for (std::size_t r = 1; r < replay.trace().rows.size(); ++r) {
        if (row_object_between_blocks(replay.trace(), r)) {
            return first_of(replay, Statement::row_object, r);
        }
    }
    return std::nullopt;
}

// The step's name as the page gives it: "Line 3 of 27".
std::string label(const Replay& replay, std::size_t k)
{
    const Step& step = replay.steps()[k];
    return step_label(place_name(step), std::to_string(step.line), std::to_string(replay.printed_lines()),
                      step.printed);
}

// The innermost frame's statement, its lines numbered.
Markup statement(const Replay& replay, const Program& program, const Step& step)
{
    const std::vector<Frame> frames = program.stack_at(replay, step);
    if (frames.empty()) {
        return Element("p")
            .set("class", "statement")
            .add("No frame: the process has ended, and no statement of the program runs.")
            .done();
    }
    const Frame& frame = frames.front();
    Element out("pre");
    out.set("class", "statement")
        .add(Element("span")
                 .set("class", "where")
                 .add(frame.function + ", " + std::string(frame.file) + ":" + std::to_string(frame.line))
                 .done());
    for (const SourceFile& file : program_sources()) {
        if (file.path != frame.file) {
            continue;
        }
        // Without the indent its first line has, which the frame has no room for.
        const std::vector<std::string_view> lines = lines_of(file.text);
        const std::string_view first = lines[frame.line - 1];
        const std::size_t indent = std::min(first.find_first_not_of(' '), first.size());
        for (std::size_t n = frame.line; n <= frame.last_line && n <= lines.size(); ++n) {
            const std::string_view text = lines[n - 1];
            const std::size_t cut = std::min({indent, text.size(), text.find_first_not_of(' ')});
            // Only the code that runs is marked, as on the page.
            const std::size_t start = std::max(cut, n == frame.line ? frame.first_column - 1 : cut);
            const std::size_t end =
                std::clamp(n == frame.last_line ? frame.last_column : text.size(), start, text.size());
            out.add("\n" + std::string(text.substr(cut, start - cut)))
                .add(Element("span").set("class", "running").add(text.substr(start, end - start)).done())
                .add(text.substr(end));
        }
    }
    return out.done();
}

} // namespace

std::vector<std::size_t> storyboard_steps(const Replay& replay)
{
    const Trace& trace = replay.trace();
    const std::size_t rows = trace.rows.size();
    std::vector<std::optional<std::size_t>> wanted{
        first_of(replay, Statement::table),
        first_of(replay, Statement::element, 0, 0),
        first_of(replay, Statement::element, 0, 1),
        first_of(replay, Statement::row_object, 0),
        rows > 0 ? first_of(replay, Statement::row_object, rows - 1) : std::nullopt,
        first_of(replay, Statement::write, 0, 0),
        first_of(replay, Statement::write, 1, 0),
        first_of(replay, Statement::value),
        first_of(replay, Statement::array_destroyed),
        first_of(replay, Statement::row_destroyed, 0),
        // The first slot left dangling, and the first row object the
        // caption places in the gap between blocks.
        first_of(replay, Statement::delete_row, 0),
        first_between_blocks(replay),
        first_of(replay, Statement::row_out_of_range),
        first_of(replay, Statement::element_out_of_range),
        trace.ending == Ending::allocation_failed ? first_of(replay, Statement::new_row, rows) : std::nullopt,
        // Where a failed constructor passes the exception on, and main handles it.
        first_of(replay, Statement::rethrown),
        first_of(replay, Statement::handled),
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

std::string storyboard(const Replay& replay, const Program& program)
{
    const std::vector<std::size_t> steps = storyboard_steps(replay);
    Element out("section");
    out.set("id", page::storyboard)
        .set("aria-label", "The run's key steps, for print")
        .add(Element("h1").add(shape(replay.trace()) + ": the run in " + counted(steps.size(), "frame")).done())
        .add(Element("p").add(summary(replay.trace())).done());
    for (const std::size_t k : steps) {
        const Step& step = replay.steps()[k];
        // The picture is drawn by the page's script, around the step's first piece in focus.
        out.add(Element("figure")
                    .set("class", "frame")
                    .set(page::place, place_name(step))
                    .add(Element("figcaption")
                             .add(Element("b").add(label(replay, k) + ":").done())
                             .add(" ")
                             .add(Element("code").add(step.text).done())
                             .done())
                    .add(Element("div")
                             .set("class", "frame-text")
                             .add(Element("p").add(step.caption).done())
                             .add(statement(replay, program, step))
                             .done())
                    .add(Element("svg").set("class", "frame-picture").set("aria-hidden", "true").done())
                    .done());
    }
    return out.done().text;
}

} // namespace layout
