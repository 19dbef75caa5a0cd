#ifndef LAYOUT_PROGRAM_PANE_HPP
#define LAYOUT_PROGRAM_PANE_HPP

#include "markup.hpp"
#include "program.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

// The code the frames mark as running, each part of it on one line given a
// span of the source pane with an id of its own: a step then marks spans the
// page already holds, and changes no text. Two parts on a line lie apart or
// one inside the other, as the program's expressions do.
class RunningCode {
public:
    // The ids of the spans of a frame's running code, a line each, space-separated.
    std::string ids(const Frame& frame);

    // A line of the source pane's text, from column `start` on, with the spans on it.
    [[nodiscard]] Markup marked(std::string_view file, std::size_t number, std::string_view line,
                                std::size_t start) const;

private:
    // Spans in the order they start on their line; of two that start together, the longer first.
    struct Key {
        std::string file;
        std::size_t line;
        std::size_t from;
        std::size_t to;
        bool operator<(const Key& other) const;
    };
    std::map<Key, std::string> spans;
};

// The program's source, a line an element, as the stack points into it,
// with the spans of the running code `running` has been asked for.
Markup source_pane(const RunningCode& running);

// The frames of a stack as list items, each value and row number left as a
// slot to fill: one such template serves every line that one statement printed.
Markup stack_template(const std::vector<Frame>& frames, RunningCode& running);

// What fills a template's slots at one line, in order, space-separated.
std::string stack_values(const std::vector<Frame>& frames);

} // namespace layout

#endif
