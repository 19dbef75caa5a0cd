// array_layout: checks a trace of the demonstration and draws the memory it
// describes as a Graphviz DOT picture; with --check, sums it up in a line;
// with --html, writes a page that replays it line by line.
//   array_demo | array_layout | dot -Tsvg -o build/layout.svg
//   array_demo | array_layout --html > build/run.html
#include "dot.hpp"
#include "html.hpp"
#include "options.hpp"
#include "trace.hpp"
#include "wording.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr int done = EXIT_SUCCESS;
constexpr int failed = 1;            // a refused trace, or output that could not be written
constexpr int usage_or_no_input = 2; // a command line the tool does not take, or no trace to read

// Through C's stdio, whose error indicator every standard library sets on a
// failed read (a folder as standard input, say); some iostreams take that
// for the end of the input.
std::optional<std::string> read_all(std::FILE* in)
{
    constexpr std::size_t chunk_size = 1 << 16;
    std::string text;
    std::vector<char> chunk(chunk_size);
    for (std::size_t got = 0; (got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0;) {
        text.append(chunk.data(), got);
    }
    if (std::ferror(in) != 0) {
        return std::nullopt;
    }
    return text;
}

bool stdin_is_terminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(fileno(stdin)) != 0;
#endif
}

int usage_error(std::string_view problem)
{
    std::cerr << "array_layout: " << problem << "\n" << layout::usage_text;
    return usage_or_no_input;
}

int written(std::string_view output)
{
    std::cout << output;
    if (!std::cout.flush()) {
        std::cerr << "array_layout: cannot write to standard output\n";
        return failed;
    }
    return done;
}

std::string output_of(const layout::Trace& trace, layout::Output output)
{
    switch (output) {
    case layout::Output::check:
        return layout::summary(trace) + "\n";
    case layout::Output::html:
        // A page too large is refused before its replay is built.
        layout::refuse_past_page_size(trace);
        return layout::to_html(layout::Replay(trace));
    case layout::Output::dot:
        break;
    }
    return layout::to_dot(layout::Replay(trace));
}

} // namespace

int main(int argc, char** argv)
{
#if defined(SIGPIPE)
    // A reader that has gone away is a failed write, reported as such, not a silent death.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif
    const std::vector<std::string_view> args(argv + 1,
                                             argv + argc); // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    layout::Options options;
    try {
        options = layout::parse_options(args);
    } catch (const layout::UsageError& error) {
        return usage_error(error.what());
    }
    if (options.help) {
        return written(layout::usage_text);
    }
    const std::optional<std::string>& path = options.path;

    std::optional<std::string> text;
    const std::string source = path && *path != "-" ? *path : "standard input";
    if (!path || *path == "-") {
        if (!path && stdin_is_terminal()) {
            return usage_error("no trace file given, and standard input is a terminal");
        }
        text = read_all(stdin);
    } else {
        // Some standard libraries open a folder and read it as empty: ask first.
        std::error_code error;
        if (std::filesystem::is_directory(*path, error)) {
            std::cerr << "array_layout: cannot read " << source << ": it is a folder\n";
            return usage_or_no_input;
        }
        const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path->c_str(), "rb"), &std::fclose);
        if (!file) {
            std::cerr << "array_layout: cannot open " << source << "\n";
            return usage_or_no_input;
        }
        text = read_all(file.get());
    }
    if (!text) {
        std::cerr << "array_layout: cannot read " << source << "\n";
        return usage_or_no_input;
    }

    try {
        return written(output_of(layout::parse(*text), options.output));
    } catch (const layout::Refusal& refusal) {
        std::cerr << "array_layout: " << refusal.what() << "\n";
        return failed;
    }
}
