#ifndef LAYOUT_TRACE_HPP
#define LAYOUT_TRACE_HPP

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

// What a trace of the demonstration says about the memory it built and used.
struct Row {
    std::uint64_t address = 0;           // the row object
    std::vector<std::uint64_t> elements; // its element block, one per element
};

enum class Ending {
    torn_down,         // the value line, "Array2", then one "Array1" per row
    out_of_range,      // "Out of index range" ended the run
    allocation_failed, // construction stopped; the rows built were destroyed
};

struct Trace {
    std::uint64_t table = 0; // the row table
    std::vector<Row> rows;
    std::size_t columns = 0;        // elements in every row
    std::size_t writes = 0;         // fill lines, in row-major order from [0][0]
    std::optional<long long> value; // the value read back from [1][1]
    Ending ending = Ending::torn_down;
};

// A trace that breaks a promise: the 1-based line, and what was expected there.
class TraceError : public std::runtime_error {
public:
    TraceError(std::size_t line, const std::string& expected);
    [[nodiscard]] std::size_t line() const noexcept { return line_number; }

private:
    std::size_t line_number;
};

// An address as the trace writes it: lowercase hexadecimal, no prefix.
std::string address_text(std::uint64_t address);

// Reads a whole trace, with LF or CRLF line ends; throws TraceError.
Trace parse(std::string_view text);

// The row and element that read back the value line.
constexpr std::size_t read_row = 1;
constexpr std::size_t read_column = 1;

// A Graphviz DOT picture of the trace.
std::string to_dot(const Trace& trace);

// One line, such as "4 rows x 2 elements, 8 writes, every address matched, torn down".
std::string summary(const Trace& trace);

} // namespace layout

#endif
