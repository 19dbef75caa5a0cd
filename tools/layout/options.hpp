#ifndef LAYOUT_OPTIONS_HPP
#define LAYOUT_OPTIONS_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

enum class Output { dot, check, html };

struct Options {
    bool help = false; // print the usage and nothing else
    Output output = Output::dot;
    std::optional<std::string> path; // nothing, or "-": standard input
};

// The command line after the program's name; nothing when it is not one the
// tool takes (an unknown option, two outputs, two files, an empty argument).
std::optional<Options> parse_options(const std::vector<std::string_view>& args);

extern const std::string_view usage_text;

} // namespace layout

#endif
