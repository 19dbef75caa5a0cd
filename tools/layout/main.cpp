// array_layout: checks a trace of the demonstration and draws the memory it
// describes as a Graphviz DOT picture, or with --check, sums it up in a line.
//   array_demo | array_layout | dot -Tsvg -o layout.svg
#include "trace.hpp"

#include <cstdio>
#include <cstdlib>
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

int usage()
{
    std::cerr << "usage: array_layout [--check] [trace-file]\n";
    return unreadable;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1,
                                             argv + argc); // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    bool check = false;
    std::optional<std::string> path;
    for (const auto arg : args) {
        if (arg == "--check") {
            check = true;
        } else if (arg.empty() || (arg.front() == '-' && arg != "-") || path) {
            return usage();
        } else {
            path = std::string(arg);
        }
    }

    std::optional<std::string> text;
    const std::string source = path && *path != "-" ? *path : "standard input";
    if (!path || *path == "-") {
        std::ios::sync_with_stdio(false);
        text = read_all(std::cin);
    } else {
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
        std::cout << (check ? layout::summary(trace) + "\n" : layout::to_dot(trace));
        return std::cout.flush() ? EXIT_SUCCESS : unreadable;
    } catch (const layout::TraceError& error) {
        std::cerr << "array_layout: " << error.what() << "\n";
        return refused;
    }
}
