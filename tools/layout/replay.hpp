#ifndef LAYOUT_REPLAY_HPP
#define LAYOUT_REPLAY_HPP

#include "trace.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

// What the picture shows of one piece of memory, as bits of a mark.
namespace mark {
constexpr unsigned shown = 1U << 0;      // its address has been printed
constexpr unsigned written = 1U << 1;    // a cell that main has written
constexpr unsigned read = 1U << 2;       // the cell main read back
constexpr unsigned destroying = 1U << 3; // the array whose destructor has begun
constexpr unsigned released = 1U << 4;   // its storage has been given back

// Bit k's name, as the page's style sheet knows it.
inline constexpr std::array names{std::string_view("shown"), std::string_view("written"), std::string_view("read"),
                                  std::string_view("destroying"), std::string_view("released")};

// The names of the bits set, separated by spaces.
std::string names_of(unsigned marks);
} // namespace mark

// One line of the trace, and what it changes in the picture.
struct Step {
    std::string text;    // the line, rebuilt from the parsed trace
    std::string caption; // what it shows, in a learner's words
    struct Change {
        std::size_t piece;
        unsigned marks; // the piece's marks from this line on
    };
    std::vector<Change> changes; // the first is the piece the line is about

    // The piece to keep in sight at this line.
    [[nodiscard]] std::size_t focus() const { return changes.front().piece; }
};

// The picture of a trace, line by line: every piece has its place from the
// start, and each line changes the marks of a few.
class Replay {
public:
    explicit Replay(Trace trace);

    [[nodiscard]] const Trace& trace() const noexcept { return run; }
    // The table, the ending note, then each row object followed by its cells.
    [[nodiscard]] std::size_t piece_count() const noexcept { return row_piece(run.rows.size()); }
    [[nodiscard]] const std::vector<Step>& steps() const noexcept { return all_steps; }

    // The marks of every piece once the first `lines` lines have been shown.
    [[nodiscard]] std::vector<unsigned> marks_after(std::size_t lines) const;

    // Where each piece stands in that order.
    static constexpr std::size_t table_piece = 0;
    static constexpr std::size_t ending_piece = 1;
    [[nodiscard]] std::size_t row_piece(std::size_t row) const noexcept;
    [[nodiscard]] std::size_t cell_piece(std::size_t row, std::size_t column) const noexcept;

private:
    void construction();
    void fill();
    void ending();
    void teardown(bool failed);
    void add(std::string text, std::string caption, std::vector<Step::Change> changes);
    void release_row(std::size_t row, std::vector<Step::Change>& changes);

    Trace run;
    std::vector<Step> all_steps;
    std::vector<unsigned> current; // marks after the steps added so far
};

} // namespace layout

#endif
