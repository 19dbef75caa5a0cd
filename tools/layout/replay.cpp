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

std::size_t Replay::row_piece(std::size_t row) const noexcept
{
    return 2 + row * (run.columns + 1);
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

void Replay::add(std::string text, std::string caption, std::vector<Step::Change> changes)
{
    for (const auto& change : changes) {
        current[change.piece] = change.marks;
    }
    all_steps.push_back({std::move(text), std::move(caption), std::move(changes)});
}

void Replay::construction()
{
    const std::size_t n = run.rows.size();
    const bool build_failed = run.ending == Ending::allocation_failed;
    const bool only_table = build_failed && n == 0;
    std::string caption = "Array2D's constructor allocates the row table and prints its address before it builds "
                          "any row. Each slot of the table will point to one row object.";
    std::vector<Step::Change> changes{{table_piece, mark::shown}};
    if (only_table) {
        // The table is the last line: the first row could not be built.
        caption += " Building row 0 then failed: the constructor gives the table back, and main reports the "
                   "failure on standard error.";
        changes = {{table_piece, mark::shown | mark::released}, {ending_piece, mark::shown}};
    }
    add(table_line(run.table), caption, changes);

    for (std::size_t r = 0; r < n; ++r) {
        const Row& row = run.rows[r];
        for (std::size_t j = 0; j < row.elements.size(); ++j) {
            add(element_line(row.elements[j]),
                "Array1D's constructor for " + row_name(r) + " prints each element of the block it has just " +
                    "allocated, here " + cell_name(r, j) +
                    ". The row object's own line follows once that constructor returns.",
                {{cell_piece(r, j), mark::shown}});
        }
        std::string row_caption =
            "The row object of " + row_name(r) + ", which slot " + std::to_string(r) + " of the table points to. ";
        row_caption += row.elements.empty() ? "Its block is empty, so its constructor printed no element lines. "
                                            : "The object was allocated before its elements, but its address is "
                                              "printed only now that its constructor has returned. ";
        // After the last row the array is built, unless building one more failed.
        row_caption += r + 1 < n || build_failed ? "Then " + row_name(r + 1) + " is built."
                                                 : "That was the last row: the array is built.";
        add(table_line(row.address), std::move(row_caption), {{row_piece(r), mark::shown}});
    }
}

void Replay::fill()
{
    for (std::size_t w = 0; w < run.writes; ++w) {
        const std::size_t i = w / run.columns;
        const std::size_t j = w % run.columns;
        add(fill_line(run.rows[i].elements[j], run.rows[i].address),
            "main writes 1 into " + cell_name(i, j) +
                " and prints that element's address beside its row object's: the same addresses the "
                "construction printed.",
            {{cell_piece(i, j), mark::shown | mark::written}});
    }
}

void Replay::ending()
{
    const std::size_t n = run.rows.size();
    if (run.ending == Ending::out_of_range) {
        const std::string level = n <= read_row
                                      ? "there is no row " + std::to_string(read_row) + ", so Array2D's operator[]"
                                      : "row " + std::to_string(read_row) + " has no element " +
                                            std::to_string(read_column) + ", so Array1D's operator[]";
        add(std::string(format::out_of_range),
            "main asks for " + cell_name(read_row, read_column) + ", but this array has " + rows_built(run) + ": " +
                level +
                " prints this message and ends the process at once. No destructor runs, so nothing is released.",
            {{ending_piece, mark::shown}});
        return;
    }
    add(std::string(format::value),
        "main reads " + cell_name(read_row, read_column) +
            " back through both checked operators and prints its value, the 1 it wrote.",
        {{cell_piece(read_row, read_column), current[cell_piece(read_row, read_column)] | mark::read}});
    add(std::string(format::array_destroyed),
        "main returns, so the array is destroyed: Array2D's destructor prints first, then destroys its rows in "
        "order, from row 0.",
        {{table_piece, mark::shown | mark::destroying}});
    teardown(false);
}

void Replay::release_row(std::size_t row, std::vector<Step::Change>& changes)
{
    changes.push_back({row_piece(row), current[row_piece(row)] | mark::released});
    for (std::size_t j = 0; j < run.columns; ++j) {
        changes.push_back({cell_piece(row, j), current[cell_piece(row, j)] | mark::released});
    }
}

// One "Array1" per row; after the last, the table goes too, with no line of its own.
void Replay::teardown(bool failed)
{
    const std::size_t n = run.rows.size();
    for (std::size_t r = 0; r < n; ++r) {
        std::string caption = failed ? "An allocation failed while building " + row_name(n) +
                                           ", so Array2D's constructor destroys the rows it has built, in order. "
                                     : "";
        caption += "The destructor of " + row_name(r) + " prints, then gives back its element block; " +
                   "then the row object itself is given back.";
        std::vector<Step::Change> changes;
        release_row(r, changes);
        if (r + 1 == n) {
            caption += failed ? " Last, the row table is given back, and main reports the failure on standard error."
                              : " Last, the row table is given back, with no line of its own: everything has been "
                                "released.";
            // Given back, it is no longer being destroyed.
            changes.push_back({table_piece, (current[table_piece] & ~mark::destroying) | mark::released});
            changes.push_back({ending_piece, mark::shown});
        }
        add(std::string(format::row_destroyed), caption, changes);
    }
}

} // namespace layout
