#ifndef LAYOUT_PROGRAM_HPP
#define LAYOUT_PROGRAM_HPP

#include "replay.hpp"

#include <cstddef>
#include <memory>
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

// A text's lines, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text);

// One frame of the call stack, as a debugger shows it.
struct Frame {
    std::string function; // as a debugger names it: "Array1D::Array1D", "main"
    std::string_view file;
    // The code running, from column `first_column` of `line` to column
    // `last_column` of `last_line`, columns counted from 1 and both included:
    // the statement printing, the new- or delete-expression, or the call the
    // frame waits in.
    std::size_t line{};
    std::size_t last_line{};
    std::size_t first_column{};
    std::size_t last_column{};
    struct Value {
        std::string name;
        std::optional<long long> value; // nothing when the trace cannot show it
    };
    std::vector<Value> values; // int parameters, then int locals in scope
    // What `this` points to in a member function: main's array, or a row object.
    enum class Object { none, array, row };
    Object this_object = Object::none;
    std::size_t this_row{}; // the row object's row
};

// The program's sources, in which each statement the trace comes from is
// looked up once and then remembered.
class Program {
public:
    explicit Program(std::span<const SourceFile> sources = program_sources());
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    // The call stack at a trace line, innermost first. Throws
    // Refusal when the source no longer has a statement the trace
    // comes from.
    [[nodiscard]] std::vector<Frame> stack_at(const Replay& replay, const Step& step) const;

private:
    class Locator;
    std::unique_ptr<Locator> locator;
};

} // namespace layout

#endif
