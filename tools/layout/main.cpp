// array_layout: checks a trace of the demonstration and draws the memory it
// describes as a Graphviz DOT picture; with --check, sums it up in a line;
// with --html, writes a page that replays it line by line.
//   array_demo | array_layout | dot -Tsvg -o layout.svg
//   array_demo | array_layout --html > run.html
#include "options.hpp"
#include "page.hpp"
#include "trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int refused = 1;
constexpr int unreadable = 2;

// Reads through istream::read, which reports a failed read (a directory, say)
// as badbit; copying the stream buffer would swallow the error.
std::optional<std::string> read_all(std::istream& in)
{
    constexpr std::size_t chunk_size = 1 << 16;
    std::string text;
    std::vector<char> chunk(chunk_size);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

int usage_error()
{
    std::cerr << layout::usage_text;
    return unreadable;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1,
                                             argv + argc); // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    const std::optional<layout::Options> options = layout::parse_options(args);
    if (!options) {
        return usage_error();
    }
    if (options->help) {
        std::cout << layout::usage_text;
        return std::cout.flush() ? EXIT_SUCCESS : unreadable;
    }
    const std::optional<std::string>& path = options->path;

    std::optional<std::string> text;
    const std::string source = path && *path != "-" ? *path : "standard input";
    if (!path || *path == "-") {
        std::ios::sync_with_stdio(false);
        text = read_all(std::cin);
    } else {
        // Some standard libraries open a folder and read it as empty: ask first.
        std::error_code error;
        if (std::filesystem::is_directory(*path, error)) {
            std::cerr << "array_layout: cannot read " << source << ": it is a folder\n";
            return unreadable;
        }
        std::ifstream file(*path, std::ios::binary);
        if (!file) {
            std::cerr << "array_layout: cannot open " << source << "\n";
            return unreadable;
        }
        text = read_all(file);
    }
    if (!text) {
        std::cerr << "array_layout: cannot read " << source << "\n";
        return unreadable;
    }

    try {
        const layout::Trace trace = layout::parse(*text);
        switch (options->output) {
        case layout::Output::dot:
            std::cout << layout::to_dot(trace);
            break;
        case layout::Output::check:
            std::cout << layout::summary(trace) << "\n";
            break;
        case layout::Output::html:
            std::cout << layout::to_html(trace);
            break;
        }
        return std::cout.flush() ? EXIT_SUCCESS : unreadable;
    } catch (const layout::TraceError& error) {
        std::cerr << "array_layout: " << error.what() << "\n";
        return refused;
    } catch (const layout::PageTooLarge& error) {
        std::cerr << "array_layout: " << error.what() << "\n";
        return refused;
    }
}
