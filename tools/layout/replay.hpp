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
constexpr unsigned shown = 1U << 1;      // its address has been printed; a slot's, its table's
constexpr unsigned written = 1U << 2;    // a cell that main has written
constexpr unsigned read = 1U << 3;       // the cell main read back
constexpr unsigned destroying = 1U << 4; // an object whose destructor is running
constexpr unsigned released = 1U << 5;   // its storage has been given back with delete
constexpr unsigned ended = 1U << 6;      // main's a, whose lifetime is over: nothing was given back
constexpr unsigned dangling = 1U << 7;   // a pointer, a slot's or a row object's data, to a piece given back
constexpr unsigned uncertain = 1U << 8;  // the trace cannot tell whether it was ever allocated
constexpr unsigned reclaimed = 1U << 9;  // taken back by the operating system as the process ended
constexpr unsigned set = 1U << 10;       // a row object's fields set by its constructor; a slot holding its row object

// Bit k's name, as the page's style sheet knows it.
inline constexpr std::array names{
    std::string_view("allocated"), std::string_view("shown"),      std::string_view("written"),
    std::string_view("read"),      std::string_view("destroying"), std::string_view("released"),
    std::string_view("ended"),     std::string_view("dangling"),   std::string_view("uncertain"),
    std::string_view("reclaimed"), std::string_view("set")};

// The names of the bits set, separated by spaces.
std::string names_of(unsigned marks);
} // namespace mark

// The statement of the program that a step is at: the one that printed its
// line, or for a step the trace does not print, the one that allocates,
// releases, rethrows, handles or returns.
enum class Statement {
    table,                // Array2D's constructor, the row table's address
    element,              // Array1D's constructor, an element's address
    row_object,           // Array2D's constructor, a row object's address
    fill,                 // main, after writing an element
    value,                // main, the value read back
    array_destroyed,      // Array2D's destructor
    row_destroyed,        // Array1D's destructor, as release() destroys the rows
    row_out_of_range,     // Array2D's operator[], refusing the row
    element_out_of_range, // Array1D's operator[], refusing the element
    // Not printed:
    new_table,     // Array2D's constructor allocates the row table
    new_row,       // Array2D's constructor allocates a row object
    new_block,     // Array1D's constructor allocates its block
    store,         // Array2D's constructor stores a built row object's address in its slot
    row_unwound,   // the new-expression gives back a row object whose constructor threw
    write,         // main writes 1 into an element, before printing its address
    delete_block,  // Array1D's destructor gives back its block
    delete_row,    // release gives back a row object, its destructor done
    delete_table,  // release gives back the row table
    rethrown,      // the failed constructor passes the exception on
    handled,       // main's handler reports the failure
    array_ended,   // a's destructor has returned: main leaves the try block
    main_returned, // main returns its status
    exit_called,   // exit, after the index message, runs the atexit function
    process_ended, // the operating system takes back the process's memory: no statement
};

// The call of the global allocation functions that a statement makes, if any.
enum class Call { none, new_table, new_row, new_block, delete_block, delete_row, delete_table };
Call call_of(Statement statement) noexcept;

// Whether a step happens in every run that prints this trace. Where a row's
// construction failed, the trace cannot tell whether its row object's or its
// block's allocation was the one.
enum class Happens {
    always,
    may_fail,        // the row object's allocation: it failed, or it succeeded and the block's failed
    if_block_failed, // only when the block's allocation was the one that failed
};

// One step of the run, printed or not, and what it changes in the picture.
struct Step {
    std::string text{};    // the line, rebuilt from the parsed trace; for a step not printed, what happens
    std::string caption{}; // what it shows, in a learner's words: set as the step is added, from captions.hpp
    struct Change {
        std::size_t piece;
        unsigned marks; // the piece's marks from this step on
    };
    std::vector<Change> changes{};
    std::vector<std::size_t> focus{}; // the pieces the step is about; the first is kept in sight
    // The pieces of the heap map its caption names, by their first piece:
    // set as the step is added, from captions.hpp.
    std::vector<std::size_t> on_map{};
    std::vector<std::uint64_t> prints{}; // the addresses it prints
    Statement statement{};
    std::size_t row{}; // the row, and the element, the statement was at
    std::size_t column{};
    // The piece that `this` of the innermost member function points to.
    std::optional<std::size_t> this_piece{};
    bool printed = true;
    Happens happens = Happens::always;
    // Its place in the run, set as it is added: the printed lines up to it,
    // and, for a step not printed, which one it is after the last of them,
    // from 1: line 24 is 24 and 0, the step after it 24 and 1.
    std::size_t line{};
    std::size_t after{};
};

// A step's place as the page's address names it: "24" for line 24, "24.1"
// for the first step not printed after it, "0.1" for one before line 1.
std::string place_name(const Step& step);

// What a piece of the picture is, and of which row and element.
struct Role {
    enum class Kind { array, ending, table, slot, row, block, cell };
    Kind kind{};
    std::size_t row{};
    std::size_t column{};
    bool operator==(const Role&) const = default;
};
// As the page writes them: the kind "slot", the role "a", "table", "ending",
// "slot 1", "row 1", "block 1", "cell 1 0".
std::string_view kind_name(Role::Kind kind);
std::string role_name(const Role& role);

// The picture of a trace, step by step: every piece has its place from the
// start, and each step changes the marks of a few.
class Replay {
public:
    explicit Replay(Trace trace);

    [[nodiscard]] const Trace& trace() const noexcept { return run; }
    [[nodiscard]] std::size_t piece_count() const noexcept { return slot_piece(band_count()); }
    [[nodiscard]] const std::vector<Step>& steps() const noexcept { return all_steps; }
    // How many lines the trace prints.
    [[nodiscard]] std::size_t printed_lines() const noexcept { return all_steps.empty() ? 0 : all_steps.back().line; }

    // The marks of every piece once the first `steps` steps have been shown.
    [[nodiscard]] std::vector<unsigned> marks_after(std::size_t steps) const;

    // The rows drawn: those built, and in a run whose construction failed,
    // the row that failed.
    [[nodiscard]] std::size_t band_count() const noexcept;
    [[nodiscard]] bool failed_row(std::size_t row) const noexcept;

    // Where each piece stands: the table, the ending note, main's array, then
    // for each row its slot in the table, its row object and its cells; a
    // row of no elements has one piece for its empty block instead.
    static constexpr std::size_t table_piece = 0;
    static constexpr std::size_t ending_piece = 1;
    static constexpr std::size_t array_piece = 2;
    [[nodiscard]] std::size_t slot_piece(std::size_t row) const noexcept;
    [[nodiscard]] std::size_t row_piece(std::size_t row) const noexcept;
    [[nodiscard]] std::size_t cell_piece(std::size_t row, std::size_t column) const noexcept;
    [[nodiscard]] std::size_t block_piece(std::size_t row) const noexcept; // an empty block's
    // What each piece is, by its number.
    [[nodiscard]] Role role_of(std::size_t piece) const noexcept;

    // The first step of a statement, at a row and an element where given.
    [[nodiscard]] std::optional<std::size_t> first_step(Statement statement, std::optional<std::size_t> row = {},
                                                        std::optional<std::size_t> column = {}) const;

private:
    void construction();
    void allocate_row(std::size_t r);
    void element(std::size_t r, std::size_t k);
    void row_object(std::size_t r);
    void failed_allocation();
    void fill();
    void ending();
    void out_of_range();
    void teardown(bool failed);
    void add(Step step);
    // The piece's marks now, with some added and some taken away.
    [[nodiscard]] Step::Change changed(std::size_t piece, unsigned add, unsigned remove = 0) const;
    [[nodiscard]] std::vector<std::size_t> block_pieces(std::size_t row) const;
    [[nodiscard]] std::vector<Step::Change> block_changed(std::size_t row, unsigned add) const;

    Trace run;
    std::vector<Step> all_steps;
    std::vector<unsigned> current; // marks after the steps added so far
};

} // namespace layout

#endif
