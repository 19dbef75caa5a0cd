/*
 * Draws the heap map as markup and works out, step by step, what the single block beside it says.
 * heap_pane() builds the map, takes a scale from its pieces, and writes a strip of placed pieces
 * and gaps, then a list of pieces awaiting an address, then the single block. The markup holds the
 * entries for the whole run at once, with step numbers on the gaps and picture pieces on the
 * entries to tell when each applies. one_block_states() walks the replay separately, keeping its
 * own copy of the marks, and rests on the same row and column counts as one_block(), so the two
 * agree on when there are cells.
 */
#include "heap_pane.hpp"

#include "heap_map.hpp"
#include "page_format.hpp"
#include "wording.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

namespace {

// The map's heights: a line of text for the smallest size known, half lines
// above it, up to four lines; a taller one is drawn shortened, with a break.
class MapScale {
public:
    // The unit is the smallest known size above 0, or 0 if there is none. In the fold, 0 means
    // nothing found yet: sizes 24, 0 and 16 take it from 24 to 24 to 16. Only pieces count, so a
    // narrow gap does not change the scale.
    explicit MapScale(const HeapMap& map)
        : unit(std::accumulate(map.pieces.begin(), map.pieces.end(), std::uint64_t{0},
                               [](std::uint64_t least, const HeapMap::Piece& piece) {
                                   const std::uint64_t size = piece.bytes.value_or(0);
                                   return size == 0 || (least != 0 && least < size) ? least : size;
                               })),
          zero_known(std::any_of(map.pieces.begin(), map.pieces.end(),
                                 [](const HeapMap::Piece& piece) { return piece.bytes == std::uint64_t{0}; }))
    {
    }
    // The classes that set its height, and the words that say it is shortened.
    [[nodiscard]] std::string height(std::optional<std::uint64_t> bytes) const
    {
        // Past the limit the height stays at eight half lines and the extra class marks the break.
        const std::uint64_t tall = halves(bytes);
        return tall > most_halves ? std::string("broken h8") : "h" + std::to_string(tall);
    }
    [[nodiscard]] std::string_view shortened(std::optional<std::uint64_t> bytes) const
    {
        return halves(bytes) > most_halves ? ", drawn shortened" : "";
    }
    [[nodiscard]] std::string note() const
    {
        // A unit of 0 has two causes, no known size or only sizes of 0, and zero_known tells them
        // apart.
        if (unit > 0) {
            return "Drawn to scale, a line for every " + bytes(unit) +
                   ", one line at least and four at most: a longer piece or gap is drawn shortened. ";
        }
        return zero_known ? "The only size known here is 0 bytes, so each piece takes one line. "
                          : "No size here is known for certain, so each piece takes one line. ";
    }

private:
    // Eight half lines are the four lines that note() promises.
    static constexpr std::uint64_t most_halves = 8;
    [[nodiscard]] std::uint64_t halves(std::optional<std::uint64_t> bytes) const
    {
        // Twice the size over the unit, rounded to the nearest half line. With a unit of 16, 40
        // bytes give (160 + 16) / 32 = 5, or two and a half lines, while 80 give 10 and are
        // shortened. Rounding comes before the limit, so 67 bytes still give 8 and count as
        // unshortened. An unknown size, a size of 0 or a unit of 0 takes the least height, 2.
        return bytes && unit > 0 ? std::max<std::uint64_t>((4 * *bytes + unit) / (2 * unit), 2) : 2;
    }
    std::uint64_t unit;
    bool zero_known; // a piece of 0 bytes, such as the table of no rows
};

Markup span(std::string_view css_class, std::string_view text)
{
    return Element("span").set("class", css_class).add(text).done();
}

// Rows first to last, by their blocks: "row 0's block", "rows 0 and 1's
// blocks", "rows 1 to 3's blocks".
std::string blocks_of(std::size_t first, std::size_t last)
{
    // Both ends are included, so first must not exceed last.
    const std::size_t count = last - first + 1;
    return range_text("row", std::to_string(first), std::to_string(last), count) + "'s " + plural("block", count);
}

// A piece, placed at its address or listed as not printed yet. It takes the
// marks of the picture's pieces data-first to data-last.
// `maybe`: the row object that a failed run may or may not have allocated,
// said in words while it is marked so.
Markup map_entry(const HeapMap::Piece& piece, bool placed, const MapScale& scale, bool maybe = false)
{
    const std::string role = role_name(piece.role);
    // The visible name says "row table" for the table, while the role attribute below keeps
    // role_name()'s own word.
    const std::string name = (piece.role.kind == Role::Kind::table ? std::string("row table") : role) +
                             ", allocation " + std::to_string(piece.allocation);
    Element out("li");
    // Only a placed entry gets a height, since the list of pending pieces is not to scale. For the
    // same reason the words on shortening are left out there.
    out.set("class", placed ? "entry " + scale.height(piece.bytes) : std::string("entry"))
        .set(page::role, role)
        .set_if(page::start, placed ? address_text(*piece.start) : "")
        .set(page::bytes, piece.bytes ? std::to_string(*piece.bytes) : "")
        .set(page::allocation, piece.allocation)
        .set(page::first_piece, piece.first)
        .set(page::last_piece, piece.last);
    if (placed) {
        out.add(span("start", address_text(*piece.start))).add(" ");
    }
    out.add(span("name", name)).add(": " + piece.size + std::string(placed ? scale.shortened(piece.bytes) : ""));
    // Only a block of two or more cells spans several of the picture's pieces, so the table, a row
    // object and a block of one cell go without this span.
    if (placed && piece.last > piece.first) {
        out.add(span("element", ""));
    }
    if (maybe) {
        out.add(span("maybe", ", maybe allocated: the trace cannot tell"));
    }
    return out.done();
}

// A gap, shown from step data-from until step data-until.
Markup map_gap(const HeapMap::Gap& space, const MapScale& scale)
{
    std::string kind = "between";
    std::string what = space.bytes == 0 ? std::string("no gap: the next piece starts where this one ends")
                                        : "gap of " + bytes(space.bytes) + std::string(scale.shortened(space.bytes));
    std::string height = scale.height(space.bytes);
    // A distance that is no free space keeps one line, whatever its size, so that it is not read
    // to scale. The two cases exclude each other: with the size unknown, the end counted from is
    // the piece's own start, and the next start is not below it.
    if (space.overlap) {
        kind = "overlap";
        what = "overlaps the next piece by " + bytes(space.bytes) + ", which no allocator would do";
        height = "h2";
    } else if (space.from_start) {
        kind = "from-start";
        what = bytes(space.bytes) + " from this start to the next, this piece's own size included";
        height = "h2";
    }
    return Element("li")
        .set("class", "gap " + height)
        .set(page::gap, kind)
        .set(page::bytes, space.bytes)
        .set(page::from, space.from)
        .set(page::until, space.until ? std::to_string(*space.until) : "")
        .add(what)
        .done();
}

// The same elements as a built-in int[R][C] would hold them; the script
// draws its cells from the shape.
Markup one_block(const Trace& trace)
{
    const std::optional<std::size_t> rows = rows_asked(trace);
    const std::optional<std::size_t> columns = row_length(trace);
    Element out("div");
    out.set("id", page::one_block)
        .set("tabindex", "0")
        .set("role", "region")
        .set("aria-label", "The same elements as one block");
    // Each early return below ends here: it adds the heading and the reason, and finishes the
    // element without the shape attributes.
    const auto note = [&out](std::string_view why) {
        return out.add(Element("h2").add("As one block").done())
            .add(Element("p").set("class", "note").add(why).done())
            .done();
    };
    if (!rows) {
        return note("The trace does not tell how many rows main asked for, so it cannot tell the size of one block "
                    "holding them all.");
    }
    // A built-in array's bounds must be above 0.
    const std::string invalid = " is not valid C++: a built-in array cannot have a length of 0. So there is nothing "
                                "to compare.";
    // Tested before the columns, because a run with no rows prints no element to tell their
    // number, and the answer is the same whatever it is.
    if (*rows == 0) {
        return note("main asked for 0 rows, and with no element printed the trace cannot tell the row length C. "
                    "Whatever C is, int[0][C]" +
                    invalid);
    }
    if (!columns) {
        return note("The trace does not tell how long a row is, so it cannot tell the size of one block holding "
                    "them all.");
    }
    // From here on both counts are known and above 0, as the size and the index rule below need.
    if (*columns == 0) {
        return note("int[" + std::to_string(*rows) + "][0]" + invalid);
    }
    const std::string r = std::to_string(*rows);
    const std::string c = std::to_string(*columns);
    const std::string size = std::to_string(int_bytes);
    // Under the heading, once a block has gone back, what the real pieces
    // have given back so far, as the steps say it, against one block.
    const Markup words = Element("p")
                             .set("class", "block-words")
                             .set("hidden", "")
                             .add(Element("span").set("class", "so-far").done())
                             .add(" One int[" + r + "][" + c +
                                  "] made by one new goes back whole, by one delete[], never a row at a time.")
                             .done();
    // For int[3][4] with 4-byte ints the size is 48 bytes, and [1][2] is at (1 × 4 + 2) × 4 = 24.
    return out.set(page::rows, r)
        .set(page::columns, c)
        .set(page::element_bytes, size)
        .add(Element("h2")
                 .add("As one int[" + r + "][" + c + "]: ")
                 .add(Element("span")
                          .set("class", "rule")
                          .add(bytes(int_bytes * *rows * *columns) + ", [i][j] at (i × " + c + " + j) × " + size)
                          .done())
                 .done())
        .add(words)
        .done();
}

// The one block's words once some or all of the rows' blocks have gone
// back: the real pieces' state, which the sentence on one block follows.
// release() gives the blocks back from row 0 on.
std::string block_words(std::size_t rows, std::size_t given, bool reclaimed)
{
    // Unless reclaimed is set, given must be from 1 to rows, since 0 would make given - 1 below
    // wrap round.
    const std::string every = rows == 1 ? "row 0's block" : "every row's block";
    // Memory taken back at exit outranks the count: no delete[] ran for it, so given is not looked
    // at.
    if (reclaimed) {
        return "Nothing was given back: the operating system took back all the process's memory at once, " + every +
               " with it.";
    }
    if (given == rows) {
        return "Given back now: " + every + (rows == 1 ? ", the only one," : ", each") + " by its own delete[].";
    }
    // With 3 rows and 1 given back, this names row 0's block as gone and rows 1 and 2's blocks as
    // live.
    return "Given back so far: " + blocks_of(0, given - 1) + ". Still live: " + blocks_of(given, rows - 1) + ".";
}

} // namespace

std::vector<OneBlockState> one_block_states(const Replay& replay)
{
    const Trace& trace = replay.trace();
    const std::size_t steps = replay.steps().size();
    const std::optional<std::size_t> rows = rows_asked(trace);
    const std::optional<std::size_t> columns = row_length(trace);
    // In these cases one_block() writes a note and no shape. There is still one empty state for
    // each step, so callers can index the result by step.
    if (!rows || *rows == 0 || !columns || *columns == 0) {
        return std::vector<OneBlockState>(steps);
    }
    std::vector<OneBlockState> states;
    // The marks of each picture piece as they stand at the current step, starting with none.
    std::vector<unsigned> marks(replay.piece_count());
    for (const Step& step : replay.steps()) {
        for (const Step::Change& change : step.changes) {
            // A change carries the piece's full new marks, so it replaces the old ones rather than
            // adding to them.
            marks[change.piece] = change.marks;
        }
        std::size_t given = 0;
        // A block goes back whole, so its first cell speaks for all its cells. The count is taken
        // afresh at each step from the marks as they now stand.
        for (std::size_t r = 0; r < *rows; ++r) {
            given += (marks[replay.cell_piece(r, 0)] & mark::released) != 0 ? 1U : 0U;
        }
        // The system takes everything back at once, so row 0's first cell is enough to tell.
        const bool reclaimed = (marks[replay.cell_piece(0, 0)] & mark::reclaimed) != 0;
        OneBlockState state;
        if (reclaimed || given > 0) {
            state.words = block_words(*rows, given, reclaimed);
        }
        // A partial return changes the words only: with 2 of 3 blocks given back, gone stays 0 and
        // the single block is still drawn live, as it cannot go back in part.
        state.gone = reclaimed ? mark::reclaimed : given == *rows ? mark::released : 0U;
        states.push_back(std::move(state));
    }
    return states;
}

Markup heap_pane(const Replay& replay)
{
    const HeapMap map = heap_map(replay);
    const MapScale scale(map);
    Element strip("ol");
    strip.set("class", "strip");
    // The placed pieces are the first placed_count, already in address order.
    for (std::size_t k = 0; k < map.placed_count; ++k) {
        strip.add(map_entry(map.pieces[k], true, scale));
        // One piece can have several gaps after it, each for its own span of steps. All of them go
        // in, in step order, right behind the piece they follow.
        for (const HeapMap::Gap& space : map.gaps) {
            if (space.after == k) {
                strip.add(map_gap(space, scale));
            }
        }
    }
    Element pending("ul");
    pending.set("class", "pending");
    // The first row the trace did not get as far as, which is where a failed run may have stopped.
    const std::size_t next_row = replay.trace().rows.size();
    // Each piece is listed here, even one also on the strip, because a placed piece is still
    // pending from its allocation until its address is printed.
    for (const HeapMap::Piece& piece : map.pieces) {
        // Only the row object is in doubt: comparing the first picture piece picks it out from the
        // table and the blocks, and only if the replay says that row failed.
        pending.add(
            map_entry(piece, false, scale, replay.failed_row(next_row) && piece.first == replay.row_piece(next_row)));
    }
    const Markup heading = Element("h2").add("The heap by address, lowest first").done();
    const Markup note =
        Element("p")
            .set("class", "note")
            .add(scale.note() +
                 "A gap is space this program's new had not allocated at that step. It may hold the allocator's own "
                 "bookkeeping and rounding, the C library's blocks (such as the buffer of standard output), or pieces "
                 "whose addresses are not printed yet.")
            .done();
    return Element("section")
        .set("id", page::heap)
        .set("aria-label", "The heap by address, and the same array as one block")
        .add(Element("div")
                 .set("id", page::map)
                 .set("class", "heap-map")
                 .set("tabindex", "0")
                 .set("role", "region")
                 .set("aria-label", "The heap by address")
                 .add(heading)
                 .add(strip.done())
                 .add(Element("h2").add("Allocated, address not printed yet").done())
                 .add(pending.done())
                 .add(note)
                 .done())
        .add(one_block(replay.trace()))
        .done();
}

} // namespace layout
