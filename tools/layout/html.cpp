#include "html.hpp"

#include "heap_pane.hpp"
#include "markup.hpp"
#include "page_format.hpp"
#include "picture.hpp"
#include "practice.hpp"
#include "program.hpp"
#include "program_pane.hpp"
#include "replay.hpp"
#include "storyboard.hpp"
#include "wording.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

namespace {

// Numbers the addresses the trace prints, in the order it first prints them.
class AddressIds {
public:
    std::size_t operator()(std::uint64_t address) { return ids.emplace(address, ids.size()).first->second; }

private:
    std::map<std::uint64_t, std::size_t> ids;
};

std::string joined(const std::vector<std::size_t>& numbers)
{
    std::string out;
    for (const std::size_t number : numbers) {
        out += (out.empty() ? "" : " ") + std::to_string(number);
    }
    return out;
}

// What a step not printed asks of the allocator, as the checks against a
// debugger name it: "new[] table", "new row 1", "delete[] block 1".
std::string call_text(const Step& step)
{
    const std::string row = " " + std::to_string(step.row);
    switch (call_of(step.statement)) {
    case Call::new_table:
        return "new[] table";
    case Call::new_row:
        return "new row" + row;
    case Call::new_block:
        return "new[] block" + row;
    case Call::delete_block:
        return "delete[] block" + row;
    case Call::delete_row:
        return "delete row" + row;
    case Call::delete_table:
        return "delete[] table";
    case Call::none:
        break;
    }
    return "";
}

std::string_view happens_text(Happens happens)
{
    switch (happens) {
    case Happens::may_fail:
        return "may-fail";
    case Happens::if_block_failed:
        return "if-block-failed";
    case Happens::always:
        break;
    }
    return "";
}

// One step as a list item that carries what the page shows at it: each
// piece the step changes, with the names of the marks it gains and loses; the
// pieces it is about, the first kept in sight; the piece `this` points to;
// the addresses it prints, by number, so that the lines printing the same
// one can be matched; its stack and its caption. A step the trace does not
// print also says which call of the allocator it makes, if any, and whether
// it happens in every run that prints this trace. Where the one block's
// words change, or it is drawn given back whole from then on, the step says
// so too: only there, since a page holds up to 64 rows' teardown.
Markup trace_item(const Step& step, AddressIds& address_id, const std::string& stack, std::vector<unsigned>& drawn,
                  const OneBlockState& block, const OneBlockState& block_before)
{
    // Each piece's marks as what they gain and lose at this step.
    std::string marks;
    for (const auto& change : step.changes) {
        const unsigned before = drawn[change.piece];
        for (const auto& [sign, bits] : {std::pair{'+', change.marks & ~before}, {'-', before & ~change.marks}}) {
            if (bits != 0) {
                marks += (marks.empty() ? "" : ";") + std::to_string(change.piece) + sign + mark::names_of(bits);
            }
        }
        drawn[change.piece] = change.marks;
    }
    std::vector<std::size_t> prints(step.prints.size());
    std::transform(step.prints.begin(), step.prints.end(), prints.begin(), std::ref(address_id));
    // The two steps that store a value, for the page's readers.
    const std::string_view stores = step.statement == Statement::write   ? "write"
                                    : step.statement == Statement::store ? "store"
                                                                         : "";
    Element item("li");
    item.set("id", std::string(page::step_id) + place_name(step))
        .set_if(page::statement, stores)
        .set_if(page::marks, marks)
        .set_if(page::focus, joined(step.focus))
        .set_if(page::on_map, joined(step.on_map))
        .set_if(page::this_piece, step.this_piece ? std::to_string(*step.this_piece) : "")
        .set_if(page::prints, joined(prints))
        .set(page::stack, stack)
        .set(page::caption, step.caption)
        .set_if(page::block_words, block.words != block_before.words ? block.words : "")
        .set_if(page::block_gone, block.gone != block_before.gone ? mark::names_of(block.gone) : "");
    if (step.printed) {
        return item.add(step.text).done();
    }
    item.set_if(page::call, call_text(step)).set_if(page::happens, happens_text(step.happens));
    return item.add(Element("span").set("class", "tag").add("not printed").done()).add(" " + step.text).done();
}

// Practice mode's questions, one template each, with the step it comes
// before; the script shows one in #question and checks the answer.
Markup question_templates(const Replay& replay)
{
    Markup out;
    for (const Question& question : questions(replay)) {
        const auto spaced = [](const std::vector<std::string>& values) {
            std::string joined;
            for (const std::string& value : values) {
                joined += (joined.empty() ? "" : " ") + value;
            }
            return joined;
        };
        Element choices("div");
        choices.set("class", "choices").set("role", "group").set("aria-label", "Answers");
        for (std::size_t k = 0; k < question.choices.size(); ++k) {
            choices.add(Element("button")
                            .set("type", "button")
                            .set(page::value, question.choices[k].value)
                            .set_if(page::because, question.choices[k].because)
                            .add(Element("kbd").add(std::to_string(k + 1)).done())
                            .add(" " + question.choices[k].label)
                            .done());
        }
        out += Element("template")
                   .set("class", "question")
                   .set(page::step_number, question.step)
                   .set(page::kind, kind_name(question.kind))
                   .set(page::right, spaced(question.right))
                   .set(page::why, question.why)
                   .set_if(page::other, question.other)
                   .set_if(page::hold, spaced(question.hold))
                   .add(Element("p").set("class", "ask").add(question.ask).done())
                   .add(choices.done())
                   .done();
        out += Markup{"\n"};
    }
    return out;
}

// The page's fixed markup with each {{slot}} filled.
std::string filled(std::string_view markup, const std::map<std::string_view, std::string_view>& slots)
{
    std::string out;
    out.reserve(markup.size() +
                std::accumulate(slots.begin(), slots.end(), std::size_t{0},
                                [](std::size_t sum, const auto& slot) { return sum + slot.second.size(); }));
    for (std::size_t at = 0;;) {
        const std::size_t open = markup.find("{{", at);
        out += markup.substr(at, open - at);
        if (open == std::string_view::npos) {
            return out;
        }
        const std::size_t close = markup.find("}}", open);
        const auto slot = slots.find(markup.substr(open + 2, close - open - 2));
        if (close == std::string_view::npos || slot == slots.end()) {
            throw std::logic_error("the page's markup has a slot the tool does not fill, at " + std::to_string(open));
        }
        out += slot->second;
        at = close + 2;
    }
}

} // namespace

void refuse_past_page_size(const Trace& trace)
{
    if (trace.rows.size() > max_page_rows || trace.columns > max_page_columns) {
        throw PageTooLarge("--html draws at most " + counted(max_page_rows, "row") + " and " +
                           counted(max_page_columns, "element") + " per row; this trace has " +
                           dimensions(trace.rows.size(), trace.columns));
    }
}

std::string to_html(const Replay& replay)
{
    const Trace& trace = replay.trace();
    refuse_past_page_size(trace);
    // One stack template for each statement that printed a line.
    AddressIds address_id;
    std::vector<unsigned> drawn(replay.piece_count());
    const Program program;
    std::map<Statement, std::size_t> template_of;
    RunningCode running;
    Markup templates;
    // A long trace in parts, so that a browser marking one line looks
    // through one part's lines rather than all of them.
    constexpr std::size_t part_lines = 128;
    const std::size_t parts = (replay.steps().size() + part_lines - 1) / part_lines;
    Markup lines;
    std::optional<Element> part;
    const std::vector<OneBlockState> blocks = one_block_states(replay);
    for (std::size_t k = 0; k < replay.steps().size(); ++k) {
        const Step& step = replay.steps()[k];
        if (k % part_lines == 0) {
            if (part) {
                lines += part->done();
            }
            part.emplace("ol");
            part->set("aria-label", "The trace's lines" + (parts > 1 ? ", part " + std::to_string(k / part_lines + 1) +
                                                                           " of " + std::to_string(parts)
                                                                     : std::string()));
        }
        const auto frames = program.stack_at(replay, step);
        const auto [found, added] = template_of.emplace(step.statement, template_of.size());
        if (added) {
            templates += Element("template")
                             .set("id", std::string(page::stack_id) + std::to_string(found->second))
                             .add(stack_template(frames, running))
                             .done();
            templates += Markup{"\n"};
        }
        const std::string values = stack_values(frames);
        part->add(trace_item(step, address_id, std::to_string(found->second) + (values.empty() ? "" : " " + values),
                             drawn, blocks[k], k > 0 ? blocks[k - 1] : OneBlockState{}));
    }
    lines += part->done();
    templates += question_templates(replay);

    // The steps' names, their place and the printed line they follow left as slots.
    const std::string lines_printed = std::to_string(replay.printed_lines());
    const std::string label_line = escaped(step_label("{place}", "", lines_printed, true));
    const std::string label_step = escaped(step_label("{place}", "{line}", lines_printed, false));
    const std::string label_first = escaped(step_label("{place}", "0", lines_printed, false));
    const std::string title = escaped(shape(trace));
    const std::string print = fingerprint(replay);
    const std::string summary_text = escaped(summary(trace));
    const std::string caption = escaped(replay.steps().front().caption);
    const Markup drawing = picture(replay);
    const Markup heap = heap_pane(replay);
    const Markup source = source_pane(running);
    const std::string handout = storyboard(replay);
    return filled(assets::markup, {
                                      {"script-digest", assets::script_sha256},
                                      {"style-digest", assets::style_sha256},
                                      {"title", title},
                                      {"fingerprint", print},
                                      {"style", assets::style},
                                      {"summary", summary_text},
                                      {"trace", lines.text},
                                      {"caption", caption},
                                      {"label-line", label_line},
                                      {"label-step", label_step},
                                      {"label-first", label_first},
                                      {"picture", drawing.text},
                                      {"heap", heap.text},
                                      {"source", source.text},
                                      {"storyboard", handout},
                                      {"printed-program", printed_program().text},
                                      {"templates", templates.text},
                                      {"script", assets::script},
                                  });
}

} // namespace layout
