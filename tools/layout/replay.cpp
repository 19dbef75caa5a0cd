#include "replay.hpp"

#include "wording.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace layout {

std::string mark::names_of(unsigned marks)
{
    std::string out;
    unsigned bit = 1;
    for (const auto name : names) {
        if ((marks & bit) != 0) {
            out += (out.empty() ? "" : " ") + std::string(name);
        }
        bit <<= 1U;
    }
    return out;
}

namespace {

std::string count_text(std::optional<std::size_t> count, std::string_view unknown)
{
    return count ? std::to_string(*count) : std::string(unknown);
}

// Where row r's block lies against row r - 1's, from their addresses, in
// either direction, and what lies in the gap between them that the trace shows.
std::string block_placement(const Trace& trace, std::size_t r)
{
    const std::uint64_t size = int_bytes * trace.columns;
    const std::uint64_t before = trace.rows[r - 1].elements.front();
    const std::uint64_t here = trace.rows[r].elements.front();
    const std::string mine = "Row " + std::to_string(r) + "'s block";
    const std::string other = row_name(r - 1) + "'s";
    // No two allocations share storage; a trace written by hand may say otherwise.
    if ((here > before ? here - before : before - here) < size) {
        return mine + " overlaps " + other + ", which no allocator would do.";
    }
    std::string out;
    std::uint64_t gap_start = 0;
    std::uint64_t gap_end = 0;
    if (here > before) {
        out = mine + " starts " + bytes(here - before) + " after " + other +
              ", at a higher address: " + bytes(here - before - size) + " past the end of that block.";
        gap_start = before + size;
        gap_end = here;
    } else {
        out = mine + " starts " + bytes(before - here) + " before " + other + ", at a lower address, and ends " +
              bytes(before - here - size) + " before that block starts.";
        gap_start = here + size;
        gap_end = before;
    }
    const std::uint64_t object = trace.rows[r].address;
    if (gap_start <= object && object < gap_end) {
        out += " Row object " + std::to_string(r) + " lies in that gap, beside storage this program did not ask for";
    } else {
        out += " The gap is storage this program did not ask for";
    }
    return out + ": each piece is an allocation of its own, placed where the allocator chose.";
}

// What the address map shows between row r's object and its block, from
// their addresses and, where the trace proves it, the object's size.
std::string object_and_block(const Trace& trace, std::size_t r)
{
    const std::uint64_t object = trace.rows[r].address;
    const std::uint64_t block = trace.rows[r].elements.front();
    const std::string name = "row object " + std::to_string(r);
    const std::optional<std::uint64_t> pointer = pointer_bytes(trace);
    // Only a trace written by hand can make two pieces overlap.
    const auto overlap = [](const std::string& first, const std::string& second, std::uint64_t by) {
        return " On the address map, " + first + " runs " + bytes(by) + " into " + second +
               ", which no allocator would do.";
    };
    if (block < object) {
        const std::uint64_t end = block + int_bytes * trace.columns;
        return end <= object ? " On the address map, its block ends " + bytes(object - end) + " before " + name +
                                   " starts: space this program's new did not allocate."
                             : overlap("its block", name, end - object);
    }
    if (!pointer) {
        return " On the address map, " + name + " starts " + bytes(block - object) +
               " before its block: its own 8 bytes (on a 32-bit build) or 16 (on a 64-bit one) among them.";
    }
    const std::uint64_t end = object + 2 * *pointer;
    return end <= block ? " On the address map, " + name + "'s " + bytes(2 * *pointer) + " end " + bytes(block - end) +
                              " before its block starts: space this program's new did not allocate."
                        : overlap(name, "its block", end - block);
}

} // namespace

Replay::Replay(Trace trace) : run(std::move(trace))
{
    current.resize(piece_count());

    construction();
    switch (run.ending) {
    case Ending::allocation_failed:
        failed_allocation();
        teardown(true);
        break;
    case Ending::out_of_range:
        fill();
        out_of_range();
        break;
    case Ending::torn_down:
        fill();
        ending();
        teardown(false);
        break;
    }
}

std::size_t Replay::band_count() const noexcept
{
    return run.rows.size() + (run.ending == Ending::allocation_failed ? 1 : 0);
}

bool Replay::failed_row(std::size_t row) const noexcept
{
    return run.ending == Ending::allocation_failed && row == run.rows.size();
}

std::size_t Replay::slot_piece(std::size_t row) const noexcept
{
    return array_piece + 1 + row * (std::max<std::size_t>(run.columns, 1) + 2);
}

std::size_t Replay::row_piece(std::size_t row) const noexcept
{
    return slot_piece(row) + 1;
}

std::size_t Replay::cell_piece(std::size_t row, std::size_t column) const noexcept
{
    return row_piece(row) + 1 + column;
}

std::size_t Replay::block_piece(std::size_t row) const noexcept
{
    return cell_piece(row, 0);
}

std::vector<unsigned> Replay::marks_after(std::size_t steps) const
{
    std::vector<unsigned> marks(piece_count());
    const auto shown = all_steps.begin() + static_cast<std::ptrdiff_t>(std::min(steps, all_steps.size()));
    for (auto step = all_steps.begin(); step != shown; ++step) {
        for (const auto& change : step->changes) {
            marks[change.piece] = change.marks;
        }
    }
    return marks;
}

std::string place_name(const Step& step)
{
    return std::to_string(step.line) + (step.printed ? "" : "." + std::to_string(step.after));
}

void Replay::add(Step step)
{
    for (const auto& change : step.changes) {
        current[change.piece] = change.marks;
    }
    const Step* const before = all_steps.empty() ? nullptr : &all_steps.back();
    step.line = (before != nullptr ? before->line : 0) + (step.printed ? 1 : 0);
    step.after = step.printed ? 0 : (before != nullptr && !before->printed ? before->after : 0) + 1;
    all_steps.push_back(std::move(step));
}

Step::Change Replay::changed(std::size_t piece, unsigned add, unsigned remove) const
{
    return {piece, (current[piece] & ~remove) | add};
}

// The cells of a row's block, or the one piece of an empty block.
// Every piece of a row's block, with marks added.
std::vector<Step::Change> Replay::block_changed(std::size_t row, unsigned add) const
{
    const std::vector<std::size_t> pieces = block_pieces(row);
    std::vector<Step::Change> changes(pieces.size());
    std::transform(pieces.begin(), pieces.end(), changes.begin(),
                   [this, add](std::size_t piece) { return changed(piece, add); });
    return changes;
}

Call call_of(Statement statement) noexcept
{
    switch (statement) {
    case Statement::new_table:
        return Call::new_table;
    case Statement::new_row:
        return Call::new_row;
    case Statement::new_block:
        return Call::new_block;
    case Statement::delete_block:
        return Call::delete_block;
    case Statement::row_unwound:
    case Statement::delete_row:
        return Call::delete_row;
    case Statement::delete_table:
        return Call::delete_table;
    default:
        return Call::none;
    }
}

std::vector<std::size_t> Replay::block_pieces(std::size_t row) const
{
    if (run.columns == 0) {
        return {block_piece(row)};
    }
    std::vector<std::size_t> pieces;
    for (std::size_t j = 0; j < run.columns; ++j) {
        pieces.push_back(cell_piece(row, j));
    }
    return pieces;
}

void Replay::construction()
{
    const std::size_t n = run.rows.size();
    const bool failed = run.ending == Ending::allocation_failed;
    const std::string count = count_text(rows_asked(run), "n");
    std::string caption = "main's a is being constructed. Array2D's constructor first allocates the row table with "
                          "new Array1D*[" +
                          count + "](): ";
    if (failed) {
        caption += "one slot per row, each set to nullptr by the (). This run failed while building " + row_name(n) +
                   ", so the trace never shows how many slots there are: only " +
                   (n == 0 ? "slot 0 is" : "slots 0 to " + std::to_string(n) + " are") + " drawn.";
    } else if (n == 0) {
        caption += "a table of no slots at all. Even so, new returns a real pointer, not nullptr: the table is an "
                   "allocation of its own.";
    } else {
        caption += n == 1 ? "1 slot, for the one row, set to nullptr by the (), before the row exists."
                          : counted(n, "slot") + ", one per row, each set to nullptr by the (), before any row exists.";
    }
    caption += " Its address is printed next.";
    std::vector<Step::Change> table{{table_piece, mark::allocated}, {array_piece, mark::allocated}};
    for (std::size_t r = 0; r < band_count(); ++r) {
        table.push_back({slot_piece(r), mark::allocated});
    }
    add({.text = "new Array1D*[" + count + "]()",
         .caption = std::move(caption),
         .changes = std::move(table),
         .focus = {table_piece},
         .statement = Statement::new_table,
         .this_piece = array_piece,
         .printed = false});

    add({.text = table_line(run.table),
         .caption =
             "Array2D's constructor prints the row table's address before it builds any row. main's a, in main's stack "
             "frame, holds that address in rows, and the row count in size." +
             std::string(n == 0 && !failed ? " This table has no slots, so there is no row to build." : ""),
         .changes = {changed(table_piece, mark::shown), changed(array_piece, mark::shown)},
         .focus = {table_piece},
         .prints = {run.table},
         .statement = Statement::table,
         .this_piece = array_piece});

    for (std::size_t r = 0; r < n; ++r) {
        allocate_row(r);
        for (std::size_t k = 0; k < run.columns; ++k) {
            element(r, k);
        }
        row_object(r);
    }
}

void Replay::allocate_row(std::size_t r)
{
    const std::string m = std::to_string(run.columns);
    add({.text = "new Array1D(" + m + "), row " + std::to_string(r),
         .caption = r == 0 ? "rows[0] = new Array1D(" + m +
                                 ") first asks operator new for the row object's own storage, enough for its data "
                                 "pointer and its size. Its address is printed only once its constructor returns."
                           : "The loop goes on to " + row_name(r) + ": new Array1D(" + m + ") allocates row object " +
                                 std::to_string(r) + "'s storage.",
         .changes = {changed(row_piece(r), mark::allocated)},
         .focus = {row_piece(r)},
         .statement = Statement::new_row,
         .row = r,
         .this_piece = array_piece,
         .printed = false});

    std::string caption;
    if (run.columns == 0) {
        caption = "Array1D's constructor begins, with this pointing at row object " + std::to_string(r) +
                  ", and allocates its block with new int[0](): no ints at all. Even so, new returns a real pointer, "
                  "an allocation of its own, whose address no line prints.";
    } else if (r == 0) {
        caption =
            "Array1D's constructor begins, with this pointing at the new row object, and allocates row 0's "
            "block with new int[" +
            m + "](): " +
            (run.columns == 1 ? "1 int, set to 0 by the ()." : m + " ints side by side, each set to 0 by the ().") +
            " The row object itself is still not printed.";
    } else {
        caption = "Row " + std::to_string(r) + "'s constructor allocates its block the same way.";
    }
    // data and size are set only once the new-expression has returned.
    add({.text = "new int[" + m + "](), row " + std::to_string(r),
         .caption = std::move(caption),
         .changes = block_changed(r, mark::allocated),
         .focus = {block_pieces(r).front()},
         .statement = Statement::new_block,
         .row = r,
         .this_piece = row_piece(r),
         .printed = false});
}

void Replay::element(std::size_t r, std::size_t k)
{
    const std::uint64_t address = run.rows[r].elements[k];
    std::string caption;
    if (k == 0) {
        caption = r == 0 ? "new int[] has returned, so data holds the block's address and size is set. Array1D's "
                           "constructor now prints the address of each element of its block: " +
                               cell_name(r, k) + " is the block's start."
                         : cell_name(r, k) + " is the start of " + row_name(r) + "'s block.";
    } else if (k == 1) {
        caption =
            cell_name(r, k) + " is " + bytes(int_bytes) + " after " + cell_name(r, 0) +
            (r == 0 ? ": an int takes " + bytes(int_bytes) + " here, and the elements of a block lie side by side."
                    : std::string("."));
    } else {
        caption = cell_name(r, k) + ", " + bytes(int_bytes) + " further on.";
    }
    // The first line of the constructor's body: data and size have been set.
    std::vector<Step::Change> changes{changed(cell_piece(r, k), mark::shown)};
    if (k == 0) {
        changes.push_back(changed(row_piece(r), mark::set));
    }
    add({.text = element_line(address),
         .caption = std::move(caption),
         .changes = std::move(changes),
         .focus = {cell_piece(r, k)},
         .prints = {address},
         .statement = Statement::element,
         .row = r,
         .column = k,
         .this_piece = row_piece(r)});
}

void Replay::row_object(std::size_t r)
{
    const std::size_t n = run.rows.size();
    const std::uint64_t address = run.rows[r].address;
    // The new-expression's value goes into the slot before the line prints
    // it. A row of no elements printed none: its fields are first drawn set here.
    std::vector<Step::Change> stored{changed(slot_piece(r), mark::shown)};
    if (run.columns == 0) {
        stored.push_back(changed(row_piece(r), mark::set));
    }
    add({.text = "rows[" + std::to_string(r) + "] = row object " + std::to_string(r),
         .caption = r == 0 ? "Array1D's constructor has returned, so new Array1D(" + std::to_string(run.columns) +
                                 ") gives row object 0's address, and the assignment stores it in slot 0, which "
                                 "held nullptr until now."
                           : "Row object " + std::to_string(r) + "'s address goes into slot " + std::to_string(r) + ".",
         .changes = std::move(stored),
         .focus = {slot_piece(r), row_piece(r)},
         .statement = Statement::store,
         .row = r,
         .this_piece = array_piece,
         .printed = false});
    std::string caption = r == 0 ? "Array2D prints row object 0's address, the one slot 0 now holds."
                                 : "Array2D prints row object " + std::to_string(r) + "'s address.";
    if (run.columns == 0) {
        caption += " Its block is empty, so its constructor printed no element lines.";
    } else if (r == 0) {
        caption += object_and_block(run, r);
    }
    if (run.columns > 0 && r > 0) {
        caption += " " + block_placement(run, r);
        if (r == 1 && run.ending != Ending::allocation_failed) {
            caption += " A built-in int[" + std::to_string(n) + "][" + std::to_string(run.columns) +
                       "] would be one block of " + bytes(int_bytes * n * run.columns) + ", its rows back to back.";
        }
    }
    // After the last row the array is built, unless building one more failed.
    if (r + 1 == n && run.ending != Ending::allocation_failed) {
        caption += " That was the last row: the array is built.";
    }
    add({.text = table_line(address),
         .caption = std::move(caption),
         .changes = {changed(row_piece(r), mark::shown)},
         .focus = {row_piece(r)},
         .prints = {address},
         .statement = Statement::row_object,
         .row = r,
         .this_piece = array_piece});
}

// The row that failed: the trace cannot tell whether its row object's
// allocation threw, or that succeeded and its block's threw.
void Replay::failed_allocation()
{
    const std::size_t k = run.rows.size();
    const std::string m = count_text(row_length(run), "m");
    const std::string object = "row object " + std::to_string(k);

    add({.text = "new Array1D(" + m + "), row " + std::to_string(k) + ": fails?",
         .caption = "The loop goes on to " + row_name(k) + ", and one of its two allocations fails. new Array1D(" + m +
                    ") asks for " + object +
                    "'s storage: either this allocation throws std::bad_alloc, or it succeeds and the block's "
                    "allocation throws. The trace cannot tell which: either way nothing more is printed for " +
                    row_name(k) + ".",
         .changes = {changed(row_piece(k), mark::allocated | mark::uncertain)},
         .focus = {row_piece(k)},
         .statement = Statement::new_row,
         .row = k,
         .this_piece = array_piece,
         .printed = false,
         .happens = Happens::may_fail});
    add({.text = "new int[" + m + "](): fails?",
         .caption = "If " + object + " was allocated, Array1D's constructor begins and new int[" + m + "]() asks for " +
                    row_name(k) +
                    "'s block: then this is the allocation that throws std::bad_alloc, and no block exists.",
         .focus = {row_piece(k)},
         .statement = Statement::new_block,
         .row = k,
         .this_piece = row_piece(k),
         .printed = false,
         .happens = Happens::if_block_failed});
    add({.text = "delete: row " + std::to_string(k) + "?",
         .caption = "In that case the new-expression itself gives " + object +
                    "'s storage back with operator delete, and no destructor runs: Array1D's constructor never "
                    "finished. Either way, slot " +
                    std::to_string(k) + " still holds nullptr, and the exception leaves the loop for catch (...).",
         .changes = {changed(row_piece(k), mark::released)},
         .focus = {row_piece(k)},
         .statement = Statement::row_unwound,
         .row = k,
         .this_piece = array_piece,
         .printed = false,
         .happens = Happens::if_block_failed});
}

void Replay::fill()
{
    for (std::size_t w = 0; w < run.writes; ++w) {
        const std::size_t i = w / run.columns;
        const std::size_t j = w % run.columns;
        const Row& row = run.rows[i];
        const std::string write = "a[" + std::to_string(i) + "][" + std::to_string(j) + "] = 1";
        std::string caption;
        if (w == 0) {
            caption = "main's loops run row by row, i outside and j inside, so the first write is to " +
                      cell_name(i, j) + ": " + write + "; replaces its 0 with 1.";
        } else if (j == 0) {
            caption = cell_name(i, j) + ": " + row_name(i - 1) + " is done, so i moves on to " + row_name(i) +
                      ", and 1 replaces its 0.";
        } else {
            caption = cell_name(i, j) + ": j moves along the row, and 1 replaces its 0.";
        }
        // How a[i][j] finds the element here, against one block's single
        // offset: said for the first two rows, since a page holds 64.
        if (j == 0 && i <= 1) {
            caption += " a[" + std::to_string(i) + "][0] reads slot " + std::to_string(i) +
                       " of the table, then that row object's data, then element 0. As one int[" +
                       std::to_string(run.rows.size()) + "][" + std::to_string(run.columns) + "], it would lie " +
                       bytes(int_bytes * i * run.columns) + " from the block's start: (" + std::to_string(i) + " × " +
                       std::to_string(run.columns) + " + 0) × " + std::to_string(int_bytes) + ", one offset.";
        }
        // The cell turns 1 at the assignment, before the line that prints it.
        add({.text = write,
             .caption = std::move(caption),
             .changes = {changed(cell_piece(i, j), mark::written)},
             .focus = {cell_piece(i, j), row_piece(i)},
             .statement = Statement::write,
             .row = i,
             .column = j,
             .printed = false});
        add({.text = fill_line(row.elements[j], row.address),
             .caption = w == 0 ? "printf takes both addresses, &a[0][0] and &a[0]: main prints the element's address "
                                 "beside its row object's, both printed while the array was built."
                               : "main prints " + cell_name(i, j) + "'s address beside " + row_name(i) + "'s object's.",
             .focus = {cell_piece(i, j), row_piece(i)},
             .prints = {row.elements[j], row.address},
             .statement = Statement::fill,
             .row = i,
             .column = j});
    }
}

void Replay::out_of_range()
{
    const bool no_row = run.rows.size() <= read_row;
    const std::string level = no_row ? "there is no row " + std::to_string(read_row) + ", so Array2D's operator[]"
                                     : "row " + std::to_string(read_row) + " has no element " +
                                           std::to_string(read_column) + ", so Array1D's operator[]";
    const std::size_t refusing = no_row ? array_piece : row_piece(read_row);
    add({.text = std::string(format::out_of_range),
         .caption = "main asks for " + cell_name(read_row, read_column) + ", but this array has " + rows_built(run) +
                    ": " + level + " calls index_out_of_range, which prints this message and calls exit.",
         .changes = {changed(ending_piece, mark::shown)},
         .focus = {refusing},
         .statement = no_row ? Statement::row_out_of_range : Statement::element_out_of_range,
         .row = read_row,
         .column = read_column,
         .this_piece = refusing});

    add({.text = "exit(EXIT_FAILURE)",
         .caption = "exit does not return. It runs check_output_written, which main registered with atexit, to flush "
                    "standard output, and ends the process with status 1. a's destructor never runs, so no Array2 or "
                    "Array1 line follows, and nothing is given back with delete.",
         .focus = {refusing},
         .statement = Statement::exit_called,
         .row = read_row,
         .column = read_column,
         .this_piece = refusing,
         .printed = false});

    std::vector<Step::Change> reclaimed;
    for (std::size_t piece = 0; piece < piece_count(); ++piece) {
        const bool heap = piece != array_piece && piece != ending_piece;
        if (heap && (current[piece] & (mark::allocated | mark::shown)) != 0 && (current[piece] & mark::released) == 0) {
            reclaimed.push_back(changed(piece, mark::reclaimed));
        }
    }
    reclaimed.push_back(changed(array_piece, mark::ended));
    // With no row built, the table is the only piece there is.
    const std::string pieces = run.rows.empty() ? "the row table, the one piece main's array allocated"
                                                : "the row table, the row objects and their blocks";
    add({.text = "the process ends",
         .caption = "The process has ended. The operating system takes back all of its memory at once, " + pieces +
                    " among it: the program gave none of it back, and a's lifetime ended with the process.",
         .changes = std::move(reclaimed),
         .focus = {table_piece},
         .statement = Statement::process_ended,
         .printed = false});
}

void Replay::ending()
{
    const std::size_t read = cell_piece(read_row, read_column);
    add({.text = std::string(format::value),
         .caption = "main reads " + cell_name(read_row, read_column) +
                    " back through both checked operators and prints its value, the 1 it wrote.",
         .changes = {changed(read, mark::read)},
         .focus = {read},
         .statement = Statement::value,
         .row = read_row,
         .column = read_column});
    add({.text = std::string(format::array_destroyed),
         .caption =
             "main returns 0 from inside the try block, and leaving that block destroys a: Array2D's destructor runs, "
             "with this pointing at a, and prints first. Then release() destroys the rows in order, from row 0.",
         .changes = {changed(table_piece, mark::destroying), changed(array_piece, mark::destroying)},
         .focus = {array_piece},
         .statement = Statement::array_destroyed,
         .this_piece = array_piece});
}

// One "Array1" per row, each followed by the two releases it leads to; then
// the table, with no line of its own, and how main ends.
void Replay::teardown(bool failed)
{
    const std::size_t n = run.rows.size();
    for (std::size_t r = 0; r < n; ++r) {
        const std::string object = "row object " + std::to_string(r);
        std::string caption;
        if (r == 0) {
            caption = failed ? "catch (...) in Array2D's constructor calls release(): no destructor will run for a, "
                               "whose constructor did not finish, so the constructor gives back what it built. "
                               "release() deletes row 0 first: Array1D's destructor runs, with this pointing at "
                               "row object 0, and prints before it gives anything back."
                             : "release() deletes row 0 first: Array1D's destructor runs, with this pointing at row "
                               "object 0, and prints before it gives anything back.";
        } else {
            caption = "Then " + row_name(r) + "'s destructor prints.";
        }
        add({.text = std::string(format::row_destroyed),
             .caption = std::move(caption),
             .changes = {changed(row_piece(r), mark::destroying)},
             .focus = {row_piece(r)},
             .statement = Statement::row_destroyed,
             .row = r,
             .this_piece = row_piece(r)});

        std::vector<Step::Change> block_released = block_changed(r, mark::released);
        block_released.push_back(changed(row_piece(r), mark::dangling));
        add({.text = "delete[] data, row " + std::to_string(r),
             .caption = r == 0 ? "Still inside the destructor, delete[] data gives row 0's block back to the "
                                 "allocator. Its ints are gone with it: the cells show no value now. data still holds "
                                 "the block's address: it dangles until the row object itself is given back."
                               : "delete[] data gives " + row_name(r) + "'s block back, and data dangles.",
             .changes = std::move(block_released),
             .focus = block_pieces(r),
             .statement = Statement::delete_block,
             .row = r,
             .this_piece = row_piece(r),
             .printed = false});
        add({.text = "delete rows[" + std::to_string(r) + "]",
             .caption = r == 0 ? "The destructor has returned, so delete gives row object 0's own storage back. Slot "
                                 "0 still holds its old address: a dangling pointer, which nothing uses again."
                               : "The destructor has returned, and delete gives " + object + "'s storage back: slot " +
                                     std::to_string(r) + " dangles too.",
             .changes = {changed(row_piece(r), mark::released, mark::destroying | mark::dangling),
                         changed(slot_piece(r), mark::dangling)},
             .focus = {row_piece(r), slot_piece(r)},
             .statement = Statement::delete_row,
             .row = r,
             .this_piece = array_piece,
             .printed = false});
    }

    // a's rows still holds the table's address: it dangles.
    std::vector<Step::Change> table{changed(table_piece, mark::released, mark::destroying),
                                    changed(array_piece, mark::dangling)};
    for (std::size_t r = 0; r < band_count(); ++r) {
        table.push_back(changed(slot_piece(r), mark::released, mark::dangling));
    }
    add({.text = "delete[] rows",
         .caption = failed ? "Last, release() gives the row table back with delete[] rows, its slots with it."
                           : "Last, release() gives the row table back with delete[] rows, its slots with it, with no "
                             "line of its own: everything this program allocated has now been given back.",
         .changes = std::move(table),
         .focus = {table_piece},
         .statement = Statement::delete_table,
         .this_piece = array_piece,
         .printed = false});

    if (failed) {
        add({.text = "throw;",
             .caption = "throw; passes std::bad_alloc on, out of Array2D's constructor. a's constructor never "
                        "finished, so a was never constructed, and no destructor runs for it: that is why no Array2 "
                        "line comes.",
             .changes = {changed(array_piece, mark::ended)},
             .focus = {array_piece},
             .statement = Statement::rethrown,
             .this_piece = array_piece,
             .printed = false});
        add({.text = "main's catch",
             .caption = "main's catch (const std::bad_alloc&) writes its message, \"error: could not allocate the "
                        "array\", to standard error, not to the trace.",
             .focus = {array_piece},
             .statement = Statement::handled,
             .printed = false});
    } else {
        add({.text = "~Array2D returns",
             .caption = "Array2D's destructor returns, and main leaves the try block: a's lifetime is over. a lives in "
                        "main's stack frame, so nothing goes back to the allocator; its storage stays part of the "
                        "frame until main returns.",
             .changes = {changed(array_piece, mark::ended, mark::destroying)},
             .focus = {array_piece},
             .statement = Statement::array_ended,
             .printed = false});
    }
    const std::string status = failed ? "1" : "0";
    add({.text = "main returns " + status,
         .caption = "main returns " + status +
                    ". exit then runs check_output_written, which main registered with atexit, to flush standard "
                    "output, and the process ends with status " +
                    status + ".",
         .changes = {changed(ending_piece, mark::shown)},
         .focus = {ending_piece},
         .statement = Statement::main_returned,
         .printed = false});
}

} // namespace layout
