/*
 * Works out the call stack that belongs to a step of the trace: function names, source lines and
 * variable values, innermost frame first. Source splits a file into lines and pairs its braces,
 * Locator searches it for a statement within one function and keeps what it found, and
 * Program::stack_at picks the frames for the step's statement and adds the values. Lines are found
 * by text and not by stored numbers, so the signatures and statements spelled out here must match
 * the sources letter for letter; a missing one makes the search throw std::runtime_error.
 */
#include "program.hpp"

#include "wording.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace layout {

// The result holds views, so the text must outlive it. A newline ends a line and starts none:
// "a\nb\n" gives a and b, and empty text gives no lines.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // For a last line without a newline, npos becomes the text's end. start then passes the
        // end by one, which stops the loop.
        const auto end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

namespace {

// A source file's lines, and the blocks its braces open and close.
class Source {
public:
    // lines is cut from the member file, not from the argument, and members are initialised in the
    // order of their declaration, so file must stay declared before lines.
    explicit Source(const SourceFile& source_file) : file(source_file), lines(lines_of(file.text)) { match_braces(); }

    [[nodiscard]] std::string_view path() const { return file.path; }

    // The first line from `from` to `to` that holds `text`; the statement
    // must be there, or the page would point at the wrong line.
    [[nodiscard]] std::size_t find(std::string_view text, std::size_t from, std::size_t to) const
    {
        // Line numbers count from 1 and both ends are included, hence the - 1 at each access; from
        // must be at least 1.
        const std::size_t last = std::min(to, lines.size());
        for (std::size_t line = from; line <= last; ++line) {
            if (lines[line - 1].find(text) != std::string_view::npos) {
                return line;
            }
        }
        throw std::runtime_error(std::string(file.path) + " has no \"" + std::string(text) +
                                 "\" where the trace "
                                 "says it printed");
    }

    // The lines of a function, from its signature to the brace that closes its body.
    [[nodiscard]] std::pair<std::size_t, std::size_t> function(std::string_view signature) const
    {
        const std::size_t first = find(signature, 1, lines.size());
        for (const auto& [open, close] : blocks) {
            if (open >= first) {
                return {first, close};
            }
        }
        throw std::runtime_error(std::string(file.path) + ": no body after \"" + std::string(signature) + "\"");
    }

    // The line of the brace that closes the innermost block holding `line`.
    [[nodiscard]] std::size_t block_end(std::size_t line) const
    {
        std::size_t end = lines.size();
        for (const auto& [open, close] : blocks) {
            if (open < line && close >= line) {
                end = std::min(end, close);
            }
        }
        return end;
    }

    // The last line of the statement that starts at `line`.
    [[nodiscard]] std::size_t statement_end(std::size_t line) const
    {
        while (line < lines.size() && lines[line - 1].find(';') == std::string_view::npos) {
            ++line;
        }
        return line;
    }

private:
    // Pairs the braces of the code, passing over strings, characters and comments.
    void match_braces()
    {
        std::vector<std::size_t> open;
        for (std::size_t number = 1; number <= lines.size(); ++number) {
            const std::string_view text = lines[number - 1];
            for (std::size_t k = 0; k < text.size(); ++k) {
                const char c = text[k];
                if (c == '/' && k + 1 < text.size() && text[k + 1] == '/') {
                    break;
                }
                if (c == '"' || c == '\'') {
                    for (++k; k < text.size() && text[k] != c; ++k) {
                        // Steps over the character after a backslash, so that an escaped quote
                        // does not end the literal and expose its braces to the count.
                        k += text[k] == '\\' ? 1U : 0U;
                    }
                } else if (c == '{') {
                    open.push_back(number);
                } else if (c == '}' && !open.empty()) {
                    blocks.emplace_back(open.back(), number);
                    open.pop_back();
                }
            }
        }
        // In the order the blocks open.
        std::sort(blocks.begin(), blocks.end());
    }

    SourceFile file;
    std::vector<std::string_view> lines;
    std::vector<std::pair<std::size_t, std::size_t>> blocks; // the lines of each '{' and its '}'
};

} // namespace

// The program's printing statements and calls, each found by its own text
// within the function that holds it, once.
class Program::Locator {
public:
    explicit Locator(std::span<const SourceFile> sources) : files(sources.begin(), sources.end()) {}

    // function is the name to show and no part of the key. The cached frame is copied out, so the
    // values that stack_at adds do not reach the cache.
    [[nodiscard]] Frame at(std::string function, const char* path, std::string_view signature,
                           std::string_view statement, std::size_t occurrence = 1) const
    {
        const std::string key = std::string(path) + '\n' + std::string(signature) + '\n' + std::string(statement) +
                                '\n' + std::to_string(occurrence);
        auto found = located.find(key);
        if (found == located.end()) {
            found = located.emplace(key, locate(path, signature, statement, occurrence)).first;
        }
        Frame frame = found->second;
        frame.function = std::move(function);
        return frame;
    }

    // main at the end of the block in which its array lives: where a debugger
    // places the call of the array's destructor.
    [[nodiscard]] Frame main_destroying_array() const
    {
        Frame frame = main_at("Array2D a(");
        frame.line = source("src/main.cpp").block_end(frame.line);
        frame.last_line = frame.line;
        return frame;
    }

    // main at the brace that closes it, as it returns.
    [[nodiscard]] Frame main_end() const
    {
        Frame frame = main_at("int main(");
        frame.line = source("src/main.cpp").function("int main(").second;
        // locate had run last_line on to the first semicolon after the signature, which says
        // nothing about the closing brace.
        frame.last_line = frame.line;
        return frame;
    }

    [[nodiscard]] Frame main_at(std::string_view statement) const
    {
        return at("main", "src/main.cpp", "int main(", statement);
    }

private:
    // Occurrences count from 1 and by line, as each search starts below the hit before. The bound
    // last makes a search throw rather than run on into another function.
    [[nodiscard]] Frame locate(const char* path, std::string_view signature, std::string_view statement,
                               std::size_t occurrence) const
    {
        const Source& file = source(path);
        const auto [first, last] = file.function(signature);
        std::size_t line = first;
        for (std::size_t k = 0; k < occurrence; ++k) {
            line = file.find(statement, k == 0 ? first : line + 1, last);
        }
        Frame frame;
        frame.file = file.path();
        frame.line = line;
        frame.last_line = file.statement_end(line);
        return frame;
    }

    [[nodiscard]] const Source& source(std::string_view path) const
    {
        const auto found =
            std::find_if(files.begin(), files.end(), [path](const Source& s) { return s.path() == path; });
        if (found == files.end()) {
            throw std::runtime_error("the tool holds no " + std::string(path));
        }
        return *found;
    }

    std::vector<Source> files;
    // mutable because at() fills it from const calls; threads that share a Program must therefore
    // take turns.
    mutable std::map<std::string, Frame> located; // by file, function, statement and occurrence
};

Program::Program(std::span<const SourceFile> sources) : locator(std::make_unique<Locator>(sources)) {}

// Defined here, where Locator is complete, because unique_ptr must see the whole type to delete
// it.
Program::~Program() = default;

std::vector<Frame> Program::stack_at(const Replay& replay, const Step& step) const
{
    const Locator& program = *locator;
    const Trace& trace = replay.trace();
    // A count that the trace cannot give stays an empty optional and goes into the frame as such,
    // not as 0.
    const auto as_value = [](std::optional<std::size_t> count) {
        return count ? std::optional<long long>(*count) : std::nullopt;
    };
    const std::optional<long long> n = as_value(rows_asked(trace));
    const std::optional<long long> m = as_value(row_length(trace));
    const auto r = static_cast<long long>(step.row);
    const auto k = static_cast<long long>(step.column);
    using Object = Frame::Object;
    const char* const arrays = "src/arrays.hpp";
    const std::string_view array1d = "explicit Array1D(int n)";
    const std::string_view array2d = "Array2D(int n, int m)";

    auto with = [](Frame frame, std::vector<Frame::Value> values, Object self = Object::none, std::size_t row = 0) {
        frame.values = std::move(values);
        frame.this_object = self;
        frame.this_row = row;
        return frame;
    };
    const auto constructor = [&](std::string_view statement, std::vector<Frame::Value> values) {
        return with(program.at("Array2D::Array2D", arrays, array2d, statement), std::move(values), Object::array);
    };
    const auto building_row = [&] { return constructor("new Array1D(", {{"n", n}, {"m", m}, {"r", r}}); };
    const bool failed = trace.ending == Ending::allocation_failed;
    // release() is called by the destructor, or by a constructor that failed.
    const auto releasing = [&](std::string_view statement, std::vector<Frame::Value> values) -> std::vector<Frame> {
        Frame release =
            with(program.at("Array2D::release", arrays, "void release()", statement), std::move(values), Object::array);
        // After a failed allocation release() runs under the constructor, where n and m are still
        // in scope; otherwise it runs under the destructor, called at the end of the array's
        // block.
        if (failed) {
            return {release, constructor("release();", {{"n", n}, {"m", m}}), program.main_at("Array2D a(")};
        }
        return {release, with(program.at("Array2D::~Array2D", arrays, "~Array2D()", "release();"), {}, Object::array),
                program.main_destroying_array()};
    };
    const auto in_row_destructor = [&](std::string_view statement) {
        // Array1D's destructor runs inside delete rows[r], so its frame goes in front of
        // release()'s and the rest of the stack is reused as it is.
        std::vector<Frame> frames = releasing("delete rows[r]", {{"r", r}});
        frames.insert(frames.begin(), with(program.at("Array1D::~Array1D", arrays, "~Array1D()", statement), {},
                                           Object::row, step.row));
        return frames;
    };
    const auto refusal = [&](std::string_view statement) {
        return program.at("index_out_of_range", arrays, "void index_out_of_range()", statement);
    };
    const auto refusing = [&] {
        // Decided from the trace, because exit_called does not tell which check failed. The row is
        // checked first: with read_row 2, an array of two rows stops in Array2D's operator, one of
        // three in Array1D's.
        if (trace.rows.size() <= read_row) {
            return with(
                program.at("Array2D::operator[]", arrays, "Array1D& operator[](int i)", "index_out_of_range();"),
                {{"i", static_cast<long long>(read_row)}}, Object::array);
        }
        return with(program.at("Array1D::operator[]", arrays, "int& operator[](int i)", "index_out_of_range();"),
                    {{"i", static_cast<long long>(read_column)}}, Object::row, read_row);
    };
    // Must spell the read as main's source does, since it is searched for there.
    const std::string read = "a" + cell_name(read_row, read_column);

    switch (step.statement) {
    case Statement::new_table:
        return {constructor("new Array1D*[", {{"n", n}, {"m", m}}), program.main_at("Array2D a(")};
    case Statement::table:
        return {constructor(quoted(std::string(format::table_prefix) + "%"), {{"n", n}, {"m", m}}),
                program.main_at("Array2D a(")};
    case Statement::new_row:
    case Statement::row_unwound:
        // Both steps stand at the new-expression, with no frame for the row's own constructor.
        return {building_row(), program.main_at("Array2D a(")};
    case Statement::new_block:
        // The row's constructor calls its parameter n, but what it receives is the array's m.
        return {with(program.at("Array1D::Array1D", arrays, array1d, "new int["), {{"n", m}}, Object::row, step.row),
                building_row(), program.main_at("Array2D a(")};
    case Statement::element:
        return {with(program.at("Array1D::Array1D", arrays, array1d, quoted(std::string(format::element_prefix) + "%")),
                     {{"n", m}, {"k", k}}, Object::row, step.row),
                building_row(), program.main_at("Array2D a(")};
    case Statement::row_object:
        // The constructor prints with this prefix in two places, first for the table and then for
        // a row object, so the second occurrence is wanted.
        return {
            with(program.at("Array2D::Array2D", arrays, array2d, quoted(std::string(format::table_prefix) + "%"), 2),
                 {{"n", n}, {"m", m}, {"r", r}}, Object::array),
            program.main_at("Array2D a(")};
    case Statement::fill:
        return {with(program.main_at(quoted(std::string(format::fill_prefix) + "%")), {{"i", r}, {"j", k}})};
    case Statement::value:
        return {program.main_at(read)};
    case Statement::array_destroyed:
        return {with(program.at("Array2D::~Array2D", arrays, "~Array2D()", quoted(format::array_destroyed)), {},
                     Object::array),
                program.main_destroying_array()};
    case Statement::row_destroyed:
        return in_row_destructor(quoted(format::row_destroyed));
    case Statement::delete_block:
        return in_row_destructor("delete[] data");
    case Statement::delete_row:
        return releasing("delete rows[r]", {{"r", r}});
    case Statement::delete_table:
        return releasing("delete[] rows", {});
    case Statement::rethrown:
        // release() has returned and the loop is over, so neither its frame nor r appears.
        return {constructor("throw;", {{"n", n}, {"m", m}}), program.main_at("Array2D a(")};
    case Statement::handled:
        return {program.main_at("could not allocate the array")};
    case Statement::array_ended:
        // The same line as while the destructor ran, but with main's frame alone.
        return {program.main_destroying_array()};
    case Statement::main_returned:
        return {program.main_end()};
    case Statement::row_out_of_range:
    case Statement::element_out_of_range:
        return {refusal(quoted(format::out_of_range)), refusing(), program.main_at(read)};
    case Statement::exit_called:
        return {refusal("std::exit("), refusing(), program.main_at(read)};
    case Statement::process_ended:
        // With the process gone there is no stack, and the caller gets an empty list.
        return {};
    }
    return {};
}

} // namespace layout
