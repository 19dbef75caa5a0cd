#ifndef LAYOUT_PROGRAM_HPP
#define LAYOUT_PROGRAM_HPP

#include "replay.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

// One of the program's own source files, as the tool was built from it.
struct SourceFile {
    std::string_view path; // from the repository's root, such as "src/arrays.hpp"
    std::string_view text;
};

// src/arrays.hpp and src/main.cpp, taken by the build from the tree the tool is built from.
std::span<const SourceFile> program_sources();

// One frame of the call stack, as a debugger shows it.
struct Frame {
    std::string function; // as a debugger names it: "Array1D::Array1D", "main"
    std::string_view file;
    std::size_t line{};      // the statement running: the one printing, or a call
    std::size_t last_line{}; // where that statement ends
    struct Value {
        std::string name;
        std::optional<long long> value; // nothing when the trace cannot show it
    };
    std::vector<Value> values; // int parameters, then int locals in scope
    std::string this_piece;    // what `this` points to, or nothing outside a member function
};

// The call stack at a trace line, innermost first, with every statement found
// in the program's own source. Throws std::runtime_error when the source no
// longer has a statement the trace comes from.
std::vector<Frame> stack_at(const Replay& replay, const Step& step);
// The same, found in other sources of the program.
std::vector<Frame> stack_at(const Replay& replay, const Step& step, std::span<const SourceFile> sources);

} // namespace layout

#endif
