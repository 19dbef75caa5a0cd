/*
 * Builds the prose for one step of a run. caption switches on the kind of statement and passes the
 * trace, with the row and element where they matter, to a helper that joins fixed wording to that
 * run's counts and addresses. The helpers keep no state, yet their sentences lean on each other:
 * row 0 gets the full account and later rows a short one, so the texts read properly only in the
 * order of the run. named_on_map repeats the choices row_object makes about which pieces to
 * compare, and the two have to change together.
 */
#include "captions.hpp"

#include "wording.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace layout {

namespace {

std::string number(std::size_t value)
{
    return std::to_string(value);
}

// In a failed run trace.rows holds the rows that were built, so its size doubles as the index of
// the row that failed: with two rows built, row 2 is the one that threw. Several captions below
// rest on that reading.
bool failed_run(const Trace& trace)
{
    return trace.ending == Ending::allocation_failed;
}

} // namespace

// Only the start of the row object is tested, against a half-open gap. With 12-byte blocks at 100
// and 148 the gap runs from 112 up to 148: an object at 112 or 147 counts, one at 148 does not.
bool row_object_between_blocks(const Trace& trace, std::size_t r)
{
    // Row 0 has no row before it, and with no columns there is no first element for front() to
    // return, so these cases must be turned away before any address is read.
    if (r == 0 || r >= trace.rows.size() || trace.columns == 0) {
        return false;
    }
    const std::uint64_t size = int_bytes * trace.columns;
    const std::uint64_t before = trace.rows[r - 1].elements.front();
    const std::uint64_t here = trace.rows[r].elements.front();
    const std::uint64_t object = trace.rows[r].address;
    // min and max make the test the same whichever block lies lower. If the blocks touch or
    // overlap, gap_start is not below gap_end, and no address can pass.
    const std::uint64_t gap_start = std::min(before, here) + size;
    const std::uint64_t gap_end = std::max(before, here);
    return gap_start <= object && object < gap_end;
}

namespace {

// Where row r's block lies against row r - 1's, from their addresses, in
// either direction, and what lies in the gap between them that the trace shows.
std::string block_placement(const Trace& trace, std::size_t r)
{
    // The caller must pass r of at least 1 and a trace with columns, since both r - 1 and front()
    // are used unchecked. row_object calls this under just those conditions.
    const std::uint64_t size = int_bytes * trace.columns;
    const std::uint64_t before = trace.rows[r - 1].elements.front();
    const std::uint64_t here = trace.rows[r].elements.front();
    const std::string mine = "Row " + number(r) + "'s block";
    const std::string other = row_name(r - 1) + "'s";
    // No two allocations share storage; a trace written by hand may say otherwise.
    if ((here > before ? here - before : before - here) < size) {
        // The distance between the two starts is taken larger minus smaller, as the addresses are
        // unsigned. Blocks of 12 bytes that start 4 apart overlap; blocks that start exactly 12
        // apart do not.
        return mine + " overlaps " + other + ", which no allocator would do.";
    }
    // The early return above leaves a distance of at least size, so subtracting size cannot wrap.
    // With 12-byte blocks, the one before at 100 and this one at 148, the text says 48 bytes
    // after, and 36 past the end.
    std::string out = here > before
                          ? mine + " starts " + bytes(here - before) + " after " + other +
                                ", at a higher address: " + bytes(here - before - size) + " past the end of that block."
                          : mine + " starts " + bytes(before - here) + " before " + other +
                                ", at a lower address, and ends " + bytes(before - here - size) +
                                " before that block starts.";
    if (row_object_between_blocks(trace, r)) {
        out += " Row object " + number(r) + " lies in that gap, beside storage this program did not ask for";
    } else {
        out += " The gap is storage this program did not ask for";
    }
    return out + ": each piece is an allocation of its own, placed where the allocator chose.";
}

// What the address map shows between row r's object and its block, from
// their addresses and, where the trace proves it, the object's size.
std::string object_and_block(const Trace& trace, std::size_t r)
{
    // Called for row 0 of a trace that has columns, so front() has an element to return.
    const std::uint64_t object = trace.rows[r].address;
    const std::uint64_t block = trace.rows[r].elements.front();
    const std::string name = "row object " + number(r);
    const std::optional<std::uint64_t> pointer = pointer_bytes(trace);
    // Only a trace written by hand can make two pieces overlap.
    const auto overlap = [](const std::string& first, const std::string& second, std::uint64_t by) {
        return " On the address map, " + first + " runs " + bytes(by) + " into " + second +
               ", which no allocator would do.";
    };
    // A block at the object's own address runs into it, whatever the object's size.
    if (block <= object) {
        // With a 12-byte block at 100 and the object at 128, the block ends at 112, 16 bytes
        // before the object. With the object at 104 it runs 8 bytes into it. Comparing first picks
        // the unsigned subtraction that cannot wrap.
        const std::uint64_t end = block + int_bytes * trace.columns;
        return end <= object ? " On the address map, its block ends " + bytes(object - end) + " before " + name +
                                   " starts: space this program's new did not allocate."
                             : overlap("its block", name, end - object);
    }
    // Without a known pointer size the object's end is unknown too, so the text gives the distance
    // from start to start and says that the object's own bytes are part of it.
    if (!pointer) {
        return " On the address map, " + name + " starts " + bytes(block - object) +
               " before its block: its own 8 bytes (on a 32-bit build) or 16 (on a 64-bit one) among them.";
    }
    // The object is counted as two pointers wide, for its data pointer and its size. With 8-byte
    // pointers an object at 100 ends at 116: a block at 132 leaves 16 bytes between them, while a
    // block at 108 is overlapped by 8.
    const std::uint64_t end = object + 2 * *pointer;
    return end <= block ? " On the address map, " + name + "'s " + bytes(2 * *pointer) + " end " + bytes(block - end) +
                              " before its block starts: space this program's new did not allocate."
                        : overlap(name, "its block", end - block);
}

std::string new_table(const Trace& trace)
{
    const std::size_t n = trace.rows.size();
    std::string out = "main's a is being constructed. Array2D's constructor first allocates the row table with "
                      "new Array1D*[" +
                      count_text(rows_asked(trace), "n") + "](): ";
    // Failure is tested before n == 0, because a run that failed at row 0 has no rows built
    // either, though its table does have slots. The drawn slots run from 0 to n, the last being
    // the failed row's: two rows built means slots 0 to 2, three in all.
    if (failed_run(trace)) {
        out += "one slot per row, each set to nullptr by the (). This run failed while building " + row_name(n) +
               ", so the trace never shows how many slots there are: only " +
               range_text("slot", "0", number(n), n + 1) + std::string(by_number(n + 1, " is", " are")) + " drawn.";
    } else if (n == 0) {
        out += "a table of no slots at all. Even so, new returns a real pointer, not nullptr: the table is an "
               "allocation of its own.";
    } else {
        out += n == 1 ? "1 slot, for the one row, set to nullptr by the (), before the row exists."
                      : counted(n, "slot") + ", one per row, each set to nullptr by the (), before any row exists.";
    }
    return out + " Its address is printed next.";
}

std::string table(const Trace& trace)
{
    // An empty trace.rows alone does not mean a table without slots, as the first row may have
    // failed. The extra sentence therefore needs a run that did not fail as well.
    return "Array2D's constructor prints the row table's address before it builds any row. main's a, in main's stack "
           "frame, holds that address in rows, and the row count in size." +
           std::string(trace.rows.empty() && !failed_run(trace)
                           ? " This table has no slots, so there is no row to build."
                           : "");
}

// The row that failed: the trace cannot tell whether its row object's
// allocation threw, or that succeeded and its block's threw.
std::string new_failed_row(const Trace& trace, std::size_t k)
{
    const std::string m = count_text(row_length(trace), "m");
    return (k == 0 ? "The loop starts at row 0" : "The loop goes on to " + row_name(k)) +
           ", and one of its two allocations fails. new Array1D(" + m + ") asks for row object " + number(k) +
           "'s storage: either this allocation throws std::bad_alloc, or it succeeds and the block's "
           "allocation throws. The trace cannot tell which: either way nothing more is printed for " +
           row_name(k) + ".";
}

std::string new_row(const Trace& trace, std::size_t r)
{
    // The index one past the built rows stands for the failed row, which has no entry in
    // trace.rows. Its text must come from what was asked for, not from an address.
    if (failed_run(trace) && r == trace.rows.size()) {
        return new_failed_row(trace, r);
    }
    const std::string m = number(trace.columns);
    return r == 0 ? "rows[0] = new Array1D(" + m +
                        ") first asks operator new for the row object's own storage, enough for its data "
                        "pointer and its size. Its address is printed only once its constructor returns."
                  : "The loop goes on to " + row_name(r) + ": new Array1D(" + m + ") allocates row object " +
                        number(r) + "'s storage.";
}

std::string new_block(const Trace& trace, std::size_t r)
{
    if (failed_run(trace) && r == trace.rows.size()) {
        const std::string m = count_text(row_length(trace), "m");
        return "If row object " + number(r) + " was allocated, Array1D's constructor begins and new int[" + m +
               "]() asks for " + row_name(r) +
               "'s block: then this is the allocation that throws std::bad_alloc, and no block exists.";
    }
    const std::string m = number(trace.columns);
    // This comes before the test for row 0, so with no columns every built row gets the full
    // account of its empty block, and the short text at the end is left to later rows that have
    // ints.
    if (trace.columns == 0) {
        return "Array1D's constructor begins, with this pointing at row object " + number(r) +
               ", and allocates its block with new int[0](): no ints at all. Even so, new returns a real pointer, "
               "an allocation of its own, whose address no line prints.";
    }
    if (r == 0) {
        return "Array1D's constructor begins, with this pointing at the new row object, and allocates row 0's "
               "block with new int[" +
               m + "](): " +
               (trace.columns == 1 ? "1 int, set to 0 by the ()."
                                   : m + " ints side by side, each set to 0 by the ().") +
               " The row object itself is still not printed.";
    }
    return "Row " + number(r) + "'s constructor allocates its block the same way.";
}

std::string row_unwound(std::size_t k)
{
    // "In that case" refers back to the failed row's caption from new_block, which opens with the
    // condition that the row object was allocated. Reword one and the other has to be checked.
    return "In that case the new-expression itself gives row object " + number(k) +
           "'s storage back with operator delete, and no destructor runs: Array1D's constructor never "
           "finished. Either way, slot " +
           number(k) + " still holds nullptr, and the exception leaves the loop for catch (...).";
}

std::string element(const Trace& trace, std::size_t r, std::size_t k)
{
    if (k == 0) {
        return r == 0
                   ? "new int[] has returned, so data holds the block's address and size is set. Array1D's "
                     "constructor now prints the address of " +
                         std::string(by_number(trace.columns, "its block's one element", "each element of its block")) +
                         ": " + cell_name(r, k) + " is the block's start."
                   : cell_name(r, k) + " is the start of " + row_name(r) + "'s block.";
    }
    // Here and below the spacing is stated as int_bytes and not worked out from the trace's
    // addresses, so the wording holds for a trace whose elements lie that far apart.
    if (k == 1) {
        return cell_name(r, k) + " is " + bytes(int_bytes) + " after " + cell_name(r, 0) +
               (r == 0 ? ": an int takes " + bytes(int_bytes) + " here, and the elements of a block lie side by side."
                       : std::string("."));
    }
    return cell_name(r, k) + ", " + bytes(int_bytes) + " further on.";
}

std::string store(const Trace& trace, std::size_t r)
{
    // The assignment comes after the constructor has returned, so the slot is still nullptr while
    // the row is being built. That is why row_unwound can say the failed row's slot holds nullptr.
    return r == 0 ? "Array1D's constructor has returned, so new Array1D(" + number(trace.columns) +
                        ") gives row object 0's address, and the assignment stores it in slot 0, which "
                        "held nullptr until now."
                  : "Row object " + number(r) + "'s address goes into slot " + number(r) + ".";
}

std::string row_object(const Trace& trace, std::size_t r)
{
    const std::size_t n = trace.rows.size();
    std::string out = r == 0 ? "Array2D prints row object 0's address, the one slot 0 now holds."
                             : "Array2D prints row object " + number(r) + "'s address.";
    // Zero columns must be ruled out first: object_and_block and block_placement both read a first
    // element. Row 0 is then compared with its own block, and later rows with the block before
    // theirs.
    if (trace.columns == 0) {
        out += " Its block is empty, so its constructor printed no element lines.";
    } else if (r == 0) {
        out += object_and_block(trace, r);
    }
    if (trace.columns > 0 && r > 0) {
        out += " " + block_placement(trace, r);
        // The comparison with a built-in array is made once, at row 1, where there are first two
        // blocks to compare. A failed run leaves it out, since n then counts the rows built and
        // not the rows asked for.
        if (r == 1 && !failed_run(trace)) {
            out += " A built-in int[" + number(n) + "][" + number(trace.columns) + "] would be one block of " +
                   bytes(int_bytes * n * trace.columns) + ", its rows back to back.";
        }
    }
    // After the last row the array is built, unless building one more failed.
    if (r + 1 == n && !failed_run(trace)) {
        out += " That was the last row: the array is built.";
    }
    return out;
}

std::string write(const Trace& trace, std::size_t i, std::size_t j)
{
    std::string out;
    if (i == 0 && j == 0) {
        out = "main's loops run row by row, i outside and j inside, so the first write is to " + cell_name(i, j) +
              ": a[0][0] = 1; replaces its 0 with 1.";
    } else if (j == 0) {
        // Reached with i of at least 1, because i == 0 with j == 0 was taken above, so i - 1 names
        // a real row.
        out = cell_name(i, j) + ": " + row_name(i - 1) + " is done, so i moves on to " + row_name(i) +
              ", and 1 replaces its 0.";
    } else {
        out = cell_name(i, j) + ": j moves along the row, and 1 replaces its 0.";
    }
    // How a[i][j] finds the element here, against one block's single
    // offset: said for the first two rows, since a page holds 64.
    if (j == 0 && i <= 1) {
        // For row 1 of an array with 3 rows of 4 columns, the caption spells out (1 × 4 + 0) ×
        // int_bytes, four ints from the start. The 0 is the column, fixed because this is said at
        // j == 0.
        out += " a[" + number(i) + "][0] reads slot " + number(i) +
               " of the table, then that row object's data, then element 0. As one int[" + number(trace.rows.size()) +
               "][" + number(trace.columns) + "], it would lie " + bytes(int_bytes * i * trace.columns) +
               " from the block's start: (" + number(i) + " × " + number(trace.columns) + " + 0) × " +
               number(int_bytes) + ", one offset.";
    }
    return out;
}

std::string fill(std::size_t i, std::size_t j)
{
    return i == 0 && j == 0 ? "printf takes both addresses, &a[0][0] and &a[0]: main prints the element's address "
                              "beside its row object's, both printed while the array was built."
                            : "main prints " + cell_name(i, j) + "'s address beside row object " + number(i) + "'s.";
}

std::string out_of_range(const Trace& trace, bool no_row)
{
    // no_row tells which check stopped the run, and nothing here tests it against the trace.
    // Array2D's operator[] runs first, so a missing row is reported before the element is ever
    // looked at.
    const std::string level =
        no_row ? "there is no row " + number(read_row) + ", so Array2D's operator[]"
               : "row " + number(read_row) + " has no element " + number(read_column) + ", so Array1D's operator[]";
    return "main asks for " + cell_name(read_row, read_column) + ", but this array has " + rows_built(trace) + ": " +
           level + " calls index_out_of_range, which prints this message and calls exit.";
}

std::string process_ended(const Trace& trace)
{
    // With no row built, the table is the only piece there is.
    const std::size_t n = trace.rows.size();
    // Blocks are named whatever the column count, because new int[0]() still makes an allocation.
    const std::string pieces = n == 0   ? "the row table, the one piece main's array allocated"
                               : n == 1 ? "the row table, row object 0 and its block"
                                        : "the row table, the row objects and their blocks";
    return "The process has ended. The operating system takes back all of its memory at once, and that memory holds " +
           pieces + ": the program gave none of it back, and a's lifetime ended with the process.";
}

// Why a failed constructor gives back what it built itself.
std::string release_called()
{
    // This opens the first caption after a failed construction: row 0's destruction when a row was
    // built, or the table's release when none was.
    return "catch (...) in Array2D's constructor calls release(): no destructor will run for a, whose constructor "
           "did not finish, so the constructor gives back what it built.";
}

std::string row_destroyed(const Trace& trace, std::size_t r)
{
    if (r > 0) {
        return "Then " + row_name(r) + "'s destructor prints.";
    }
    // The destructor's line is printed before its delete[], so this caption speaks of a block that
    // is still allocated; delete_block takes up the story from there.
    const std::string deletes = "release() deletes row 0 first: Array1D's destructor runs, with this pointing at row "
                                "object 0, and prints before it gives anything back.";
    return failed_run(trace) ? release_called() + " " + deletes : deletes;
}

std::string delete_block(const Trace& trace, std::size_t r)
{
    if (r > 0) {
        return "delete[] data gives " + row_name(r) + "'s block back, and data dangles.";
    }
    const std::string contents = trace.columns == 0   ? "It held no ints, but it was an allocation all the same."
                                 : trace.columns == 1 ? "Its int is gone with it: the cell shows no value now."
                                                      : "Its ints are gone with it: the cells show no value now.";
    return "Still inside the destructor, delete[] data gives row 0's block back to the allocator. " + contents +
           " data still holds the block's address: it dangles until the row object itself is given back.";
}

std::string delete_table(const Trace& trace)
{
    const std::string back = "gives the row table back with delete[] rows, its slots with it";
    // A run that did not fail ends here with nothing left allocated. In a failed run the handler's
    // explanation is added only if no row was built, since otherwise row_destroyed has already
    // given it for row 0.
    if (!failed_run(trace)) {
        return "Last, release() " + back +
               ", with no line of its own: everything this program allocated has now been given back.";
    }
    // With no row built, nothing comes before the table.
    return trace.rows.empty()
               ? release_called() + " Every slot still holds nullptr, so release() deletes no row and " + back + "."
               : "Last, release() " + back + ".";
}

std::string delete_row(std::size_t r)
{
    // A delete-expression runs the destructor and then frees the object's storage, so for any row
    // this text belongs after delete_block's. release() leaves the old address in the slot, hence
    // the dangling pointer.
    return r == 0 ? "The destructor has returned, so delete gives row object 0's own storage back. Slot "
                    "0 still holds its old address: a dangling pointer, which nothing uses again."
                  : "The destructor has returned, and delete gives row object " + number(r) + "'s storage back: slot " +
                        number(r) + " dangles too.";
}

// Beside the return statement that ran: the try block's, which destroyed a
// on its way out, or the handler's.
std::string main_returned(const Trace& trace)
{
    const bool failed = failed_run(trace);
    // The text takes EXIT_FAILURE to be 1, as it is on the common platforms; the C++ standard
    // leaves the value to the implementation.
    const std::string status = failed ? "1" : "0";
    // The std::string around the next literal is needed: the conditional yields a const char*, and
    // two pointers cannot be added.
    return (failed ? "The handler's return EXIT_FAILURE; returns 1 from main."
                   : "With a destroyed, return 0; finishes: main returns 0.") +
           std::string(" exit then runs check_output_written, which main registered with atexit, to flush standard "
                       "output, and the process ends with status ") +
           status + ".";
}

} // namespace

std::string caption(const Trace& trace, Statement statement, std::size_t row, std::size_t column)
{
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point out a Statement added without a caption.
    switch (statement) {
    case Statement::new_table:
        return new_table(trace);
    case Statement::table:
        return table(trace);
    case Statement::new_row:
        return new_row(trace, row);
    case Statement::new_block:
        return new_block(trace, row);
    case Statement::row_unwound:
        return row_unwound(row);
    case Statement::element:
        return element(trace, row, column);
    case Statement::store:
        return store(trace, row);
    case Statement::row_object:
        return row_object(trace, row);
    case Statement::write:
        return write(trace, row, column);
    case Statement::fill:
        return fill(row, column);
    case Statement::row_out_of_range:
        return out_of_range(trace, true);
    case Statement::element_out_of_range:
        return out_of_range(trace, false);
    case Statement::exit_called:
        return "exit does not return. It runs check_output_written, which main registered with atexit, to flush "
               "standard output, and ends the process with status 1. a's destructor never runs, so no Array2 or "
               "Array1 line follows, and nothing is given back with delete.";
    case Statement::process_ended:
        return process_ended(trace);
    // The position comes from read_row and read_column, as in out_of_range, and not from the row
    // and column arguments, which this case ignores.
    case Statement::value:
        return "main reads " + cell_name(read_row, read_column) +
               " back through both checked operators and prints its value, the 1 it wrote.";
    // The destructor prints before it calls release(), so this step comes ahead of every row's
    // destruction in a run that completed. A failed run has no such step, because a was never
    // constructed.
    case Statement::array_destroyed:
        return "main returns 0 from inside the try block, and leaving that block destroys a: Array2D's destructor "
               "runs, with this pointing at a, and prints first. Then release() destroys the rows in order, from "
               "row 0.";
    case Statement::row_destroyed:
        return row_destroyed(trace, row);
    case Statement::delete_block:
        return delete_block(trace, row);
    case Statement::delete_row:
        return delete_row(row);
    case Statement::delete_table:
        return delete_table(trace);
    case Statement::rethrown:
        return "throw; passes std::bad_alloc on, out of Array2D's constructor. a's constructor never "
               "finished, so a was never constructed, and no destructor runs for it: that is why no Array2 "
               "line comes.";
    case Statement::handled:
        return "main's catch (const std::bad_alloc&) writes its message, \"error: could not allocate the "
               "array\", to standard error, not to the trace.";
    case Statement::array_ended:
        return "Array2D's destructor returns, and main leaves the try block: a's lifetime is over. a lives in "
               "main's stack frame, so nothing goes back to the allocator; its storage stays part of the "
               "frame until main returns.";
    case Statement::main_returned:
        return main_returned(trace);
    }
    // Reached only by a value that matches none of the cases; the caption is then empty.
    return {};
}

std::vector<Role> named_on_map(const Trace& trace, Statement statement, std::size_t row)
{
    // With no columns row_object's caption compares no addresses, so there is nothing to point at
    // on the map.
    if (statement != Statement::row_object || trace.columns == 0) {
        return {};
    }
    // Row 0's object against its block; a later row's block against the
    // block before, and its object, in the gap or not.
    if (row == 0) {
        return {{Role::Kind::row, 0}, {Role::Kind::block, 0}};
    }
    // row is at least 1 here, so row - 1 cannot wrap.
    return {{Role::Kind::block, row - 1}, {Role::Kind::block, row}, {Role::Kind::row, row}};
}

} // namespace layout
