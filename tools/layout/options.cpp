#include "options.hpp"

namespace layout {

const std::string_view usage_text = "usage: array_layout [--check | --html] [trace-file]\n"
                                    "Reads a trace of array_demo from trace-file, or from standard input when\n"
                                    "it is absent or -, checks it, and writes to standard output:\n"
                                    "  (no option)  the memory it describes, as a Graphviz DOT picture\n"
                                    "  --check      one line that sums the run up\n"
                                    "  --html       one self-contained page that replays the run line by line\n"
                                    "  --help       this text\n"
                                    "Status: 0 done, 1 the trace is refused, 2 no trace could be read.\n";

std::optional<Options> parse_options(const std::vector<std::string_view>& args)
{
    Options options;
    bool output_chosen = false;
    for (const auto arg : args) {
        if (arg == "--help") {
            return Options{true, Output::dot, std::nullopt};
        }
        if ((arg == "--check" || arg == "--html") && !output_chosen) {
            options.output = arg == "--check" ? Output::check : Output::html;
            output_chosen = true;
        } else if (arg.empty() || (arg.front() == '-' && arg != "-") || options.path) {
            return std::nullopt;
        } else {
            options.path = std::string(arg);
        }
    }
    return options;
}

} // namespace layout
