#include "program.hpp"

#include "wording.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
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

    // The first line from `from` to `to` that holds `text`, and the column
    // where it starts there; the statement must be there, or the page would
    // point at the wrong code.
    [[nodiscard]] std::pair<std::size_t, std::size_t> find(std::string_view text, std::size_t from,
                                                           std::size_t to) const
    {
        const std::size_t last = std::min(to, lines.size());
        for (std::size_t line = from; line <= last; ++line) {
            const std::size_t at = lines[line - 1].find(text);
            if (at != std::string_view::npos) {
                return {line, at + 1};
            }
        }
        throw Refusal(std::string(file.path) + " has no \"" + std::string(text) +
                      "\", which the page looks for to show where the run is: it follows only the statements "
                      "of the demonstration as written");
    }

    // The lines of a function, from its signature to the brace that closes its body.
    [[nodiscard]] std::pair<std::size_t, std::size_t> function(std::string_view signature) const
    {
        return {find(signature, 1, lines.size()).first, body_end(signature).first};
    }

    // The line and column of the brace that closes a function's body.
    [[nodiscard]] std::pair<std::size_t, std::size_t> body_end(std::string_view signature) const
    {
        const std::size_t first = find(signature, 1, lines.size()).first;
        const auto body =
            std::find_if(blocks.begin(), blocks.end(), [first](const Block& block) { return block.open >= first; });
        if (body != blocks.end()) {
            return {body->close, body->close_column};
        }
        throw Refusal(std::string(file.path) + ": no body after \"" + std::string(signature) + "\"");
    }

    // The line and column of the brace that closes the innermost block holding `line`.
    [[nodiscard]] std::pair<std::size_t, std::size_t> block_end(std::size_t line) const
    {
        // Of the blocks that hold it, the innermost opens last.
        const auto innermost = std::find_if(blocks.rbegin(), blocks.rend(), [line](const Block& block) {
            return block.open < line && block.close >= line;
        });
        if (innermost == blocks.rend()) {
            throw Refusal(std::string(file.path) + ": no block holds line " + std::to_string(line));
        }
        return {innermost->close, innermost->close_column};
    }

    // The line and column of the semicolon that ends the statement holding
    // column `column` of `line`.
    [[nodiscard]] std::pair<std::size_t, std::size_t> statement_end(std::size_t line, std::size_t column) const
    {
        for (std::size_t from = column - 1; line <= lines.size(); ++line, from = 0) {
            const std::size_t at = lines[line - 1].find(';', from);
            if (at != std::string_view::npos) {
                return {line, at + 1};
            }
        }
        throw Refusal(std::string(file.path) + ": a statement with no end");
    }

    // The column of the first character that is not a space.
    [[nodiscard]] std::size_t indent_end(std::size_t line) const
    {
        return std::min(lines[line - 1].find_first_not_of(' '), lines[line - 1].size()) + 1;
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
                        k += text[k] == '\\' ? 1U : 0U;
                    }
                } else if (c == '{') {
                    open.push_back(number);
                } else if (c == '}' && !open.empty()) {
                    blocks.push_back({open.back(), number, k + 1});
                    open.pop_back();
                }
            }
        }
        std::sort(blocks.begin(), blocks.end(), Block::opens_first);
    }

    // The line of a '{', and the line and column of its '}'.
    struct Block {
        std::size_t open;
        std::size_t close;
        std::size_t close_column;

        // In the order the blocks open; of two opening on one line, the outer first.
        static bool opens_first(const Block& a, const Block& b)
        {
            return a.open != b.open ? a.open < b.open : a.close > b.close;
        }
    };

    SourceFile file;
    std::vector<std::string_view> lines;
    std::vector<Block> blocks;
};

} // namespace

// What runs of the code found by its text: the text itself, a new- or
// delete-expression or a call, or the whole statement that holds it.
enum class Extent { code, statement };

// The program's printing statements and calls, each found by its own text
// within the function that holds it, once.
class Program::Locator {
public:
    explicit Locator(std::span<const SourceFile> sources) : files(sources.begin(), sources.end()) {}

    // With `after`, the code is looked for only on the lines after the one
    // that holds `after`.
    [[nodiscard]] Frame at(std::string function, const char* path, std::string_view signature, std::string_view text,
                           Extent extent, std::size_t occurrence = 1, std::string_view after = {}) const
    {
        const std::string key = std::string(path) + '\n' + std::string(signature) + '\n' + std::string(text) + '\n' +
                                std::to_string(occurrence) + (extent == Extent::code ? " code" : " statement") +
                                " after " + std::string(after);
        auto found = located.find(key);
        if (found == located.end()) {
            found = located.emplace(key, locate(path, signature, text, extent, occurrence, after)).first;
        }
        Frame frame = found->second;
        frame.function = std::move(function);
        return frame;
    }

    // main at the brace that ends the try block in which its array lives:
    // leaving the block destroys the array, and a debugger places the
    // destructor's call there. The catch beside it does not run.
    [[nodiscard]] Frame main_destroying_array() const
    {
        return main_at_brace(source("src/main.cpp").block_end(main_at("Array2D a(", Extent::code).line));
    }

    // main at the return that ends it: the one in the try block whose leaving
    // destroyed a, or the one in the handler, after its message. main has
    // other returns before them, which did not run.
    [[nodiscard]] Frame main_returning(bool failed) const
    {
        return failed ? main_at("return EXIT_FAILURE;", Extent::statement, "could not allocate the array")
                      : main_at("return 0;", Extent::statement, "Array2D a(");
    }

    [[nodiscard]] Frame main_at(std::string_view text, Extent extent, std::string_view after = {}) const
    {
        return at("main", "src/main.cpp", "int main(", text, extent, 1, after);
    }

private:
    [[nodiscard]] Frame main_at_brace(std::pair<std::size_t, std::size_t> brace) const
    {
        Frame frame = main_at("int main(", Extent::code);
        frame.line = frame.last_line = brace.first;
        frame.first_column = frame.last_column = brace.second;
        return frame;
    }

    [[nodiscard]] Frame locate(const char* path, std::string_view signature, std::string_view text, Extent extent,
                               std::size_t occurrence, std::string_view after) const
    {
        const Source& file = source(path);
        const auto [body, last] = file.function(signature);
        const std::size_t first = after.empty() ? body : file.find(after, body, last).first + 1;
        std::pair<std::size_t, std::size_t> where{first, 0};
        for (std::size_t k = 0; k < occurrence; ++k) {
            where = file.find(text, k == 0 ? first : where.first + 1, last);
        }
        Frame frame;
        frame.file = file.path();
        frame.line = where.first;
        if (extent == Extent::code) {
            frame.first_column = where.second;
            frame.last_line = frame.line;
            frame.last_column = where.second + text.size() - 1;
        } else {
            frame.first_column = file.indent_end(frame.line);
            std::tie(frame.last_line, frame.last_column) = file.statement_end(frame.line, where.second);
        }
        return frame;
    }

    [[nodiscard]] const Source& source(std::string_view path) const
    {
        const auto found =
            std::find_if(files.begin(), files.end(), [path](const Source& s) { return s.path() == path; });
        if (found == files.end()) {
            throw Refusal("the tool holds no " + std::string(path));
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
    const Frame declaring = program.main_at("Array2D a(MAX_X, MAX_Y)", Extent::code);
    const auto constructor = [&](std::string_view text, Extent extent, std::vector<Frame::Value> values,
                                 std::size_t occurrence = 1) {
        return with(program.at("Array2D::Array2D", arrays, array2d, text, extent, occurrence), std::move(values),
                    Object::array);
    };
    const auto building_row = [&] {
        return constructor("new Array1D(m)", Extent::code, {{"n", n}, {"m", m}, {"r", r}});
    };
    const auto printing = [](std::string_view prefix) { return quoted(std::string(prefix) + "%"); };
    const bool failed = trace.ending == Ending::allocation_failed;
    // release() is called by the destructor, or by a constructor that failed.
    const auto releasing = [&](std::string_view text, std::vector<Frame::Value> values) -> std::vector<Frame> {
        Frame release = with(program.at("Array2D::release", arrays, "void release()", text, Extent::code),
                             std::move(values), Object::array);
        if (failed) {
            return {release, constructor("release()", Extent::code, {{"n", n}, {"m", m}}), declaring};
        }
        return {
            release,
            with(program.at("Array2D::~Array2D", arrays, "~Array2D()", "release()", Extent::code), {}, Object::array),
            program.main_destroying_array()};
    };
    const auto in_row_destructor = [&](std::string_view text, Extent extent) {
        std::vector<Frame> frames = releasing("delete rows[r]", {{"r", r}});
        frames.insert(frames.begin(), with(program.at("Array1D::~Array1D", arrays, "~Array1D()", text, extent), {},
                                           Object::row, step.row));
        return frames;
    };
    const auto refusal = [&](std::string_view statement) {
        return program.at("index_out_of_range", arrays, "void index_out_of_range()", statement, Extent::statement);
    };
    // The row's operator[] refuses when there is such a row, the array's when not.
    const bool row_refused = trace.rows.size() <= read_row;
    const auto refusing = [&] {
        if (row_refused) {
            return with(program.at("Array2D::operator[]", arrays, "Array1D& operator[](int i)", "index_out_of_range()",
                                   Extent::code),
                        {{"i", static_cast<long long>(read_row)}}, Object::array);
        }
        return with(
            program.at("Array1D::operator[]", arrays, "int& operator[](int i)", "index_out_of_range()", Extent::code),
            {{"i", static_cast<long long>(read_column)}}, Object::row, read_row);
    };
    const std::string read = "a" + cell_name(read_row, read_column);
    // The call main waits in while an operator[] refuses: a[1] alone, or a[1][1].
    const auto reading = [&] {
        return program.main_at(row_refused ? "a[" + std::to_string(read_row) + "]" : read, Extent::code);
    };

    switch (step.statement) {
    case Statement::new_table:
        return {constructor("new Array1D*[block_length(n)]()", Extent::code, {{"n", n}, {"m", m}}), declaring};
    case Statement::table:
        return {constructor(printing(format::table_prefix), Extent::statement, {{"n", n}, {"m", m}}), declaring};
    case Statement::new_row:
    case Statement::row_unwound:
        return {building_row(), declaring};
    case Statement::new_block:
        return {with(program.at("Array1D::Array1D", arrays, array1d, "new int[block_length(n)]()", Extent::code),
                     {{"n", m}}, Object::row, step.row),
                building_row(), declaring};
    case Statement::element:
        return {
            with(program.at("Array1D::Array1D", arrays, array1d, printing(format::element_prefix), Extent::statement),
                 {{"n", m}, {"k", k}}, Object::row, step.row),
            building_row(), declaring};
    case Statement::store:
        return {constructor("rows[r] = new Array1D(m);", Extent::statement, {{"n", n}, {"m", m}, {"r", r}}), declaring};
    case Statement::write:
        return {with(program.main_at("a[i][j] = 1;", Extent::statement), {{"i", r}, {"j", k}})};
    case Statement::row_object:
        return {constructor(printing(format::table_prefix), Extent::statement, {{"n", n}, {"m", m}, {"r", r}}, 2),
                declaring};
    case Statement::fill:
        return {with(program.main_at(printing(format::fill_prefix), Extent::statement), {{"i", r}, {"j", k}})};
    case Statement::value:
        return {program.main_at(read, Extent::statement)};
    case Statement::array_destroyed:
        return {with(program.at("Array2D::~Array2D", arrays, "~Array2D()", quoted(format::array_destroyed),
                                Extent::statement),
                     {}, Object::array),
                program.main_destroying_array()};
    case Statement::row_destroyed:
        return in_row_destructor(quoted(format::row_destroyed), Extent::statement);
    case Statement::delete_block:
        return in_row_destructor("delete[] data", Extent::code);
    case Statement::delete_row:
        return releasing("delete rows[r]", {{"r", r}});
    case Statement::delete_table:
        return releasing("delete[] rows", {});
    case Statement::rethrown:
        return {constructor("throw;", Extent::statement, {{"n", n}, {"m", m}}), declaring};
    case Statement::handled:
        return {program.main_at("could not allocate the array", Extent::statement)};
    case Statement::array_ended:
        return {program.main_destroying_array()};
    case Statement::main_returned:
        return {program.main_returning(failed)};
    case Statement::row_out_of_range:
    case Statement::element_out_of_range:
        return {refusal(quoted(format::out_of_range)), refusing(), reading()};
    case Statement::exit_called:
        return {refusal("std::exit("), refusing(), reading()};
    case Statement::process_ended:
        return {};
    }
    return {};
}

} // namespace layout
