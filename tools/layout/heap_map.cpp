/*
 * Turns a replay into the heap's pieces, with what is known of their sizes and start addresses,
 * and the gaps between those that have an address. heap_map() makes the pieces in the order of
 * new, dates each known start by the first step that prints it, and sorts them so that the placed
 * ones form a prefix. gaps_of() then takes that prefix piece by piece in the order of those steps,
 * opening and closing gaps as it goes. Gaps name pieces by index, so the sort must be over before
 * they are made, and the pieces must keep their order afterwards.
 */
#include "heap_map.hpp"

#include "wording.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <utility>

namespace layout {

namespace {

constexpr std::uint64_t narrow_pointer = 4;
constexpr std::uint64_t wide_pointer = 8;

// Said both ways where the trace cannot tell the build's pointer width.
std::string by_width(std::uint64_t narrow, std::uint64_t wide)
{
    // Only the narrow figure goes through bytes(); the wide one follows as a bare number and
    // borrows its unit.
    return bytes(narrow) + " on a 32-bit build, " + std::to_string(wide) + " on a 64-bit one";
}

// The first step that prints each address, counted from 1.
std::map<std::uint64_t, std::size_t> first_printed(const Replay& replay)
{
    std::map<std::uint64_t, std::size_t> first;
    for (std::size_t k = 0; k < replay.steps().size(); ++k) {
        for (const std::uint64_t address : replay.steps()[k].prints) {
            // emplace() leaves an address already there alone, so the earliest step wins.
            first.emplace(address, k + 1);
        }
    }
    return first;
}

// The row table: n pointers, where the trace gives n and the pointer's width.
HeapMap::Piece table_of(const Trace& trace, std::optional<std::uint64_t> pointer)
{
    const std::optional<std::size_t> rows = rows_asked(trace);
    HeapMap::Piece table{.role = {Role::Kind::table},
                         .allocation = 1,
                         .first = Replay::table_piece,
                         .last = Replay::table_piece,
                         .start = trace.table};
    if (rows && pointer) {
        // Three rows of 8-byte pointers make 24 bytes. No rows make a known size of 0, which is
        // not the same as an unknown one.
        table.bytes = *rows * *pointer;
        table.size = bytes(*table.bytes);
    } else if (rows) {
        // Here and below, bytes stays empty, so a gap after the table is measured from its start.
        table.size = by_width(*rows * narrow_pointer, *rows * wide_pointer) + ": a pointer a row";
    } else {
        table.size = (pointer ? bytes(*pointer) : by_width(narrow_pointer, wide_pointer)) +
                     " a row, for rows the trace does not count";
    }
    return table;
}

// Row r's object, which holds a pointer and an int padded to the pointer's
// alignment, and its block.
std::array<HeapMap::Piece, 2> row_of(const Replay& replay, std::size_t r, std::optional<std::uint64_t> pointer)
{
    const Trace& trace = replay.trace();
    // A row the trace does not reach still gets its two pieces, only without a start.
    const bool built = r < trace.rows.size();
    // The table is allocation 1, so row 0 takes 2 and 3, and row 1 takes 4 and 5.
    HeapMap::Piece row{.role = {Role::Kind::row, r},
                       .allocation = 2 + 2 * r,
                       .first = replay.row_piece(r),
                       .last = replay.row_piece(r)};
    if (built) {
        row.start = trace.rows[r].address;
    }
    if (pointer) {
        row.bytes = 2 * *pointer;
        row.size = bytes(*row.bytes);
    } else {
        row.size = by_width(2 * narrow_pointer, 2 * wide_pointer);
    }
    // The block spans its row's cells in the picture. With no columns, max() keeps the last index
    // at cell 0 where 0 - 1 would wrap round.
    HeapMap::Piece block{.role = {Role::Kind::block, r},
                         .allocation = 3 + 2 * r,
                         .first = replay.block_piece(r),
                         .last = replay.cell_piece(r, std::max<std::size_t>(trace.columns, 1) - 1)};
    if (const std::optional<std::size_t> columns = row_length(trace)) {
        block.bytes = int_bytes * *columns;
        block.size = bytes(*block.bytes);
    } else {
        block.size = bytes(int_bytes) + " an element, for elements the trace does not count";
    }
    // Without a column there is no first element to take the block's address from.
    if (built && trace.columns > 0) {
        block.start = trace.rows[r].elements.front();
    }
    return {std::move(row), std::move(block)};
}

// Both pieces need a start, and low must not lie above high. A piece of 16 bytes at 1000 ends at
// 1016: a next start of 1040 leaves a gap of 24, one of 1008 an overlap of 8. The values are
// unsigned, so the smaller is taken from the larger.
HeapMap::Gap gap_between(const std::vector<HeapMap::Piece>& pieces, std::size_t low, std::size_t high, std::size_t from)
{
    const HeapMap::Piece& piece = pieces[low];
    const std::uint64_t next = *pieces[high].start;
    const std::uint64_t end = *piece.start + piece.bytes.value_or(0);
    return {.after = low,
            .before = high,
            .bytes = next < end ? end - next : next - end,
            .from_start = !piece.bytes,
            .overlap = next < end,
            .from = from,
            .until = std::nullopt};
}

// Each address printed splits the gap it falls in, from its step on; the
// pieces placed come first, by address.
std::vector<HeapMap::Gap> gaps_of(const std::vector<HeapMap::Piece>& pieces, std::size_t placed_count)
{
    std::vector<std::size_t> order(placed_count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Pieces first printed at the same step keep their address order.
    std::stable_sort(order.begin(), order.end(),
                     [&pieces](std::size_t a, std::size_t b) { return pieces[a].placed < pieces[b].placed; });
    std::vector<std::size_t> placed; // by address, so by index
    std::vector<HeapMap::Gap> gaps;
    for (const std::size_t k : order) {
        const auto at = std::lower_bound(placed.begin(), placed.end(), k);
        const std::size_t step = pieces[k].placed;
        if (at != placed.begin() && at != placed.end()) {
            // Two neighbours in placed have exactly one open gap between them, so the search finds
            // it and its result is used unchecked.
            const auto split = std::find_if(gaps.begin(), gaps.end(), [&](const HeapMap::Gap& open) {
                return open.after == *(at - 1) && open.before == *at && !open.until;
            });
            // If pieces 0 and 2 are placed by step 2 and piece 1 at step 3, gap 0-2 ends at 3 and
            // gaps 0-1 and 1-2 start there. A gap split again at its own first step has from equal
            // to until, and so covers no step.
            split->until = step;
        }
        if (at != placed.begin()) {
            gaps.push_back(gap_between(pieces, *(at - 1), k, step));
        }
        if (at != placed.end()) {
            gaps.push_back(gap_between(pieces, k, *at, step));
        }
        // Inserting comes last, since it invalidates the iterator the gaps above are read through.
        placed.insert(at, k);
    }
    std::stable_sort(gaps.begin(), gaps.end(), [](const HeapMap::Gap& a, const HeapMap::Gap& b) {
        return a.after != b.after ? a.after < b.after : a.from < b.from;
    });
    return gaps;
}

} // namespace

HeapMap heap_map(const Replay& replay)
{
    const std::optional<std::uint64_t> pointer = pointer_bytes(replay.trace());
    HeapMap map;
    map.pieces.push_back(table_of(replay.trace(), pointer));
    for (std::size_t r = 0; r < replay.band_count(); ++r) {
        for (HeapMap::Piece& piece : row_of(replay, r, pointer)) {
            map.pieces.push_back(std::move(piece));
        }
    }
    const auto printed_at = first_printed(replay);
    for (HeapMap::Piece& piece : map.pieces) {
        if (piece.start) {
            // at() throws if no step prints the address, so each start must appear in some step's
            // prints. Pieces without a start keep placed at 0.
            piece.placed = printed_at.at(*piece.start);
        }
    }
    // Placed pieces by address; the others keep the order of new.
    std::stable_sort(map.pieces.begin(), map.pieces.end(), [](const HeapMap::Piece& a, const HeapMap::Piece& b) {
        // Two pieces without a start compare as equal, which is what lets the stable sort keep
        // them in order.
        if (a.start && b.start) {
            return *a.start < *b.start;
        }
        return a.start.has_value() && !b.start.has_value();
    });
    map.placed_count = static_cast<std::size_t>(std::count_if(
        map.pieces.begin(), map.pieces.end(), [](const HeapMap::Piece& piece) { return piece.start.has_value(); }));
    map.gaps = gaps_of(map.pieces, map.placed_count);
    return map;
}

} // namespace layout
