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

// Every platform the trace comes from has a 4-byte int; the parser holds each
// row's elements to that step.
constexpr std::uint64_t int_bytes = 4;

// A distance between two addresses: on a 64-bit trace read by a 32-bit tool,
// wider than a count.
std::string bytes(std::uint64_t n)
{
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// Where row r's block lies against row r - 1's, from their addresses, in
// either direction: "starts 64 bytes above row 0's, 56 bytes past its end".
std::string block_placement(const Trace& trace, std::size_t r)
{
    const std::uint64_t size = int_bytes * trace.columns;
    const std::uint64_t before = trace.rows[r - 1].elements.front();
    const std::uint64_t here = trace.rows[r].elements.front();
    const std::string other = row_name(r - 1) + "'s";
    // No two allocations share storage; a trace written by hand may say otherwise.
    if ((here > before ? here - before : before - here) < size) {
        return "overlaps " + other + ", which no allocator would do";
    }
    if (here > before) {
        return "starts " + bytes(here - before) + " above " + other + ", " + bytes(here - before - size) +
               " past the end of that block";
    }
    return "starts " + bytes(before - here) + " below " + other + ", ending " + bytes(before - here - size) +
           " before that block";
}

} // namespace

Replay::Replay(Trace trace) : run(std::move(trace))
{
    current.resize(piece_count());

    construction();
    switch (run.ending) {
    case Ending::allocation_failed:
        teardown(true);
        break;
    case Ending::out_of_range:
    case Ending::torn_down:
        fill();
        ending();
        break;
    }
}

std::size_t Replay::slot_piece(std::size_t row) const noexcept
{
    return array_piece + 1 + row * (run.columns + 2);
}

std::size_t Replay::row_piece(std::size_t row) const noexcept
{
    return slot_piece(row) + 1;
}

std::size_t Replay::cell_piece(std::size_t row, std::size_t column) const noexcept
{
    return row_piece(row) + 1 + column;
}

std::vector<unsigned> Replay::marks_after(std::size_t lines) const
{
    std::vector<unsigned> marks(piece_count());
    const auto shown = all_steps.begin() + static_cast<std::ptrdiff_t>(std::min(lines, all_steps.size()));
    for (auto step = all_steps.begin(); step != shown; ++step) {
        for (const auto& change : step->changes) {
            marks[change.piece] = change.marks;
        }
    }
    return marks;
}

void Replay::add(Step step)
{
    for (const auto& change : step.changes) {
        current[change.piece] = change.marks;
    }
    all_steps.push_back(std::move(step));
}

void Replay::construction()
{
    const std::size_t n = run.rows.size();
    Step step{table_line(run.table),
              "Array2D's constructor allocates the row table, one slot per row, each nullptr for now, and prints "
              "its address before it builds any row. main's a holds that address and the row count.",
              {{table_piece, mark::shown}, {array_piece, mark::shown}},
              {table_piece},
              {run.table},
              Printer::table};
    for (std::size_t r = 0; r < n; ++r) {
        step.changes.push_back({slot_piece(r), mark::allocated});
    }
    if (run.ending == Ending::allocation_failed && n == 0) {
        // The table is the last line: the first row could not be built.
        step.caption += " Building row 0 then failed: the constructor gives the table back, and main reports the "
                        "failure on standard error.";
        step.changes = {{table_piece, mark::shown | mark::released},
                        {array_piece, mark::shown | mark::released},
                        {ending_piece, mark::shown}};
    }
    add(std::move(step));

    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t k = 0; k < run.columns; ++k) {
            element(r, k);
        }
        row_object(r);
    }
}

void Replay::element(std::size_t r, std::size_t k)
{
    const std::uint64_t address = run.rows[r].elements[k];
    Step step{element_line(address),
              "",
              {{cell_piece(r, k), mark::allocated | mark::shown}},
              {cell_piece(r, k)},
              {address},
              Printer::element,
              r,
              k};
    if (k == 0) {
        // The whole block, and the row object whose constructor is running, exist already.
        step.changes.push_back({row_piece(r), mark::allocated});
        for (std::size_t j = 1; j < run.columns; ++j) {
            step.changes.push_back({cell_piece(r, j), mark::allocated});
        }
        step.caption = r == 0 ? "Array1D's constructor for row 0 has allocated its whole block of " +
                                    counted(run.columns, "int") +
                                    " at once, each set to 0, and prints each element's address: " + cell_name(r, k) +
                                    " is the block's start. The row object exists too, since its constructor is "
                                    "running, but its own address is printed only when that returns."
                              : "The constructor of " + row_name(r) +
                                    " allocates its block the same way: " + cell_name(r, k) + " is its start.";
    } else if (k == 1) {
        step.caption = cell_name(r, k) + " is " + bytes(int_bytes) + " after " + cell_name(r, 0) +
                       (r == 0 ? ": an int takes 4 bytes here, and the elements of a block lie side by side." : ".");
    } else {
        step.caption = cell_name(r, k) + ", " + bytes(int_bytes) + " further on.";
    }
    add(std::move(step));
}

void Replay::row_object(std::size_t r)
{
    const std::size_t n = run.rows.size();
    const std::uint64_t address = run.rows[r].address;
    std::string caption =
        r == 0 ? "Array1D's constructor has returned, so Array2D prints row object 0's address and stores it in "
                 "slot 0, which held nullptr until now."
               : "Row object " + std::to_string(r) + " goes into slot " + std::to_string(r) + ".";
    if (run.columns == 0) {
        caption += " Its block is empty, so its constructor printed no element lines.";
    } else if (r > 0) {
        caption += " Its block " + block_placement(run, r) +
                   ": each row is an allocation of its own, placed where the " + "allocator chose.";
        if (r == 1) {
            caption += " A built-in int[" + std::to_string(n) + "][" + std::to_string(run.columns) +
                       "] would be one block of " + bytes(int_bytes * n * run.columns) + ", its rows back to back.";
        }
    }
    // After the last row the array is built, unless building one more failed.
    if (r + 1 == n && run.ending != Ending::allocation_failed) {
        caption += " That was the last row: the array is built.";
    }
    add({table_line(address),
         std::move(caption),
         {{row_piece(r), mark::allocated | mark::shown}, {slot_piece(r), mark::allocated | mark::shown}},
         {row_piece(r)},
         {address},
         Printer::row_object,
         r});
}

void Replay::fill()
{
    for (std::size_t w = 0; w < run.writes; ++w) {
        const std::size_t i = w / run.columns;
        const std::size_t j = w % run.columns;
        const Row& row = run.rows[i];
        std::string caption;
        if (w == 0) {
            caption = "main's loops run row by row, i outside and j inside, so the first write is to " +
                      cell_name(i, j) +
                      ": 1 replaces its 0. main prints the element's address beside its row object's, both printed "
                      "while the array was built.";
        } else if (j == 0) {
            caption = cell_name(i, j) + ": " + row_name(i - 1) + " is done, so i moves on to " + row_name(i) + ".";
        } else {
            caption = cell_name(i, j) + ": j moves along the row.";
        }
        add({fill_line(row.elements[j], row.address),
             std::move(caption),
             {{cell_piece(i, j), mark::allocated | mark::shown | mark::written}},
             {cell_piece(i, j), row_piece(i)},
             {row.elements[j], row.address},
             Printer::fill,
             i,
             j});
    }
}

void Replay::ending()
{
    if (run.ending == Ending::out_of_range) {
        const bool no_row = run.rows.size() <= read_row;
        const std::string level = no_row ? "there is no row " + std::to_string(read_row) + ", so Array2D's operator[]"
                                         : "row " + std::to_string(read_row) + " has no element " +
                                               std::to_string(read_column) + ", so Array1D's operator[]";
        add({std::string(format::out_of_range),
             "main asks for " + cell_name(read_row, read_column) + ", but this array has " + rows_built(run) + ": " +
                 level +
                 " prints this message and calls exit. No destructor runs, so nothing is released by the program; "
                 "the operating system takes back all of the process's memory as it ends.",
             {{ending_piece, mark::shown}},
             {no_row ? array_piece : row_piece(read_row)},
             {},
             no_row ? Printer::row_out_of_range : Printer::element_out_of_range,
             read_row,
             read_column,
             no_row ? std::nullopt : std::optional<std::size_t>(row_piece(read_row))});
        return;
    }
    const std::size_t read = cell_piece(read_row, read_column);
    add({std::string(format::value),
         "main reads " + cell_name(read_row, read_column) +
             " back through both checked operators and prints its value, the 1 it wrote.",
         {{read, current[read] | mark::read}},
         {read},
         {},
         Printer::value,
         read_row,
         read_column});
    add({std::string(format::array_destroyed),
         "main returns, so a is destroyed: Array2D's destructor prints first, then destroys its rows in order, from "
         "row 0.",
         {{table_piece, current[table_piece] | mark::destroying},
          {array_piece, current[array_piece] | mark::destroying}},
         {table_piece},
         {},
         Printer::array_destroyed});
    teardown(false);
}

void Replay::release_row(std::size_t row, std::vector<Step::Change>& changes) const
{
    changes.push_back({row_piece(row), current[row_piece(row)] | mark::released});
    for (std::size_t j = 0; j < run.columns; ++j) {
        changes.push_back({cell_piece(row, j), current[cell_piece(row, j)] | mark::released});
    }
}

// Given back, nothing is still being destroyed.
void Replay::release_table(std::vector<Step::Change>& changes) const
{
    const auto released = [this](std::size_t piece) {
        return Step::Change{piece, (current[piece] & ~mark::destroying) | mark::released};
    };
    changes.push_back(released(table_piece));
    changes.push_back(released(array_piece));
    for (std::size_t r = 0; r < run.rows.size(); ++r) {
        changes.push_back(released(slot_piece(r)));
    }
    changes.push_back({ending_piece, mark::shown});
}

// One "Array1" per row; after the last, the table goes too, with no line of its own.
void Replay::teardown(bool failed)
{
    const std::size_t n = run.rows.size();
    for (std::size_t r = 0; r < n; ++r) {
        std::string caption;
        if (r == 0) {
            caption = failed ? "Allocating " + row_name(n) +
                                   " failed, so Array2D's constructor destroys the rows it built, in order: the "
                                   "destructor of row 0 prints and gives back its block, then the row object goes."
                             : "The destructor of row 0 prints, then gives back its element block; then the row "
                               "object itself is given back.";
        } else {
            caption = "Then " + row_name(r) + " goes the same way.";
        }
        Step step{std::string(format::row_destroyed),
                  "",
                  {},
                  {row_piece(r)},
                  {},
                  failed ? Printer::row_given_back : Printer::row_destroyed,
                  r};
        step.this_piece = row_piece(r);
        release_row(r, step.changes);
        if (r + 1 == n) {
            caption += failed ? " Last, the row table is given back, and main reports the failure on standard error."
                              : " Last, the row table is given back, with no line of its own: everything has been "
                                "released.";
            release_table(step.changes);
        }
        step.caption = std::move(caption);
        add(std::move(step));
    }
}

} // namespace layout
