#ifndef LAYOUT_OPTIONS_HPP
#define LAYOUT_OPTIONS_HPP

#include <optional>
#include <stdexcept>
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

// A command line the tool does not take, with what is wrong with it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command line after the program's name; throws UsageError.
Options parse_options(const std::vector<std::string_view>& args);

extern const std::string_view usage_text;

} // namespace layout

#endif
