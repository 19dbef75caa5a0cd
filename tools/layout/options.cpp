/*
 * Turns the command line into an Options in one pass from left to right, throwing UsageError at
 * the first argument that does not fit. No file is opened or looked for here, and "-" stays in
 * path as it came, for the caller to read as standard input.
 */
#include "options.hpp"

#include <string>

namespace layout {

const std::string_view usage_text = "usage: array_layout [--check | --html] [trace-file]\n"
                                    "Reads a trace of array_demo from trace-file, or from standard input when\n"
                                    "it is absent or -, checks it, and writes to standard output:\n"
                                    "  (no option)  the memory it describes, as a Graphviz DOT picture\n"
                                    "  --check      one line that sums the run up\n"
                                    "  --html       one self-contained page that replays the run line by line\n"
                                    "  -h, --help   this text\n"
                                    "Status:\n"
                                    "  0  done\n"
                                    "  1  the trace is refused, or the output could not be written\n"
                                    "  2  a usage error, or no trace could be read\n";

namespace {

// Takes check or html; dot is what holds without an option, so it has no name here.
std::string option_name(Output output)
{
    return output == Output::check ? "--check" : "--html";
}

} // namespace

Options parse_options(const std::vector<std::string_view>& args)
{
    Options options;
    // Kept apart from options.output, whose default of dot cannot tell whether an option was
    // given.
    std::optional<Output> chosen;
    for (const auto arg : args) {
        // Ends the pass at once: what follows goes unchecked and what came before is dropped, but
        // an earlier bad argument has already thrown.
        if (arg == "--help" || arg == "-h") {
            return Options{true, Output::dot, std::nullopt};
        }
        if (arg == "--check" || arg == "--html") {
            const Output output = arg == "--check" ? Output::check : Output::html;
            if (chosen == output) {
                throw UsageError(option_name(output) + " is given twice");
            }
            if (chosen) {
                throw UsageError("--check and --html cannot be combined");
            }
            chosen = output;
            options.output = output;
        } else if (arg.empty()) {
            throw UsageError("an empty argument where a trace file's name belongs");
        } else if (arg.front() == '-' && arg != "-") {
            throw UsageError("unknown option " + std::string(arg));
        } else if (options.path) {
            throw UsageError("more than one input file");
        } else {
            // The emptiness test above must stay ahead of front(), which needs a character.
            options.path = std::string(arg);
        }
    }
    return options;
}

} // namespace layout
