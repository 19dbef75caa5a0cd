#ifndef LAYOUT_TRACE_HPP
#define LAYOUT_TRACE_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

// The lines array_demo prints, as it prints them.
namespace format {
constexpr std::string_view table_prefix = "[2]   "; // the row table, and each row object
constexpr std::string_view element_prefix = "[1]            ";
constexpr std::string_view fill_prefix = "main   "; // then the element's address, a space, its row object's
constexpr std::string_view value = "1";
constexpr std::string_view out_of_range = "Out of index range";
constexpr std::string_view array_destroyed = "Array2";
constexpr std::string_view row_destroyed = "Array1";
} // namespace format

// An address as the trace writes it: lowercase hexadecimal, no prefix, no leading zero.
std::string address_text(std::uint64_t address);
// The address that text writes, or nothing when it is not written so.
std::optional<std::uint64_t> parse_address(std::string_view text);

std::string table_line(std::uint64_t address); // the row table's line, and each row object's
std::string element_line(std::uint64_t address);
std::string fill_line(std::uint64_t element, std::uint64_t row);

// Every platform the trace comes from has a 4-byte int; the parser holds each
// row's elements to that step.
constexpr std::uint64_t int_bytes = 4;

// The row and element that the value line reads back.
constexpr std::size_t read_row = 1;
constexpr std::size_t read_column = 1;

// What a trace of the demonstration says about the memory it built and used.
struct Row {
    std::uint64_t address{};             // the row object
    std::vector<std::uint64_t> elements; // its element block, one per element
};

enum class Ending {
    torn_down,         // the value line, "Array2", then one "Array1" per row
    out_of_range,      // "Out of index range" ended the run
    allocation_failed, // construction stopped; the rows built were destroyed
};

struct Trace {
    std::uint64_t table{}; // the row table
    std::vector<Row> rows; // the rows built, in order
    std::size_t columns{}; // elements in every row; 0 when no row was built
    std::size_t writes{};  // fill lines, in row-major order from [0][0]
    Ending ending = Ending::torn_down;
};

// The row count main asked for, which a run whose construction failed never shows.
std::optional<std::size_t> rows_asked(const Trace& trace);
// The length of every row, which a trace without rows cannot show.
std::optional<std::size_t> row_length(const Trace& trace);
// The pointer width of the build that printed the trace, in bytes, where the
// trace proves it: an address above 32 bits. A trace of lower addresses may
// come from a 32-bit build or a 64-bit one.
std::optional<std::uint64_t> pointer_bytes(const Trace& trace);

// Any input the tool will not turn into an output, with the reason.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A trace that breaks a promise: the 1-based line, and what was expected there.
class TraceError : public Refusal {
public:
    TraceError(std::size_t line, const std::string& expected);
    [[nodiscard]] std::size_t line() const noexcept { return line_number; }

private:
    std::size_t line_number;
};

// No trace at all: what a run prints whose first allocation fails.
class EmptyTrace : public Refusal {
public:
    EmptyTrace();
};

// Reads a whole trace, with LF or CRLF line ends; throws TraceError or EmptyTrace.
Trace parse(std::string_view text);

} // namespace layout

#endif
