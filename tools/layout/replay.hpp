#ifndef LAYOUT_REPLAY_HPP
#define LAYOUT_REPLAY_HPP

#include "trace.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

// What the picture shows of one piece of memory, as bits of a mark.
namespace mark {
constexpr unsigned allocated = 1U << 0;  // it exists, but its address is not printed yet
constexpr unsigned shown = 1U << 1;      // its address has been printed
constexpr unsigned written = 1U << 2;    // a cell that main has written
constexpr unsigned read = 1U << 3;       // the cell main read back
constexpr unsigned destroying = 1U << 4; // the array whose destructor has begun
constexpr unsigned released = 1U << 5;   // its storage has been given back

// Bit k's name, as the page's style sheet knows it.
inline constexpr std::array names{std::string_view("allocated"),  std::string_view("shown"),
                                  std::string_view("written"),    std::string_view("read"),
                                  std::string_view("destroying"), std::string_view("released")};

// The names of the bits set, separated by spaces.
std::string names_of(unsigned marks);
} // namespace mark

// Which statement of the program printed a line.
enum class Printer {
    table,               // Array2D's constructor, the row table's address
    element,             // Array1D's constructor, an element's address
    row_object,          // Array2D's constructor, a row object's address
    fill,                // main, after writing an element
    value,               // main, the value read back
    array_destroyed,     // Array2D's destructor
    row_destroyed,       // Array1D's destructor, as ~Array2D releases the rows
    row_given_back,      // Array1D's destructor, as a failed constructor releases the rows built
    row_out_of_range,    // Array2D's operator[], refusing the row
    element_out_of_range // Array1D's operator[], refusing the element
};

// One line of the trace, and what it changes in the picture.
struct Step {
    std::string text;    // the line, rebuilt from the parsed trace
    std::string caption; // what it shows, in a learner's words
    struct Change {
        std::size_t piece;
        unsigned marks; // the piece's marks from this line on
    };
    std::vector<Change> changes;
    std::vector<std::size_t> focus;    // the pieces the line is about; the first is kept in sight
    std::vector<std::uint64_t> prints; // the addresses it prints
    Printer printer;
    std::size_t row{}; // the row, and the element, the printing statement was at
    std::size_t column{};
    // The piece that `this` of the running member function points to, once
    // its address is printed: a row object's destructor or operator[].
    std::optional<std::size_t> this_piece{};
};

// The picture of a trace, line by line: every piece has its place from the
// start, and each line changes the marks of a few.
class Replay {
public:
    explicit Replay(Trace trace);

    [[nodiscard]] const Trace& trace() const noexcept { return run; }
    [[nodiscard]] std::size_t piece_count() const noexcept { return slot_piece(run.rows.size()); }
    [[nodiscard]] const std::vector<Step>& steps() const noexcept { return all_steps; }

    // The marks of every piece once the first `lines` lines have been shown.
    [[nodiscard]] std::vector<unsigned> marks_after(std::size_t lines) const;

    // Where each piece stands: the table, the ending note, main's array, then
    // for each row its slot in the table, its row object and its cells.
    static constexpr std::size_t table_piece = 0;
    static constexpr std::size_t ending_piece = 1;
    static constexpr std::size_t array_piece = 2;
    [[nodiscard]] std::size_t slot_piece(std::size_t row) const noexcept;
    [[nodiscard]] std::size_t row_piece(std::size_t row) const noexcept;
    [[nodiscard]] std::size_t cell_piece(std::size_t row, std::size_t column) const noexcept;

private:
    void construction();
    void element(std::size_t r, std::size_t k);
    void row_object(std::size_t r);
    void fill();
    void ending();
    void teardown(bool failed);
    void add(Step step);
    void release_row(std::size_t row, std::vector<Step::Change>& changes) const;
    void release_table(std::vector<Step::Change>& changes) const;

    Trace run;
    std::vector<Step> all_steps;
    std::vector<unsigned> current; // marks after the steps added so far
};

} // namespace layout

#endif
