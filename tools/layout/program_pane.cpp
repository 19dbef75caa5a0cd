/*
 * Builds the two parts of a page that show code beside a trace: the program's source, and the call
 * stacks that point into it. stack_template asks RunningCode for the ids of each frame's code,
 * which records the spans, and source_pane then writes the recorded spans into the source lines.
 * The templates must therefore be built before the source pane, or their ids name spans the page
 * does not hold. stack_values supplies the numbers for a template's slots, so both functions must
 * walk the frames in the same order.
 */
#include "program_pane.hpp"

#include "page_format.hpp"
#include "wording.hpp"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace layout {

namespace {

std::string_view text_of_file(std::string_view path)
{
    const auto sources = program_sources();
    const auto found =
        std::find_if(sources.begin(), sources.end(), [path](const SourceFile& file) { return file.path == path; });
    if (found == sources.end()) {
        throw std::logic_error("the tool holds no " + std::string(path));
    }
    return found->text;
}

Markup span(std::string_view css_class, const Markup& content)
{
    return Element("span").set("class", css_class).add(content).done();
}

} // namespace

bool RunningCode::Key::operator<(const Key& other) const
{
    // The two `to` fields are swapped between the sides, so that of two spans with one start the
    // larger end sorts first. Columns 5 to 20 come before 5 to 9, which lets marked open the outer
    // span before the inner one.
    return std::tie(file, line, from, other.to) < std::tie(other.file, other.line, other.from, to);
}

std::string RunningCode::ids(const Frame& frame)
{
    const std::vector<std::string_view> lines = lines_of(text_of_file(frame.file));
    std::string out;
    // The second bound on n stops the loop at the file's last line, should the frame claim to
    // reach further.
    for (std::size_t n = frame.line; n <= frame.last_line && n <= lines.size(); ++n) {
        const std::string_view line = lines[n - 1];
        // Code over several lines becomes one span a line. The first line starts at the frame's
        // column, later ones after their indent; every line but the last runs to its end.
        const std::size_t from = n == frame.line ? frame.first_column : line.find_first_not_of(' ') + 1;
        const std::size_t to = n == frame.last_line ? frame.last_column : line.size();
        // emplace leaves an existing key alone, so frames that run the same code share one id. The
        // number is the map's size before the insertion, so ids count up from 0 without gaps.
        const auto [found, added] = spans.emplace(Key{std::string(frame.file), n, from, to},
                                                  std::string(page::code_id) + std::to_string(spans.size()));
        out += (out.empty() ? "" : " ") + found->second;
    }
    return out;
}

Markup RunningCode::marked(std::string_view file, std::size_t number, std::string_view line, std::size_t start) const
{
    Markup out;
    // This works as a stack: the innermost open span is at the back and has to be closed first.
    std::vector<std::size_t> open; // the last column of each span not yet closed
    std::size_t column = start;
    const Element span("span");
    // Writes the columns from `column` up to and including `end`, then moves past them. With `end`
    // equal to column - 1 it writes nothing.
    const auto text_to = [&](std::size_t end) {
        out += text_of(line.substr(column - 1, end - column + 1));
        column = end + 1;
    };
    // Real columns start at 1, so a key with columns 0 and 0 sorts before every span on this line.
    for (auto next = spans.lower_bound(Key{std::string(file), number, 0, 0});
         next != spans.end() && next->first.file == file && next->first.line == number; ++next) {
        const Key& part = next->first;
        while (!open.empty() && open.back() < part.from) {
            text_to(open.back());
            out += span.ending();
            open.pop_back();
        }
        // A part may neither start in text already written nor outlast the span around it, since
        // elements can nest but not overlap. With 5 to 12 open, 8 to 12 is accepted and 8 to 15
        // throws.
        if (part.from < column || (!open.empty() && part.to > open.back())) {
            throw std::logic_error("running code that crosses other running code on " + std::string(file) + ":" +
                                   std::to_string(number));
        }
        text_to(part.from - 1);
        out += Element("span").set("id", next->second).opened();
        open.push_back(part.to);
    }
    // What is still open closes from the inside out. For "a = b + c;" with parts 1 to 10 and 5 to
    // 9, "b + c" is written and closed first, then ";" and the outer span.
    for (; !open.empty(); open.pop_back()) {
        text_to(open.back());
        out += span.ending();
    }
    text_to(line.size());
    return out;
}

Markup source_pane(const RunningCode& running)
{
    Element pane("div");
    pane.set("id", page::source).set("tabindex", "0").set("role", "region").set("aria-label", "The program's source");
    for (const SourceFile& file : program_sources()) {
        Element lines("pre");
        std::size_t number = 0;
        for (const std::string_view line : lines_of(file.text)) {
            // The indent apart, so that a long line wraps under its own start, indented a little more.
            const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
            // A blank or empty line gets a code element without spans inside, so line numbers keep
            // matching the frames', which count from 1.
            Element code("code");
            code.set(page::file, file.path).set(page::line, ++number);
            if (indent > 0) {
                code.add(span("indent", text_of(line.substr(0, indent))));
            }
            if (indent < line.size()) {
                code.add(span("text", running.marked(file.path, number, line, indent + 1)));
            }
            lines.add(code.done());
        }
        pane.add(
            Element("section").set("class", "file").add(Element("h2").add(file.path).done()).add(lines.done()).done());
    }
    return pane.done();
}

Markup stack_template(const std::vector<Frame>& frames, RunningCode& running)
{
    Markup out;
    for (const Frame& frame : frames) {
        Element item("li");
        item.set(page::function, frame.function)
            .set(page::file, frame.file)
            .set(page::line, frame.line)
            .set(page::last_line, frame.last_line)
            .set(page::column, frame.first_column)
            .set(page::last_column, frame.last_column)
            .set(page::code, running.ids(frame))
            .add(Element("b").add(frame.function).done())
            .add(" ")
            .add(span("where", text_of(std::string(frame.file) + ":" + std::to_string(frame.line))));
        Markup values;
        for (const Frame::Value& value : frame.values) {
            if (!values.text.empty()) {
                values += text_of(", ");
            }
            // A known value leaves an empty var element as its slot. An unknown one gets fixed
            // text and no slot, and stack_values skips it too, so the later numbers still land in
            // their own slots.
            values += text_of(value.name + " = ");
            values += value.value ? Element("var").done() : Element("i").add("not in the trace").done();
        }
        if (!values.text.empty()) {
            item.add(" ").add(span("values", values));
        }
        switch (frame.this_object) {
        case Frame::Object::row: {
            Markup row = text_of("this: row object ");
            row += Element("var").done();
            item.add(" ").add(span("this", row));
            break;
        }
        case Frame::Object::array:
            item.add(" ").add(span("this", text_of("this: a")));
            break;
        case Frame::Object::none:
            break;
        }
        out += item.done();
    }
    return out;
}

std::string stack_values(const std::vector<Frame>& frames)
{
    std::string out;
    auto add = [&out](const std::string& value) { out += (out.empty() ? "" : " ") + value; };
    for (const Frame& frame : frames) {
        for (const Frame::Value& value : frame.values) {
            if (value.value) {
                add(std::to_string(*value.value));
            }
        }
        // The row number comes after the frame's values because its slot follows them in the
        // template. An array object's text is fixed and takes no number.
        if (frame.this_object == Frame::Object::row) {
            add(std::to_string(frame.this_row));
        }
    }
    return out;
}

} // namespace layout
