#include "picture.hpp"

#include "markup.hpp"
#include "page_format.hpp"
#include "wording.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace layout {

namespace {

// Where everything stands, in SVG user units: main's stack frame with its
// array at the top left, the heap under it: the row table with a slot per
// row, a row object beside each slot, and each row's block of cells beside
// that, with room between them for the arrows. Boxes are as narrow as their
// longest texts, so that as much of the picture as can fits its pane.
constexpr int margin = 8;
constexpr int gap = 28;
constexpr int line_height = 15;
constexpr int box_inset = 5; // of texts within their box, and of boxes within their row's band
constexpr int box_height = 3 * line_height + 2 * box_inset + 1; // three lines of text, and even, to have a middle
constexpr int pitch = box_height + 2 * box_inset;               // from one row to the next
constexpr int region_inset = 8;                                 // of a region's edge from the pieces in it
constexpr int frame_top = region_inset;
constexpr int array_y = frame_top + line_height + box_inset;
constexpr int frame_bottom = array_y + box_height + region_inset;
constexpr int heap_top = frame_bottom + box_inset;
constexpr int table_y = heap_top + line_height + 2 * box_inset;
constexpr int top = table_y + box_height;
constexpr int array_width = 280; // its name and "never constructed" side by side
constexpr int text_inset = box_inset;
constexpr int halo_pad = 4; // how far the halo reaches round a piece's box
constexpr int arrow_gap = 2;
// One line of words: any taller, and a failed run of four rows is no longer
// whole at 1280 x 800 with its text readable.
constexpr int open_end_height = line_height + box_inset;
constexpr int glyph_quarters = 29; // a glyph of the picture's 12 px monospace is 7.25 px wide, or a little less

int at(std::size_t index)
{
    return static_cast<int>(index);
}

// The words for an address not printed yet, on two lines where one would
// make a narrow box wider.
constexpr std::array<std::string_view, 2> not_printed = {"address not", "printed yet"};
constexpr std::string_view row_not_printed = "address not printed yet";
constexpr std::string_view row_not_set = "size, data: not set yet";
constexpr std::string_view block_unprinted = "address never printed";
// A piece given back by delete, and one the operating system took back as the
// process ended: said in words as well as by their hatchings, once for each
// allocation, on its first box (the table's head, a block's first cell).
constexpr std::string_view released_note = "given back";
constexpr std::string_view reclaimed_note = "taken back";
constexpr std::size_t gone_note = std::max(released_note.size(), reclaimed_note.size());

// Each column's x and width: each kind of box is as wide as the longest text
// it holds in this trace.
struct Columns {
    explicit Columns(const Trace& trace)
    {
        std::size_t address = address_text(trace.table).size();
        std::size_t cell = 0;
        for (std::size_t r = 0; r < trace.rows.size(); ++r) {
            address = std::max(address, address_text(trace.rows[r].address).size());
            for (std::size_t j = 0; j < trace.columns; ++j) {
                address = std::max(address, address_text(trace.rows[r].elements[j]).size());
                cell = std::max(cell, cell_name(r, j).size() + 2); // a space, then its value
            }
        }
        const std::size_t last = trace.rows.size(); // a failed run draws one row more
        // A row object's and an empty block's word for being given back
        // stands beside the line above their last.
        const std::size_t row_line =
            std::max(address, trace.ending == Ending::allocation_failed ? std::string_view("maybe allocated").size()
                                                                        : std::size_t{0});
        table_width = box_width({address, not_printed[0].size(), std::string_view("row table").size(),
                                 slot_name(last).size(), std::string_view("nullptr").size(), gone_note});
        row_width =
            box_width({address, ("Array1D " + row_name(last)).size(), row_not_printed.size(), row_not_set.size(),
                       fields(trace, last).size(), dangling_fields(trace).size(), row_line + 2 + gone_note});
        cell_width = trace.columns == 0 ? box_width({block_name(last).size(), block_unprinted.size(),
                                                     std::string_view("0 ints").size() + 2 + gone_note})
                                        : box_width({address, cell, not_printed[0].size(), gone_note});
        row_x = margin + table_width + gap;
        block_x = row_x + row_width + gap;
    }

    // The width of the longest of texts this many characters long, rounded
    // up to even, so that a box round it has a middle for an arrow to leave from.
    static int text_width(std::initializer_list<std::size_t> lengths)
    {
        constexpr int two_pixels = 8; // in quarters of a pixel
        const int quarters = at(std::max(lengths)) * glyph_quarters;
        return 2 * ((quarters + two_pixels - 1) / two_pixels);
    }

    static int box_width(std::initializer_list<std::size_t> lengths) { return text_width(lengths) + 2 * text_inset; }

    static std::string fields(const Trace& trace, std::size_t row)
    {
        return size_field(trace) + ", " + data_field(trace, row);
    }

    static std::string data_field(const Trace& trace, std::size_t row)
    {
        return trace.columns == 0 ? "data → block" : "data = &" + cell_name(row, 0);
    }

    // Once its block is given back, and until the row object itself is.
    static std::string dangling_fields(const Trace& trace) { return size_field(trace) + ", data dangling"; }

    static std::string size_field(const Trace& trace)
    {
        const std::optional<std::size_t> length = row_length(trace);
        return "size = " + (length ? std::to_string(*length) : std::string("not in the trace"));
    }

    static std::string block_name(std::size_t row) { return row_name(row) + "'s block"; }

    int table_width;
    int row_width;
    int cell_width; // or an empty block's
    int row_x;
    int block_x;
};

int band_top(std::size_t row)
{
    return top + at(row) * pitch;
}

Markup rect(int x, int y, int width, int height, std::string_view css_class = "")
{
    return Element("rect")
        .set("x", x)
        .set("y", y)
        .set("width", width)
        .set("height", height)
        .set_if("class", css_class)
        .empty();
}

// A text of the picture; `fields` names the member fields it shows,
// space-separated: "rows", "size", "data".
Markup text(int x, int y, std::string_view content, std::string_view css_class = "", std::string_view fields = "")
{
    return Element("text")
        .set_if(page::field, fields)
        .set("x", x)
        .set("y", y)
        .set_if("class", css_class)
        .add(content)
        .done();
}

// A row object's fields once set, each of its own, in one text.
Markup fields_text(int x, int y, const std::string& size, const std::string& data, std::string_view css_class)
{
    return Element("text")
        .set("x", x)
        .set("y", y)
        .set("class", css_class)
        .add(Element("tspan").set(page::field, "size").add(size).done())
        .add(", ")
        .add(Element("tspan").set(page::field, "data").add(data).done())
        .done();
}

Element line(int x1, int y1, int x2, int y2, std::string_view css_class = "")
{
    Element out("line");
    out.set_if("class", css_class).set("x1", x1).set("y1", y1).set("x2", x2).set("y2", y2);
    return out;
}

Markup segment(int x1, int y1, int x2, int y2, std::string_view css_class = "")
{
    return line(x1, y1, x2, y2, css_class).empty();
}

// A pointer's arrow, named for the page's readers: "a rows", "slot 1", "row 1 data".
Markup arrow(int x1, int y1, int x2, int y2, const std::string& pointer)
{
    return line(x1, y1, x2, y2).set(page::pointer, pointer).set("marker-end", "url(#arrow)").empty();
}

Markup arrow(int x1, int x2, int y, const std::string& pointer)
{
    return arrow(x1, y, x2, y, pointer);
}

struct Place {
    int x;
    int y;
    int width;
    int height;
};

// A piece, with its halo drawn behind its box while a step is about it (a
// mark a browser redraws more cheaply than a filter), as far round the box
// as its slice, from y = `from` to `to`, leaves room; named for the page's
// readers by its kind and role. Where it lives, in main's stack frame or on
// the heap, is said by the piece in the first slice, and by a row's slice
// for all it holds.
Markup piece(const Replay& replay, std::size_t index, Place box, int from, int to, const Markup& content)
{
    const int halo_top = std::max(from, box.y - halo_pad);
    const int halo_bottom = std::min(to, box.y + box.height + halo_pad);
    const Role role = replay.role_of(index);
    const std::string_view region = role.kind == Role::Kind::array   ? "stack"
                                    : role.kind == Role::Kind::table ? "heap"
                                                                     : "";
    return Element("g")
        .set("id", std::string(page::piece_id) + std::to_string(index))
        .set("class", "piece " + std::string(kind_name(role.kind)))
        .set(page::role, role_name(role))
        .set_if(page::region, region)
        .add(rect(box.x - halo_pad, halo_top, box.width + 2 * halo_pad, halo_bottom - halo_top, "halo"))
        .add(content)
        .done();
}

// One phrase drawn over two lines: one text, its second line a tspan, so
// that the page reads it as the phrase it is, not as two.
Markup two_lines(int x, int y, std::string_view first, std::string_view second, std::string_view css_class = "")
{
    return Element("text")
        .set("x", x)
        .set("y", y)
        .set_if("class", css_class)
        .add(first)
        .add(" ")
        .add(Element("tspan").set("x", x).set("y", y + line_height).add(second).done())
        .done();
}

// An address, or the words that stand in for it until it is printed, on
// one line or two; the page's marks show one or the other. `fields` names
// the member the texts show, if they show one.
Markup address_or(int x, int y, const std::string& address, std::string_view unprinted, std::string_view more = "",
                  std::string_view fields = "")
{
    Markup out = text(x, y, address, "address", fields);
    out += more.empty() ? text(x, y, unprinted, "unprinted", fields) : two_lines(x, y, unprinted, more, "unprinted");
    return out;
}

// The words for a piece given back and for one taken back, at x, starting
// there or, beside a field, ending there; the marks show one or neither.
Markup gone_notes(int x, int y, bool beside = false)
{
    const std::string side = beside ? " field" : "";
    Markup out = text(x, y, released_note, "released-note" + side);
    out += text(x, y, reclaimed_note, "reclaimed-note" + side);
    return out;
}

// One horizontal slice of the picture, from y down, as an <svg> of its own
// over the same coordinates as the others, so that a step repaints only the
// slices it changes. It is held in a <template>: a large run has thousands
// of pieces, and the script draws only those in or near sight.
Markup band(int y, int height, int width, std::string_view region, const Markup& content)
{
    // Scaled to the whole pixels the page gives each slice, across and down
    // apart: scaled alike, a slice whose height was rounded more than its
    // width would shrink and sit off to the side of the others.
    return Element("template")
        .add(Element("svg")
                 .set("class", "band")
                 .set_if(page::region, region)
                 .set("aria-hidden", "true")
                 .set("preserveAspectRatio", "none")
                 .set("viewBox", "0 " + std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height))
                 .set("width", width)
                 .set("height", height)
                 .add(content)
                 .done())
        .done();
}

// The heap's background within one slice, so that the region reads as one
// down the slices.
Markup heap_region(int y, int height, int width)
{
    return rect(region_inset / 2, y, width - region_inset, height, "region heap");
}

// The last slice holds the picture's bottom margin below its row.
Markup row_band(const Replay& replay, const Columns& at_x, std::size_t r, int width, int below)
{
    const Trace& trace = replay.trace();
    const bool failed = replay.failed_row(r);
    const int y = band_top(r) + box_inset;
    const int middle = band_top(r) + pitch / 2;
    const int band_end = band_top(r) + pitch + below;
    const int inner = text_inset;
    const std::string address = failed ? "" : address_text(trace.rows[r].address);
    const std::string role = std::to_string(r);
    const int table_width = at_x.table_width;
    Markup out = heap_region(band_top(r), pitch, width);
    // Its number, then what it holds, and under that, whether that dangles.
    // Drawn as the table's head is: it is the table's own storage.
    const int value_y = y + 2 * line_height;
    Markup slot = rect(margin, band_top(r), table_width, pitch, "head");
    slot += text(margin + inner, y + line_height, slot_name(r));
    slot += text(margin + inner, value_y, address, "address");
    slot += text(margin + inner, value_y, "nullptr", "null");
    slot += text(margin + inner, value_y + line_height, "dangling", "dangling-note");
    slot += segment(margin + inner, value_y - 4, margin + inner + Columns::text_width({address.size()}), value_y - 4,
                    "strike");
    slot += arrow(margin + table_width, at_x.row_x - arrow_gap, middle, "slot " + role);
    out += piece(replay, replay.slot_piece(r), {margin, band_top(r), table_width, pitch}, band_top(r), band_end, slot);

    const int row_x = at_x.row_x;
    const int row_width = at_x.row_width;
    Markup row = rect(row_x, y, row_width, box_height, "head");
    row += text(row_x + inner, y + line_height, "Array1D " + row_name(r));
    row += text(row_x + row_width - inner, y + line_height, "this", "this-note field");
    row += address_or(row_x + inner, y + 2 * line_height, address, failed ? "maybe allocated" : row_not_printed);
    row += text(row_x + inner, y + 3 * line_height, row_not_set, "unset", "size data");
    row += fields_text(row_x + inner, y + 3 * line_height, Columns::size_field(trace), Columns::data_field(trace, r),
                       "set");
    row +=
        fields_text(row_x + inner, y + 3 * line_height, Columns::size_field(trace), "data dangling", "dangling-note");
    row += gone_notes(row_x + row_width - inner, y + 2 * line_height, true);
    if (!failed) {
        row += arrow(row_x + row_width, at_x.block_x - arrow_gap, middle, "row " + role + " data");
    }
    out += piece(replay, replay.row_piece(r), {row_x, y, row_width, box_height}, band_top(r), band_end, row);
    const int cell_width = at_x.cell_width;
    if (!failed && trace.columns == 0) {
        const int x = at_x.block_x;
        Markup block = rect(x, y, cell_width, box_height);
        block += text(x + inner, y + line_height, Columns::block_name(r));
        block += text(x + inner, y + 2 * line_height, "0 ints");
        block += text(x + inner, y + 3 * line_height, block_unprinted, "unprinted");
        block += gone_notes(x + cell_width - inner, y + 2 * line_height, true);
        out += piece(replay, replay.block_piece(r), {x, y, cell_width, box_height}, band_top(r), band_end, block);
    }
    for (std::size_t j = 0; !failed && j < trace.columns; ++j) {
        const int x = at_x.block_x + at(j) * cell_width;
        Markup cell = rect(x, y, cell_width, box_height);
        cell += text(x + inner, y + line_height, cell_name(r, j));
        cell += address_or(x + inner, y + 2 * line_height, address_text(trace.rows[r].elements[j]), not_printed[0],
                           not_printed[1]);
        cell += text(x + cell_width - inner, y + line_height, "0", "value before");
        cell += text(x + cell_width - inner, y + line_height, "1", "value after");
        if (j == 0) {
            cell += gone_notes(x + inner, y + 3 * line_height);
        }
        out += piece(replay, replay.cell_piece(r, j), {x, y, cell_width, box_height}, band_top(r), band_end, cell);
    }
    return band(band_top(r), band_end - band_top(r), width, "heap", out);
}

} // namespace

Markup picture(const Replay& replay)
{
    const Trace& trace = replay.trace();
    const Columns at_x(trace);
    const std::size_t bands = replay.band_count();
    const bool failed = trace.ending == Ending::allocation_failed;
    // The ending's note beside main's stack frame, where the picture has room.
    const int ending_x = array_width + 2 * margin + gap / 2;
    const int ending_y = array_y;
    const auto note = ending_note(trace);
    const int ending_width = Columns::box_width({note[0].size(), note[1].size()});
    // The cells, an empty block's one box, or the row object of a first row
    // that failed; a and the ending's note, where wider.
    const int right =
        std::max({!trace.rows.empty() ? at_x.block_x + at(std::max<std::size_t>(trace.columns, 1)) * at_x.cell_width
                  : bands > 0         ? at_x.row_x + at_x.row_width
                                      : 0,
                  ending_x + ending_width});
    const int width = right + margin;
    const int inner = text_inset;
    const int table_width = at_x.table_width;

    // Without rows, the first slice is the last, and holds the bottom margin.
    const int top_end = top + (bands == 0 && !failed ? margin : 0);
    Markup first = rect(region_inset / 2, frame_top, array_width + 2 * margin - region_inset, frame_bottom - frame_top,
                        "region stack");
    first += text(margin, frame_top + line_height - 3, "main's stack frame", "region-name");
    first += heap_region(heap_top, top - heap_top, width);
    // Right of the arrow from a's rows, which runs down through this line.
    first +=
        text(margin + table_width / 2 + inner, heap_top + line_height, "the heap: what new allocated", "region-name");
    const std::optional<std::size_t> asked = rows_asked(trace);
    // Its texts in the order they are read out: each note after what it is about.
    Markup array = rect(margin, array_y, array_width, box_height, "head");
    array += text(margin + inner, array_y + line_height, "main's a (Array2D)");
    array += text(margin + array_width - inner, array_y + line_height, failed ? "never constructed" : "lifetime over",
                  "ended-note field");
    // Not set until the table's allocation has returned: drawn set from the table's line on.
    array += address_or(margin + inner, array_y + 2 * line_height, "rows = " + address_text(trace.table),
                        "rows = not set yet", "", "rows");
    // Once the table is given back, rows still holds its address.
    array += text(margin + array_width - inner, array_y + 2 * line_height, "dangling", "dangling-note field");
    array +=
        address_or(margin + inner, array_y + 3 * line_height,
                   "size = " + (asked ? std::to_string(*asked) : "not in the trace"), "size = not set yet", "", "size");
    array += text(margin + array_width - inner, array_y + 3 * line_height, "this", "this-note field");
    array += segment(margin, array_y + box_height, margin + array_width, array_y, "cross");
    array +=
        arrow(margin + table_width / 2, array_y + box_height, margin + table_width / 2, table_y - arrow_gap, "a rows");
    first += piece(replay, Replay::array_piece, {margin, array_y, array_width, box_height}, 0, top_end, array);
    // A failed run's note is one sentence over two lines; another's, two facts.
    Markup ending = rect(ending_x, ending_y, ending_width, box_height);
    if (failed) {
        ending += two_lines(ending_x + inner, ending_y + line_height, note[0], note[1]);
    } else {
        ending += text(ending_x + inner, ending_y + line_height, note[0]);
        ending += text(ending_x + inner, ending_y + 2 * line_height, note[1]);
    }
    first += piece(replay, Replay::ending_piece, {ending_x, ending_y, ending_width, box_height}, 0, top_end, ending);
    Markup table = rect(margin, table_y, table_width, box_height, "head");
    table += text(margin + inner, table_y + line_height, "row table");
    table += address_or(margin + inner, table_y + 2 * line_height, address_text(trace.table), not_printed[0],
                        not_printed[1]);
    table += gone_notes(margin + inner, table_y + 3 * line_height);
    first += piece(replay, Replay::table_piece, {margin, table_y, table_width, box_height}, 0, top_end, table);

    // The slices stack top to bottom: main's frame and the table's head, a
    // slice per row (its slot, row object and block), then the ending.
    Element out("div");
    out.set("id", page::picture).add(band(0, top_end, width, "", first));
    for (std::size_t r = 0; r < bands; ++r) {
        out.add(row_band(replay, at_x, r, width, r + 1 == bands && !failed ? margin : 0));
    }
    if (failed) {
        // The table has more slots than these, how many the trace does not
        // say: the script draws them with the table's marks.
        const int y = band_top(bands);
        const int open_end = open_end_height;
        Markup sides = rect(margin, y, table_width, open_end);
        sides += segment(margin, y, margin, y + open_end);
        sides += segment(margin + table_width, y, margin + table_width, y + open_end);
        // Its words are wider than the table: they stand beside it, in the
        // row objects' column, which has nothing at this height.
        sides += text(margin + table_width + inner, y + line_height, "more slots: not in the trace");
        Markup end = heap_region(y, open_end, width);
        end += Element("g").set("class", "open-end").add(sides).done();
        out.add(band(y, open_end + margin, width, "", end));
    }
    // What the picture shows, as text a screen reader reaches: the script
    // fills it from the pieces' own texts and keeps it to their marks.
    return out
        .add(Element("div")
                 .set("id", page::memory)
                 .set("role", "list")
                 .set("aria-label", "The memory at this step, piece by piece")
                 .done())
        .done();
}

} // namespace layout
