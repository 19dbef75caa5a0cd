/*
 * Turns the text that a run of array_demo prints into a Trace, and writes single lines of that
 * text back from addresses. parse hands the text to a Parser, which draws lines from Lines and
 * fills one Trace in a fixed order: table, construction, fill lines, ending, teardown. The order
 * matters because the fill lines are compared with addresses gathered during construction.
 * Construction and fill each stop at the first line they cannot use and return it, and the next
 * phase starts from that line. The first line that does not fit throws, so a Trace is returned
 * only when the whole text has been read and matched.
 */
#include "trace.hpp"

#include "wording.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace layout {

namespace {

constexpr int hex_base = 16;
constexpr std::uint64_t pointer_wide = 8;

} // namespace

std::string address_text(std::uint64_t address)
{
    // Two hexadecimal digits per byte hold the largest 64-bit value, so to_chars cannot run out of
    // room and its error code needs no check.
    std::array<char, 2 * sizeof address> digits{};
    const auto written = std::to_chars(digits.begin(), digits.end(), address, hex_base);
    return {digits.begin(), written.ptr};
}

// Accepts exactly the form address_text writes for a nonzero address, so an address has one
// spelling and lines can be compared as text. "0" is refused with the leading zeros, so no parsed
// address is zero.
std::optional<std::uint64_t> parse_address(std::string_view text)
{
    // from_chars would take uppercase digits and leading zeros too.
    if (text.empty() || text.front() == '0' || text.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t value{};
    // The digits are checked already, so the only failure left is overflow, as with a 1 followed
    // by sixteen zeros.
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value, hex_base);
    if (read.ec != std::errc()) {
        return std::nullopt; // wider than 64 bits
    }
    return value;
}

std::string table_line(std::uint64_t address)
{
    return std::string(format::table_prefix) + address_text(address);
}

std::string element_line(std::uint64_t address)
{
    return std::string(format::element_prefix) + address_text(address);
}

std::string fill_line(std::uint64_t element, std::uint64_t row)
{
    return std::string(format::fill_prefix) + address_text(element) + " " + address_text(row);
}

std::optional<std::size_t> rows_asked(const Trace& trace)
{
    return trace.ending == Ending::allocation_failed ? std::nullopt : std::optional(trace.rows.size());
}

std::optional<std::size_t> row_length(const Trace& trace)
{
    // The columns field is 0 both with no rows and with rows of no elements, so the rows decide:
    // three empty rows give 0, no rows give nothing.
    return trace.rows.empty() ? std::nullopt : std::optional(trace.columns);
}

std::optional<std::uint64_t> pointer_bytes(const Trace& trace)
{
    std::uint64_t highest = trace.table;
    for (const Row& row : trace.rows) {
        highest = std::max(highest, row.address);
        for (const std::uint64_t element : row.elements) {
            highest = std::max(highest, element);
        }
    }
    // One address is enough: ffffffff as the highest proves nothing, 100000000 proves 8-byte
    // pointers.
    if (highest > std::numeric_limits<std::uint32_t>::max()) {
        return pointer_wide;
    }
    return std::nullopt;
}

TraceError::TraceError(std::size_t line, const std::string& expected)
    : Refusal("line " + std::to_string(line) + ": expected " + expected), line_number(line)
{
}

EmptyTrace::EmptyTrace()
    : Refusal("the trace is empty: array_demo prints nothing when its first allocation, the row table's, fails")
{
}

namespace {

// A wrong prefix and a malformed address both give nothing, so a damaged line looks like a line of
// another kind and is refused by whichever check meets it next.
std::optional<std::uint64_t> after(std::string_view text, std::string_view prefix)
{
    if (!text.starts_with(prefix)) {
        return std::nullopt;
    }
    return parse_address(text.substr(prefix.size()));
}

// The lines of a trace, one at a time, all with the line end of the first.
class Lines {
public:
    explicit Lines(std::string_view text) : rest(text) {}

    // The next line, or nothing at the end of the trace.
    std::optional<std::string_view> next()
    {
        // A line end that closes the text leaves nothing behind it, so it adds no empty last line;
        // a blank line in the middle still comes back as an empty one.
        if (rest.empty()) {
            return std::nullopt;
        }
        // Counted before the line end is checked, so that a refusal names this line; reaching the
        // end of the text does not count.
        ++count;
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf) {
            line.remove_suffix(1);
        }
        // The first line sets the style for the rest. A last line without a line end counts as LF,
        // so it is refused after CRLF lines.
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
    // A view into the caller's text, as are the lines handed out, so that text must outlive the
    // parsing. The Trace keeps only numbers.
    std::string_view rest;
    std::size_t count = 0;
    std::optional<bool> style;
};

// Good for one run: the lines are used up as they are read, and the trace member collects the
// result across the phases.
class Parser {
public:
    explicit Parser(std::string_view text) : lines(text) {}

    Trace run()
    {
        auto line = lines.next();
        const auto table = line ? after(*line, format::table_prefix) : std::nullopt;
        if (!table) {
            throw TraceError(1, "the row table line " + quoted(std::string(format::table_prefix) + "<address>"));
        }
        trace.table = *table;
        line = construction();
        // Only the table was built before an allocation failed.
        if (!line && trace.rows.empty()) {
            trace.ending = Ending::allocation_failed;
            return trace;
        }
        // A row that failed to build: the rows before it are destroyed.
        if (line == format::row_destroyed && !trace.rows.empty()) {
            trace.ending = Ending::allocation_failed;
            // Construction has already read the first "Array1" as the line that stopped it, so
            // counting starts at 1: with three rows built, two more must follow.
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
        // Elements are printed before the row object that owns them, so they gather here until its
        // line closes the row. A row object line with nothing gathered closes a row of no
        // elements.
        Row row;
        for (auto line = lines.next();; line = lines.next()) {
            if (const auto element = line ? after(*line, format::element_prefix) : std::nullopt) {
                add_element(row, *element);
            } else if (const auto object = line ? after(*line, format::table_prefix) : std::nullopt) {
                close_row(row, *object);
            } else {
                // Once a row has an element, only another element or its row object line may
                // follow; the trace cannot stop or move on halfway through a row.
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
        // Row 0 may have any length, since it sets the length for the others. If it has 2
        // elements, a third element line in row 1 is refused here, at the surplus line.
        if (r > 0 && row.elements.size() == trace.columns) {
            wrong("the row object line of row " + std::to_string(r) + " after its " +
                  counted(trace.columns, "element"));
        }
        // Only neighbours within a row are held to this step: after 100 must come 104. Separate
        // rows may lie anywhere.
        if (!row.elements.empty() && element != row.elements.back() + int_bytes) {
            wrong("element " + cell_name(r, row.elements.size()) + " at " +
                  address_text(row.elements.back() + int_bytes) + ", " + std::to_string(int_bytes) +
                  " above the element before it");
        }
        row.elements.push_back(element);
    }

    void close_row(Row& row, std::uint64_t object)
    {
        // Surplus elements were refused as they were added, so this catches a row that is too
        // short.
        if (!trace.rows.empty() && row.elements.size() != trace.columns) {
            wrong("an element line: every row has " + counted(trace.columns, "element"));
        }
        // Sets the length at row 0; for later rows the check above makes it the same value again.
        trace.columns = row.elements.size();
        row.address = object;
        trace.rows.push_back(row);
        row = Row();
    }

    // The fill lines, each naming the next element in row-major order.
    std::optional<std::string_view> fill_lines(std::optional<std::string_view> line)
    {
        // Zero when there are no rows or no columns; the loop is then skipped, so the divisions by
        // columns never see a zero.
        const std::size_t total = trace.rows.size() * trace.columns;
        for (; trace.writes < total; line = lines.next()) {
            // With 2 columns, write 3 falls on row 1, element 1.
            const std::size_t i = trace.writes / trace.columns;
            const std::size_t j = trace.writes % trace.columns;
            const Row& row = trace.rows[i];
            // Addresses have one way to be written, so the line has one text.
            const std::string want = fill_line(row.elements[j], row.address);
            // A missing line compares unequal as well, so a trace that ends during the fill is
            // refused here, at the line after its last.
            if (line != want) {
                refuse(line, "the fill line of " + cell_name(i, j) + ", " + quoted(want));
            }
            ++trace.writes;
        }
        return line;
    }

    // After the fill: the value and the teardown, or the index message.
    void ending(std::optional<std::string_view> line)
    {
        // Both indexes must exist, so the array needs at least 2 rows and 2 columns; a 4 x 1 or 1
        // x 4 trace must end with the index message instead.
        const bool readable = trace.rows.size() > read_row && trace.columns > read_column;
        const std::string value_expected =
            "the value 1 read back from " + cell_name(read_row, read_column) + ", which this array has";
        const std::string message_expected =
            quoted(format::out_of_range) + ": this array has no element " + cell_name(read_row, read_column);
        if (!readable) {
            if (line != format::out_of_range) {
                refuse(line, message_expected);
            }
            trace.ending = Ending::out_of_range;
            // Reading one more line moves the line number on, so the refusal names the surplus
            // line.
            if (lines.next()) {
                wrong("the end of the trace after " + quoted(format::out_of_range));
            }
            return;
        }
        if (line != format::value) {
            refuse(line, value_expected);
        }
        line = lines.next();
        if (line != format::array_destroyed) {
            refuse(line, quoted(format::array_destroyed));
        }
        teardown(0);
        trace.ending = Ending::torn_down;
    }

    // One "Array1" per row, then the end; `seen` of them are read already.
    void teardown(std::size_t seen)
    {
        // Takes exactly one line for each row still to be destroyed; a trace with too few is
        // refused with the number of "Array1" lines already seen.
        for (; seen < trace.rows.size(); ++seen) {
            const auto line = lines.next();
            if (line != format::row_destroyed) {
                refuse(line, quoted(format::row_destroyed) + " for row " + std::to_string(seen));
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
    if (text.empty()) {
        throw EmptyTrace();
    }
    return Parser(text).run();
}

} // namespace layout
