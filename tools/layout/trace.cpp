#include "trace.hpp"

#include <sstream>
#include <string>
#include <string_view>

namespace layout {

std::string address_text(std::uint64_t address)
{
    std::ostringstream text;
    text << std::hex << address;
    return text.str();
}

TraceError::TraceError(std::size_t line, const std::string& expected)
    : std::runtime_error("line " + std::to_string(line) + ": expected " + expected), line_number(line)
{
}

namespace {

constexpr std::string_view table_prefix = "[2]   ";
constexpr std::string_view element_prefix = "[1]            ";
constexpr std::string_view fill_prefix = "main   ";
constexpr std::string_view out_of_range_line = "Out of index range";
constexpr std::uint64_t int_size = 4;
constexpr std::size_t max_digits = 16;
constexpr unsigned hex_base = 16;
constexpr unsigned decimal_digits = 10;

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string cell(std::size_t row, std::size_t column)
{
    return "[" + std::to_string(row) + "][" + std::to_string(column) + "]";
}

// Lowercase hexadecimal, no prefix, no leading zero, at most 64 bits.
std::optional<std::uint64_t> address(std::string_view text)
{
    if (text.empty() || text.size() > max_digits || text.front() == '0') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a') + decimal_digits;
        } else {
            return std::nullopt;
        }
        value = value * hex_base + digit;
    }
    return value;
}

std::optional<std::uint64_t> after(std::string_view line, std::string_view prefix)
{
    if (line.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    return address(line.substr(prefix.size()));
}

struct Fill {
    std::uint64_t element;
    std::uint64_t row;
};

std::optional<Fill> fill(std::string_view line)
{
    if (line.substr(0, fill_prefix.size()) != fill_prefix) {
        return std::nullopt;
    }
    const std::string_view rest = line.substr(fill_prefix.size());
    const auto space = rest.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const auto element = address(rest.substr(0, space));
    const auto row = address(rest.substr(space + 1));
    if (!element || !row) {
        return std::nullopt;
    }
    return Fill{*element, *row};
}

// The lines of a trace, one at a time, all with the line end of the first.
class Lines {
public:
    explicit Lines(std::string_view text) : rest(text) {}

    // The next line, or nothing at the end of the trace.
    std::optional<std::string_view> next()
    {
        if (rest.empty()) {
            return std::nullopt;
        }
        ++count;
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf) {
            line.remove_suffix(1);
        }
        if (!style) {
            style = crlf;
        } else if (*style != crlf) {
            throw TraceError(count, *style ? "a CRLF line end, as on line 1" : "an LF line end, as on line 1");
        }
        return line;
    }

    // The number of the line last read; past the end, of the line that is missing.
    [[nodiscard]] std::size_t number() const noexcept { return count; }

private:
    std::string_view rest;
    std::size_t count = 0;
    std::optional<bool> style;
};

class Parser {
public:
    explicit Parser(std::string_view text) : lines(text) {}

    Trace run()
    {
        auto line = lines.next();
        const auto table = line ? after(*line, table_prefix) : std::nullopt;
        if (!table) {
            throw TraceError(1, "the row table line " + quoted("[2]   <address>"));
        }
        trace.table = *table;
        line = construction();
        // Only the table was built before an allocation failed.
        if (!line && trace.rows.empty()) {
            trace.ending = Ending::allocation_failed;
            return trace;
        }
        // A row that failed to build: the rows before it are destroyed.
        if (line == "Array1" && !trace.rows.empty()) {
            trace.ending = Ending::allocation_failed;
            teardown(1);
            return trace;
        }
        ending(fill_lines(line));
        return trace;
    }

private:
    [[noreturn]] void missing(const std::string& expected) const { throw TraceError(lines.number() + 1, expected); }
    [[noreturn]] void wrong(const std::string& expected) const { throw TraceError(lines.number(), expected); }
    // At the line just read, or past the end at the line that is missing.
    [[noreturn]] void refuse(std::optional<std::string_view> line, const std::string& expected) const
    {
        if (line) {
            wrong(expected);
        }
        missing(expected);
    }

    // Rows until a line that is neither an element nor a row object line.
    std::optional<std::string_view> construction()
    {
        Row row;
        for (auto line = lines.next();; line = lines.next()) {
            if (const auto element = line ? after(*line, element_prefix) : std::nullopt) {
                add_element(row, *element);
            } else if (const auto object = line ? after(*line, table_prefix) : std::nullopt) {
                close_row(row, *object);
            } else {
                if (!row.elements.empty()) {
                    refuse(line,
                           "another element line or the row object line of row " + std::to_string(trace.rows.size()));
                }
                return line;
            }
        }
    }

    void add_element(Row& row, std::uint64_t element) const
    {
        const std::size_t r = trace.rows.size();
        if (r > 0 && row.elements.size() == trace.columns) {
            wrong("the row object line of row " + std::to_string(r) + " after its " + std::to_string(trace.columns) +
                  " elements");
        }
        if (!row.elements.empty() && element != row.elements.back() + int_size) {
            wrong("element " + cell(r, row.elements.size()) + " at " + address_text(row.elements.back() + int_size) +
                  ", 4 above the element before it");
        }
        row.elements.push_back(element);
    }

    void close_row(Row& row, std::uint64_t object)
    {
        if (!trace.rows.empty() && row.elements.size() != trace.columns) {
            wrong("an element line: every row has " + std::to_string(trace.columns) + " elements");
        }
        trace.columns = row.elements.size();
        row.address = object;
        trace.rows.push_back(row);
        row = Row();
    }

    // The fill lines, each naming the next element in row-major order.
    std::optional<std::string_view> fill_lines(std::optional<std::string_view> line)
    {
        const std::size_t total = trace.rows.size() * trace.columns;
        for (; trace.writes < total; line = lines.next()) {
            const std::size_t i = trace.writes / trace.columns;
            const std::size_t j = trace.writes % trace.columns;
            const Row& row = trace.rows[i];
            const std::string expected =
                "the fill line of " + cell(i, j) + ", " +
                quoted("main   " + address_text(row.elements[j]) + " " + address_text(row.address));
            const auto f = line ? fill(*line) : std::nullopt;
            if (!f || f->element != row.elements[j] || f->row != row.address) {
                refuse(line, expected);
            }
            ++trace.writes;
        }
        return line;
    }

    // After the fill: the value and the teardown, or the index message.
    void ending(std::optional<std::string_view> line)
    {
        const bool readable = trace.rows.size() > read_row && trace.columns > read_column;
        const std::string value_expected =
            "the value 1 read back from " + cell(read_row, read_column) + ", which this array has";
        const std::string message_expected =
            quoted(out_of_range_line) + ": this array has no element " + cell(read_row, read_column);
        if (!readable) {
            if (line != out_of_range_line) {
                refuse(line, message_expected);
            }
            trace.ending = Ending::out_of_range;
            if (lines.next()) {
                wrong("the end of the trace after " + quoted(out_of_range_line));
            }
            return;
        }
        if (line != "1") {
            refuse(line, value_expected);
        }
        trace.value = 1;
        line = lines.next();
        if (line != "Array2") {
            refuse(line, quoted("Array2"));
        }
        teardown(0);
        trace.ending = Ending::torn_down;
    }

    // One "Array1" per row, then the end; `seen` of them are read already.
    void teardown(std::size_t seen)
    {
        for (; seen < trace.rows.size(); ++seen) {
            const auto line = lines.next();
            if (line != "Array1") {
                refuse(line, quoted("Array1") + " for row " + std::to_string(seen));
            }
        }
        if (lines.next()) {
            wrong("the end of the trace: every row has been destroyed");
        }
    }

    Lines lines;
    Trace trace;
};

} // namespace

Trace parse(std::string_view text)
{
    return Parser(text).run();
}

} // namespace layout
