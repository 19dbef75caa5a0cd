/*
 * Turns a trace into an ordered list of steps, putting between the printed lines what happens
 * without printing, such as allocations, assignments and releases. The constructor builds the
 * whole list: construction first, then the path that fits how the run ended. Each step carries the
 * new marks of the pieces it touches. `changed` works these out from `current` and `add` stores
 * them back there, so a step's changes must be computed after the step before it has been added.
 * marks_after replays the stored changes to give the marks at a chosen point.
 */
#include "replay.hpp"

#include "captions.hpp"
#include "wording.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace layout {

// Pairs the lowest bit with the first entry of `names`, the next bit with the second, and so on,
// so the order of `names` has to follow the bits. Marks of 5 give the first and third names with a
// space between; 0 gives an empty string.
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
    // `changed` and `add` index `current` by piece, so it needs its full size, with no marks set,
    // before the first step is made.
    current.resize(piece_count());

    construction();
    // A failed allocation skips the filling, as the array was never finished. An out-of-range read
    // has no teardown, because exit does not destroy main's local objects.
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
    // The row whose allocation failed is not in run.rows but still needs a band. With two finished
    // rows, such a run has three bands, and failed_row holds for row 2.
    return run.rows.size() + (run.ending == Ending::allocation_failed ? 1 : 0);
}

bool Replay::failed_row(std::size_t row) const noexcept
{
    return run.ending == Ending::allocation_failed && row == run.rows.size();
}

std::size_t Replay::slot_piece(std::size_t row) const noexcept
{
    // Each row takes a run of consecutive pieces: its slot, its row object, then its cells, or one
    // block piece when there are no columns. With 3 columns a row takes 5 pieces, so row 1's slot
    // is array_piece + 6, its row object array_piece + 7 and its cells array_piece + 8 to + 10.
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

Role Replay::role_of(std::size_t piece) const noexcept
{
    switch (piece) {
    case table_piece:
        return {Role::Kind::table};
    case ending_piece:
        return {Role::Kind::ending};
    case array_piece:
        return {Role::Kind::array};
    default:
        break;
    }
    // Undoes the numbering of slot_piece, so the two must change together. With 3 columns, piece
    // array_piece + 9 lies 8 past the first slot: 8 / 5 is row 1, and 8 % 5 is 3, which less the
    // slot and the row object is column 1.
    const std::size_t per_row = std::max<std::size_t>(run.columns, 1) + 2;
    const std::size_t row = (piece - slot_piece(0)) / per_row;
    const std::size_t within = (piece - slot_piece(0)) % per_row;
    if (within < 2) {
        return {within == 0 ? Role::Kind::slot : Role::Kind::row, row};
    }
    return run.columns == 0 ? Role{Role::Kind::block, row} : Role{Role::Kind::cell, row, within - 2};
}

std::string_view kind_name(Role::Kind kind)
{
    switch (kind) {
    case Role::Kind::array:
        return "array";
    case Role::Kind::ending:
        return "ending";
    case Role::Kind::table:
        return "table";
    case Role::Kind::slot:
        return "slot";
    case Role::Kind::row:
        return "row";
    case Role::Kind::block:
        return "block";
    case Role::Kind::cell:
        return "cell";
    }
    return {};
}

std::string role_name(const Role& role)
{
    switch (role.kind) {
    case Role::Kind::array:
        return "a";
    case Role::Kind::ending:
    case Role::Kind::table:
        return std::string(kind_name(role.kind));
    case Role::Kind::cell:
        return "cell " + std::to_string(role.row) + " " + std::to_string(role.column);
    case Role::Kind::slot:
    case Role::Kind::row:
    case Role::Kind::block:
        break;
    }
    // These kinds are told apart by their row alone, as in "slot 0"; a cell also needs its column,
    // as in "cell 1 2".
    return std::string(kind_name(role.kind)) + " " + std::to_string(role.row);
}

std::vector<unsigned> Replay::marks_after(std::size_t steps) const
{
    std::vector<unsigned> marks(piece_count());
    // A count beyond the last step is cut down to the whole list.
    const auto shown = all_steps.begin() + static_cast<std::ptrdiff_t>(std::min(steps, all_steps.size()));
    for (auto step = all_steps.begin(); step != shown; ++step) {
        for (const auto& change : step->changes) {
            // A change holds a piece's complete marks after its step, not a difference, so the
            // latest one simply replaces what was there.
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
    // Derived fields are filled in here, so callers give just the facts of the step itself.
    step.caption = caption(run, step.statement, step.row, step.column);
    for (const Role& role : named_on_map(run, step.statement, step.row)) {
        step.on_map.push_back(role.kind == Role::Kind::row ? row_piece(role.row) : block_piece(role.row));
    }
    for (const auto& change : step.changes) {
        current[change.piece] = change.marks;
    }
    // This points into all_steps, so it may be read only before the push_back below, which can
    // move the steps elsewhere.
    const Step* const before = all_steps.empty() ? nullptr : &all_steps.back();
    // A printed step takes the next line number; an unprinted one keeps the number of the line
    // before it and counts up in `after`. An unprinted first step is 0.1, the line printed next is
    // 1, and two unprinted steps after that are 1.1 and 1.2, as place_name writes them.
    step.line = (before != nullptr ? before->line : 0) + (step.printed ? 1 : 0);
    step.after = step.printed ? 0 : (before != nullptr && !before->printed ? before->after : 0) + 1;
    all_steps.push_back(std::move(step));
}

Step::Change Replay::changed(std::size_t piece, unsigned add, unsigned remove) const
{
    // Removal comes first, so a mark in both `add` and `remove` ends up set. `current` itself
    // stays as it is: two changes to one piece within a step would not build on each other, and
    // the later would win.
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
    // A row object's memory goes back through the same call whether its constructor threw or the
    // row is deleted in teardown.
    case Statement::row_unwound:
    case Statement::delete_row:
        return Call::delete_row;
    case Statement::delete_table:
        return Call::delete_table;
    default:
        return Call::none;
    }
}

std::optional<std::size_t> Replay::first_step(Statement statement, std::optional<std::size_t> row,
                                              std::optional<std::size_t> column) const
{
    // A row or column left empty matches any. The result is an index, so passing it to marks_after
    // gives the marks just before the step found, and one more includes that step.
    const auto found = std::find_if(all_steps.begin(), all_steps.end(), [&](const Step& step) {
        return step.statement == statement && (!row || step.row == *row) && (!column || step.column == *column);
    });
    return found == all_steps.end() ? std::nullopt : std::optional(static_cast<std::size_t>(found - all_steps.begin()));
}

std::vector<std::size_t> Replay::block_pieces(std::size_t row) const
{
    // An empty block still has one piece, so the result is never empty and allocate_row can take
    // its front.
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
    const std::string count = count_text(rows_asked(run), "n");
    std::vector<Step::Change> table{{table_piece, mark::allocated}, {array_piece, mark::allocated}};
    // band_count rather than n, so that the slot meant for a failed row is drawn with the rest of
    // the table.
    for (std::size_t r = 0; r < band_count(); ++r) {
        table.push_back({slot_piece(r), mark::allocated});
    }
    add({.text = "new Array1D*[" + count + "]()",
         .changes = std::move(table),
         .focus = {table_piece},
         .statement = Statement::new_table,
         .this_piece = array_piece,
         .printed = false});

    // The slots are the table's own storage: drawn as it is until each holds a row object.
    std::vector<Step::Change> printed{changed(table_piece, mark::shown), changed(array_piece, mark::shown)};
    for (std::size_t r = 0; r < band_count(); ++r) {
        printed.push_back(changed(slot_piece(r), mark::shown));
    }
    add({.text = table_line(run.table),
         .changes = std::move(printed),
         .focus = {table_piece},
         .prints = {run.table},
         .statement = Statement::table,
         .this_piece = array_piece});

    // Goes through the finished rows alone; a row that failed gets its steps from
    // failed_allocation.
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
         .changes = {changed(row_piece(r), mark::allocated)},
         .focus = {row_piece(r)},
         .statement = Statement::new_row,
         .row = r,
         .this_piece = array_piece,
         .printed = false});

    // data and size are set only once the new-expression has returned.
    add({.text = "new int[" + m + "](), row " + std::to_string(r),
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
    // The first line of the constructor's body: data and size have been set.
    std::vector<Step::Change> changes{changed(cell_piece(r, k), mark::shown)};
    // The row object's fields are marked once, with its first element; row_object does it for a
    // row without elements.
    if (k == 0) {
        changes.push_back(changed(row_piece(r), mark::set));
    }
    add({.text = element_line(address),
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
    const std::uint64_t address = run.rows[r].address;
    // The new-expression's value goes into the slot before the line prints
    // it. A row of no elements printed none: its fields are first drawn set here.
    std::vector<Step::Change> stored{changed(slot_piece(r), mark::set)};
    if (run.columns == 0) {
        stored.push_back(changed(row_piece(r), mark::set));
    }
    add({.text = "rows[" + std::to_string(r) + "] = row object " + std::to_string(r),
         .changes = std::move(stored),
         .focus = {slot_piece(r), row_piece(r)},
         .statement = Statement::store,
         .row = r,
         .this_piece = array_piece,
         .printed = false});
    add({.text = table_line(address),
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
    // The first index past the finished rows is the failed row's, as in failed_row.
    const std::size_t k = run.rows.size();
    const std::string m = count_text(row_length(run), "m");

    add({.text = "new Array1D(" + m + "), row " + std::to_string(k) + ": fails?",
         .changes = {changed(row_piece(k), mark::allocated | mark::uncertain)},
         .focus = {row_piece(k)},
         .statement = Statement::new_row,
         .row = k,
         .this_piece = array_piece,
         .printed = false,
         .happens = Happens::may_fail});
    // No piece changes here, since this step belongs to just one of the two possible failures.
    add({.text = "new int[" + m + "](): fails?",
         .focus = {row_piece(k)},
         .statement = Statement::new_block,
         .row = k,
         .this_piece = row_piece(k),
         .printed = false,
         .happens = Happens::if_block_failed});
    // When a constructor throws inside a new-expression, the language frees the object's memory
    // without running its destructor. The uncertain mark set above stays on the piece beside the
    // released one.
    add({.text = "delete: row " + std::to_string(k) + "?",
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
        // Writes go row by row: with 3 columns, write 4 is row 1, column 1. The division needs
        // columns to be nonzero whenever there are writes.
        const std::size_t i = w / run.columns;
        const std::size_t j = w % run.columns;
        const Row& row = run.rows[i];
        const std::string write = "a[" + std::to_string(i) + "][" + std::to_string(j) + "] = 1";
        // The cell turns 1 at the assignment, before the line that prints it.
        add({.text = write,
             .changes = {changed(cell_piece(i, j), mark::written)},
             .focus = {cell_piece(i, j), row_piece(i)},
             .statement = Statement::write,
             .row = i,
             .column = j,
             .printed = false});
        add({.text = fill_line(row.elements[j], row.address),
             .focus = {cell_piece(i, j), row_piece(i)},
             .prints = {row.elements[j], row.address},
             .statement = Statement::fill,
             .row = i,
             .column = j});
    }
}

void Replay::out_of_range()
{
    // A row index past the end is refused by the array itself; otherwise the row exists and its
    // row object refuses the column. That piece is the one in focus and the one `this` points to.
    const bool no_row = run.rows.size() <= read_row;
    const std::size_t refusing = no_row ? array_piece : row_piece(read_row);
    add({.text = std::string(format::out_of_range),
         .changes = {changed(ending_piece, mark::shown)},
         .focus = {refusing},
         .statement = no_row ? Statement::row_out_of_range : Statement::element_out_of_range,
         .row = read_row,
         .column = read_column,
         .this_piece = refusing});

    add({.text = "exit(EXIT_FAILURE)",
         .focus = {refusing},
         .statement = Statement::exit_called,
         .row = read_row,
         .column = read_column,
         .this_piece = refusing,
         .printed = false});

    std::vector<Step::Change> reclaimed;
    for (std::size_t piece = 0; piece < piece_count(); ++piece) {
        // The array object is not on the heap and the ending is not storage, so neither is
        // reclaimed. Other pieces count if they were allocated or shown and not yet released; the
        // array is marked ended separately below.
        const bool heap = piece != array_piece && piece != ending_piece;
        if (heap && (current[piece] & (mark::allocated | mark::shown)) != 0 && (current[piece] & mark::released) == 0) {
            reclaimed.push_back(changed(piece, mark::reclaimed));
        }
    }
    reclaimed.push_back(changed(array_piece, mark::ended));
    add({.text = "the process ends",
         .changes = std::move(reclaimed),
         .focus = {table_piece},
         .statement = Statement::process_ended,
         .printed = false});
}

void Replay::ending()
{
    // cell_piece checks no bounds, so this path is for runs in which the cell read exists.
    const std::size_t read = cell_piece(read_row, read_column);
    add({.text = std::string(format::value),
         .changes = {changed(read, mark::read)},
         .focus = {read},
         .statement = Statement::value,
         .row = read_row,
         .column = read_column});
    // a is what is destroyed: the table has no destructor, and goes back at delete[] rows.
    add({.text = std::string(format::array_destroyed),
         .changes = {changed(array_piece, mark::destroying)},
         .focus = {array_piece},
         .statement = Statement::array_destroyed,
         .this_piece = array_piece});
}

// One "Array1" per row, each followed by the two releases it leads to; then
// the table, with no line of its own, and how main ends.
void Replay::teardown(bool failed)
{
    // Counts finished rows only: a failed row has no destructor line, and its release was already
    // recorded by failed_allocation.
    const std::size_t n = run.rows.size();
    for (std::size_t r = 0; r < n; ++r) {
        add({.text = std::string(format::row_destroyed),
             .changes = {changed(row_piece(r), mark::destroying)},
             .focus = {row_piece(r)},
             .statement = Statement::row_destroyed,
             .row = r,
             .this_piece = row_piece(r)});

        // The block goes first, while the row object that points to it still exists. That object's
        // pointer keeps the old address, hence the dangling mark on its piece.
        std::vector<Step::Change> block_released = block_changed(r, mark::released);
        block_released.push_back(changed(row_piece(r), mark::dangling));
        add({.text = "delete[] data, row " + std::to_string(r),
             .changes = std::move(block_released),
             .focus = block_pieces(r),
             .statement = Statement::delete_block,
             .row = r,
             .this_piece = row_piece(r),
             .printed = false});
        // Once the row object is gone, its own destroying and dangling marks no longer apply and
        // are taken off. Now the slot in the table is what holds a stale address.
        add({.text = "delete rows[" + std::to_string(r) + "]",
             .changes = {changed(row_piece(r), mark::released, mark::destroying | mark::dangling),
                         changed(slot_piece(r), mark::dangling)},
             .focus = {row_piece(r), slot_piece(r)},
             .statement = Statement::delete_row,
             .row = r,
             .this_piece = array_piece,
             .printed = false});
    }

    // a's rows still holds the table's address: it dangles.
    std::vector<Step::Change> table{changed(table_piece, mark::released), changed(array_piece, mark::dangling)};
    // The slots lie inside the table and are released with it, so their dangling marks come off.
    // This includes a failed row's slot, which never had that mark.
    for (std::size_t r = 0; r < band_count(); ++r) {
        table.push_back(changed(slot_piece(r), mark::released, mark::dangling));
    }
    add({.text = "delete[] rows",
         .changes = std::move(table),
         .focus = {table_piece},
         .statement = Statement::delete_table,
         .this_piece = array_piece,
         .printed = false});

    // After a failed construction the array's destructor does not run, so the exception goes on to
    // main's catch and the status is 1. The destroying mark is removed only on the other path,
    // because ending() sets it and a failed run never gets there.
    if (failed) {
        add({.text = "throw;",
             .changes = {changed(array_piece, mark::ended)},
             .focus = {array_piece},
             .statement = Statement::rethrown,
             .this_piece = array_piece,
             .printed = false});
        add({.text = "main's catch", .focus = {array_piece}, .statement = Statement::handled, .printed = false});
    } else {
        add({.text = "~Array2D returns",
             .changes = {changed(array_piece, mark::ended, mark::destroying)},
             .focus = {array_piece},
             .statement = Statement::array_ended,
             .printed = false});
    }
    const std::string status = failed ? "1" : "0";
    add({.text = "main returns " + status,
         .changes = {changed(ending_piece, mark::shown)},
         .focus = {ending_piece},
         .statement = Statement::main_returned,
         .printed = false});
}

} // namespace layout
