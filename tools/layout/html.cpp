#include "html.hpp"

#include "heap_map.hpp"
#include "practice.hpp"
#include "program.hpp"
#include "replay.hpp"
#include "storyboard.hpp"
#include "wording.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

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
constexpr int arrow_gap = 2;
constexpr int open_end_height = 2 * line_height;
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
        table_width = box_width({address, not_printed[0].size(), std::string_view("row table").size(),
                                 slot_name(last).size(), std::string_view("nullptr").size()});
        row_width = box_width({address, ("Array1D " + row_name(last)).size(), row_not_printed.size(),
                               row_not_set.size(), fields(trace, last).size(), dangling_fields(trace).size()});
        cell_width = trace.columns == 0 ? box_width({block_name(last).size(), block_unprinted.size()})
                                        : box_width({address, cell, not_printed[0].size()});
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

std::string rect(int x, int y, int width, int height, const char* css_class = nullptr)
{
    std::ostringstream out;
    out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << width << "\" height=\"" << height << '"';
    if (css_class != nullptr) {
        out << " class=\"" << css_class << '"';
    }
    out << "/>";
    return out.str();
}

// ` name="value"`, or nothing for an empty value: a large trace has
// thousands of steps that would carry empty ones.
std::string attribute(std::string_view name, const std::string& value)
{
    return value.empty() ? std::string() : " " + std::string(name) + "=\"" + value + "\"";
}

// A text of the picture; `says` is how the text beside the picture puts it,
// where the text alone would not be clear.
std::string text(int x, int y, const std::string& content, const char* css_class = nullptr, const char* says = nullptr)
{
    std::ostringstream out;
    out << "<text x=\"" << x << "\" y=\"" << y << '"';
    if (css_class != nullptr) {
        out << " class=\"" << css_class << '"';
    }
    if (says != nullptr) {
        out << " data-says=\"" << says << '"';
    }
    out << '>' << escaped(content) << "</text>";
    return out.str();
}

// A text that names the member fields it shows, space-separated: "rows",
// "size", "data".
std::string field_text(int x, int y, const std::string& content, const char* css_class, const char* fields)
{
    return text(x, y, content, css_class)
        .insert(std::string_view("<text").size(), std::string(" data-field=\"") + fields + "\"");
}

// A row object's fields once set, each of its own, in one text.
std::string fields_text(int x, int y, const std::string& size, const std::string& data, const char* css_class)
{
    return "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" class=\"" + css_class +
           R"("><tspan data-field="size">)" + escaped(size) + R"(</tspan>, <tspan data-field="data">)" + escaped(data) +
           "</tspan></text>";
}

// A line of the picture; `more` is any attribute it has besides its class and ends.
std::string segment(int x1, int y1, int x2, int y2, const char* css_class, std::string_view more = "")
{
    std::ostringstream out;
    out << "<line";
    if (css_class != nullptr) {
        out << " class=\"" << css_class << '"';
    }
    out << " x1=\"" << x1 << "\" y1=\"" << y1 << "\" x2=\"" << x2 << "\" y2=\"" << y2 << '"' << more << "/>";
    return out.str();
}

// A pointer's arrow, named for the page's readers: "a rows", "slot 1", "row 1 data".
std::string arrow(int x1, int y1, int x2, int y2, const std::string& pointer)
{
    return segment(x1, y1, x2, y2, nullptr, " data-pointer=\"" + pointer + R"svg(" marker-end="url(#arrow)")svg");
}

std::string arrow(int x1, int x2, int y, const std::string& pointer)
{
    return arrow(x1, y, x2, y, pointer);
}

struct Place {
    int x;
    int y;
    int width;
    int height;
};

// A piece opens with its halo, drawn behind its box while a step is about
// it (a mark a browser redraws more cheaply than a filter), as far round the
// box as its slice, from y = `from` to `to`, leaves room. `role` names the
// piece for the page's readers: "a", "table", "slot 1", "row 1", "cell 1 0",
// "block 1". Where it lives, in main's stack frame or on the heap, is said
// by the piece in the first slice, and by a row's slice for all it holds.
std::string open_piece(std::size_t index, const char* kind, const std::string& role, Place box, int from, int to)
{
    constexpr int pad = 4;
    const int halo_top = std::max(from, box.y - pad);
    const int halo_bottom = std::min(to, box.y + box.height + pad);
    const char* const region = role == "a" ? "stack" : role == "table" ? "heap" : "";
    std::ostringstream out;
    out << "<g id=\"p" << index << "\" class=\"piece " << kind << "\" data-role=\"" << role << "\"";
    if (*region != '\0') {
        out << " data-region=\"" << region << "\"";
    }
    out << '>' << R"(<rect class="halo" x=")" << box.x - pad << "\" y=\"" << halo_top << "\" width=\""
        << box.width + 2 * pad << "\" height=\"" << halo_bottom - halo_top << "\"/>";
    return out.str();
}

// An address, or the words that stand in for it until it is printed, on
// one line or two; the page's marks show one or the other. `field` names
// the member the texts show, if they show one.
std::string address_or(int x, int y, const std::string& address, std::string_view unprinted, std::string_view more = "",
                       const char* field = nullptr)
{
    std::string out = field == nullptr
                          ? text(x, y, address, "address") + text(x, y, std::string(unprinted), "unprinted")
                          : field_text(x, y, address, "address", field) +
                                field_text(x, y, std::string(unprinted), "unprinted", field);
    if (!more.empty()) {
        out += text(x, y + line_height, std::string(more), "unprinted");
    }
    return out;
}

// One horizontal slice of the picture, from y down, as an <svg> of its own
// over the same coordinates as the others, so that a step repaints only the
// slices it changes.
std::string open_band(int y, int height, int width, const char* region = nullptr)
{
    std::ostringstream out;
    out << "<svg class=\"band\"";
    if (region != nullptr) {
        out << " data-region=\"" << region << '"';
    }
    // Scaled to the whole pixels the page gives each slice, across and down
    // apart: scaled alike, a slice whose height was rounded more than its
    // width would shrink and sit off to the side of the others.
    out << R"( aria-hidden="true" preserveAspectRatio="none" viewBox="0 )" << y << ' ' << width << ' ' << height
        << "\" width=\"" << width << "\" height=\"" << height << "\">\n";
    return out.str();
}

// The heap's background within one slice, so that the region reads as one
// down the slices.
std::string heap_region(int y, int height, int width)
{
    return rect(region_inset / 2, y, width - region_inset, height, "region heap");
}

// The last slice holds the picture's bottom margin below its row.
std::string row_band(const Replay& replay, const Columns& at_x, std::size_t r, int width, int below)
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
    std::ostringstream out;
    out << open_band(band_top(r), band_end - band_top(r), width, "heap") << heap_region(band_top(r), pitch, width);
    // Its number, then what it holds, and under that, whether that dangles.
    const int value_y = y + 2 * line_height;
    out << open_piece(replay.slot_piece(r), "slot", "slot " + role, {margin, band_top(r), table_width, pitch},
                      band_top(r), band_end)
        << rect(margin, band_top(r), table_width, pitch) << text(margin + inner, y + line_height, slot_name(r))
        << address_or(margin + inner, value_y, address, "nullptr")
        << text(margin + inner, value_y + line_height, "dangling", "dangling-note")
        << segment(margin + inner, value_y - 4, margin + inner + Columns::text_width({address.size()}), value_y - 4,
                   "strike")
        << arrow(margin + table_width, at_x.row_x - arrow_gap, middle, "slot " + role) << "</g>\n";

    const int row_x = at_x.row_x;
    const int row_width = at_x.row_width;
    out << open_piece(replay.row_piece(r), "row", "row " + role, {row_x, y, row_width, box_height}, band_top(r),
                      band_end)
        << rect(row_x, y, row_width, box_height, "head")
        << text(row_x + inner, y + line_height, "Array1D " + row_name(r))
        << text(row_x + row_width - inner, y + line_height, "this", "this-note field")
        << address_or(row_x + inner, y + 2 * line_height, address, failed ? "maybe allocated" : row_not_printed)
        << field_text(row_x + inner, y + 3 * line_height, std::string(row_not_set), "unset", "size data")
        << fields_text(row_x + inner, y + 3 * line_height, Columns::size_field(trace), Columns::data_field(trace, r),
                       "set")
        << fields_text(row_x + inner, y + 3 * line_height, Columns::size_field(trace), "data dangling",
                       "dangling-note");
    if (!failed) {
        out << arrow(row_x + row_width, at_x.block_x - arrow_gap, middle, "row " + role + " data");
    }
    out << "</g>\n";
    if (failed) {
        return out.str() + "</svg>\n";
    }
    const int cell_width = at_x.cell_width;
    if (trace.columns == 0) {
        const int x = at_x.block_x;
        out << open_piece(replay.block_piece(r), "block", "block " + role, {x, y, cell_width, box_height}, band_top(r),
                          band_end)
            << rect(x, y, cell_width, box_height) << text(x + inner, y + line_height, Columns::block_name(r))
            << text(x + inner, y + 2 * line_height, "0 ints")
            << text(x + inner, y + 3 * line_height, std::string(block_unprinted), "unprinted") << "</g>\n";
    }
    for (std::size_t j = 0; j < trace.columns; ++j) {
        const int x = at_x.block_x + at(j) * cell_width;
        out << open_piece(replay.cell_piece(r, j), "cell", "cell " + role + " " + std::to_string(j),
                          {x, y, cell_width, box_height}, band_top(r), band_end)
            << rect(x, y, cell_width, box_height) << text(x + inner, y + line_height, cell_name(r, j))
            << address_or(x + inner, y + 2 * line_height, address_text(trace.rows[r].elements[j]), not_printed[0],
                          not_printed[1])
            << text(x + cell_width - inner, y + line_height, "0", "value before")
            << text(x + cell_width - inner, y + line_height, "1", "value after") << "</g>\n";
    }
    return out.str() + "</svg>\n";
}

// The arrowhead and hatchings the pictures share, the live one and the
// printed frames', outside both, so that either may be hidden.
constexpr std::string_view picture_defs =
    R"(<svg class="defs" aria-hidden="true" width="0" height="0"><defs>)"
    R"(<marker id="arrow" viewBox="0 0 10 10" refX="10" refY="5" markerWidth="7" markerHeight="7" )"
    R"(orient="auto"><path d="M0,0L10,5L0,10z"/></marker>)"
    R"(<pattern id="hatch" width="6" height="6" patternUnits="userSpaceOnUse"><rect width="6" height="6"/>)"
    R"(<path d="M-1,1L1,-1M0,6L6,0M5,7L7,5"/></pattern>)"
    R"(<pattern id="crosshatch" width="6" height="6" patternUnits="userSpaceOnUse"><rect width="6" )"
    R"(height="6"/><path d="M0,0L6,6M6,0L0,6"/></pattern></defs></svg>)";

// Every piece in its place from the start; the page's marks show or grey it,
// and choose between the texts it holds for before and after its step. The
// slices stack top to bottom: main's frame and the table's head, a slice per
// row (its slot, row object and block), then the ending.
std::string picture(const Replay& replay)
{
    const Trace& trace = replay.trace();
    const Columns at_x(trace);
    const std::size_t bands = replay.band_count();
    const bool failed = trace.ending == Ending::allocation_failed;
    const int open_end = failed ? open_end_height : 0;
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

    std::ostringstream out;
    out << "<div id=\"picture\">\n";

    // Without rows, the first slice is the last, and holds the bottom margin.
    const int top_end = top + (bands == 0 && !failed ? margin : 0);
    out << open_band(0, top_end, width)
        << rect(region_inset / 2, frame_top, array_width + 2 * margin - region_inset, frame_bottom - frame_top,
                "region stack")
        << text(margin, frame_top + line_height - 3, "main's stack frame", "region-name")
        << heap_region(heap_top, top - heap_top, width)
        << text(margin, heap_top + line_height, "the heap: what new allocated", "region-name");
    const std::optional<std::size_t> asked = rows_asked(trace);
    out << open_piece(Replay::array_piece, "array", "a", {margin, array_y, array_width, box_height}, 0, top_end)
        << rect(margin, array_y, array_width, box_height, "head")
        << text(margin + inner, array_y + line_height, "main's a (Array2D)")
        // Not set until the table's allocation has returned: drawn set from the table's line on.
        << address_or(margin + inner, array_y + 2 * line_height, "rows = " + address_text(trace.table),
                      "rows = not set yet", "", "rows")
        << address_or(margin + inner, array_y + 3 * line_height,
                      "size = " + (asked ? std::to_string(*asked) : "not in the trace"), "size = not set yet", "",
                      "size")
        // Once the table is given back, rows still holds its address.
        << text(margin + array_width - inner, array_y + 2 * line_height, "dangling", "dangling-note field")
        << text(margin + array_width - inner, array_y + line_height,
                trace.ending == Ending::allocation_failed ? "never constructed" : "lifetime over", "ended-note field")
        << text(margin + array_width - inner, array_y + 3 * line_height, "this", "this-note field")
        << segment(margin, array_y + box_height, margin + array_width, array_y, "cross")
        << arrow(margin + table_width / 2, array_y + box_height, margin + table_width / 2, table_y - arrow_gap,
                 "a rows")
        << "</g>\n"
        << open_piece(Replay::ending_piece, "ending", "ending", {ending_x, ending_y, ending_width, box_height}, 0,
                      top_end)
        << rect(ending_x, ending_y, ending_width, box_height) << text(ending_x + inner, ending_y + line_height, note[0])
        << text(ending_x + inner, ending_y + 2 * line_height, note[1]) << "</g>\n";
    out << open_piece(Replay::table_piece, "table", "table", {margin, table_y, table_width, box_height}, 0, top_end)
        << rect(margin, table_y, table_width, box_height, "head")
        << text(margin + inner, table_y + line_height, "row table")
        << address_or(margin + inner, table_y + 2 * line_height, address_text(trace.table), not_printed[0],
                      not_printed[1])
        << "</g>\n</svg>\n";

    for (std::size_t r = 0; r < bands; ++r) {
        out << row_band(replay, at_x, r, width, r + 1 == bands && !failed ? margin : 0);
    }

    if (failed) {
        // The table has more slots than these, how many the trace does not say.
        const int y = band_top(bands);
        out << open_band(y, open_end + margin, width) << heap_region(y, open_end, width) << R"(<g class="open-end">)"
            << segment(margin, y, margin, y + open_end, nullptr)
            << segment(margin + table_width, y, margin + table_width, y + open_end, nullptr)
            << text(margin + inner, y + line_height + 2, "more slots: not in the trace") << "</g></svg>\n";
    }

    // What the picture shows, as text a screen reader reaches: the script
    // fills it from the pieces' own texts and keeps it to their marks.
    out << R"(<div id="memory" role="list" aria-label="The memory at this step, piece by piece"></div>)"
        << "\n</div>";
    return out.str();
}

// Numbers the addresses the trace prints, in the order it first prints them.
class AddressIds {
public:
    std::size_t operator()(std::uint64_t address) { return ids.emplace(address, ids.size()).first->second; }

private:
    std::map<std::uint64_t, std::size_t> ids;
};

std::string joined(const std::vector<std::size_t>& numbers)
{
    std::string out;
    for (const std::size_t number : numbers) {
        out += (out.empty() ? "" : " ") + std::to_string(number);
    }
    return out;
}

// What a step not printed asks of the allocator, as the checks against a
// debugger name it: "new[] table", "new row 1", "delete[] block 1".
std::string call_text(const Step& step)
{
    const std::string row = " " + std::to_string(step.row);
    switch (call_of(step.statement)) {
    case Call::new_table:
        return "new[] table";
    case Call::new_row:
        return "new row" + row;
    case Call::new_block:
        return "new[] block" + row;
    case Call::delete_block:
        return "delete[] block" + row;
    case Call::delete_row:
        return "delete row" + row;
    case Call::delete_table:
        return "delete[] table";
    case Call::none:
        break;
    }
    return "";
}

std::string_view happens_text(Happens happens)
{
    switch (happens) {
    case Happens::may_fail:
        return "may-fail";
    case Happens::if_block_failed:
        return "if-block-failed";
    case Happens::always:
        break;
    }
    return "";
}

// One step as a list item that carries what the page shows at it: each
// piece the step changes, with the names of the marks it gains and loses; the
// pieces it is about, the first kept in sight; the piece `this` points to;
// the addresses it prints, by number, so that the lines printing the same
// one can be matched; its stack and its caption. A step the trace does not
// print also says which call of the allocator it makes, if any, and whether
// it happens in every run that prints this trace.
std::string trace_item(const Step& step, AddressIds& address_id, const std::string& stack, std::vector<unsigned>& drawn)
{
    // Each piece's marks as what they gain and lose at this step.
    std::string marks;
    for (const auto& change : step.changes) {
        const unsigned before = drawn[change.piece];
        for (const auto& [sign, bits] : {std::pair{'+', change.marks & ~before}, {'-', before & ~change.marks}}) {
            if (bits != 0) {
                marks += (marks.empty() ? "" : ";") + std::to_string(change.piece) + sign + mark::names_of(bits);
            }
        }
        drawn[change.piece] = change.marks;
    }
    std::vector<std::size_t> prints(step.prints.size());
    std::transform(step.prints.begin(), step.prints.end(), prints.begin(), std::ref(address_id));
    const std::string this_piece = step.this_piece ? std::to_string(*step.this_piece) : "";
    // The two steps that store a value, for the page's readers.
    const std::string stores = step.statement == Statement::write   ? "write"
                               : step.statement == Statement::store ? "store"
                                                                    : "";
    std::string item = "<li" + attribute("data-statement", stores) + attribute("data-marks", marks) +
                       attribute("data-focus", joined(step.focus)) + attribute("data-this", this_piece) +
                       attribute("data-prints", joined(prints)) + " data-stack=\"" + stack + "\" data-caption=\"" +
                       escaped(step.caption) + "\"";
    if (step.printed) {
        return item + ">" + escaped(step.text) + "</li>\n";
    }
    if (call_of(step.statement) != Call::none) {
        item += " data-call=\"" + call_text(step) + "\"";
    }
    if (step.happens != Happens::always) {
        item += " data-case=\"" + std::string(happens_text(step.happens)) + "\"";
    }
    return item + R"( class="unprinted"><span class="tag">not printed</span> )" + escaped(step.text) + "</li>\n";
}

// The code the frames mark as running, each part of it on one line given a
// span of the source pane with an id of its own: a step then marks spans the
// page already holds, and changes no text. Two parts on a line lie apart or
// one inside the other, as the program's expressions do.
class RunningCode {
public:
    // The ids of the spans of a frame's running code, a line each, space-separated.
    std::string ids(const Frame& frame)
    {
        const std::vector<std::string_view> lines = lines_of(text_of(frame.file));
        std::string out;
        for (std::size_t n = frame.line; n <= frame.last_line && n <= lines.size(); ++n) {
            const std::string_view line = lines[n - 1];
            const std::size_t from = n == frame.line ? frame.first_column : line.find_first_not_of(' ') + 1;
            const std::size_t to = n == frame.last_line ? frame.last_column : line.size();
            const auto [found, added] =
                spans.emplace(Key{std::string(frame.file), n, from, to}, "c" + std::to_string(spans.size()));
            out += (out.empty() ? "" : " ") + found->second;
        }
        return out;
    }

    // A line of the source pane's text, from column `start` on, with the spans on it.
    [[nodiscard]] std::string marked(std::string_view file, std::size_t number, std::string_view line,
                                     std::size_t start) const
    {
        std::string out;
        std::vector<std::size_t> open; // the last column of each span not yet closed
        std::size_t column = start;
        const auto text_to = [&](std::size_t end) {
            out += escaped(line.substr(column - 1, end - column + 1));
            column = end + 1;
        };
        for (auto next = spans.lower_bound(Key{std::string(file), number, 0, 0});
             next != spans.end() && next->first.file == file && next->first.line == number; ++next) {
            const Key& span = next->first;
            while (!open.empty() && open.back() < span.from) {
                text_to(open.back());
                out += "</span>";
                open.pop_back();
            }
            if (span.from < column || (!open.empty() && span.to > open.back())) {
                throw std::logic_error("running code that crosses other running code on " + std::string(file) + ":" +
                                       std::to_string(number));
            }
            text_to(span.from - 1);
            out += "<span id=\"" + next->second + "\">";
            open.push_back(span.to);
        }
        for (; !open.empty(); open.pop_back()) {
            text_to(open.back());
            out += "</span>";
        }
        text_to(line.size());
        return out;
    }

private:
    static std::string_view text_of(std::string_view path)
    {
        const auto sources = program_sources();
        const auto found =
            std::find_if(sources.begin(), sources.end(), [path](const SourceFile& file) { return file.path == path; });
        if (found == sources.end()) {
            throw std::logic_error("the tool holds no " + std::string(path));
        }
        return found->text;
    }

    // Spans in the order they start on their line; of two that start together, the longer first.
    struct Key {
        std::string file;
        std::size_t line;
        std::size_t from;
        std::size_t to;
        bool operator<(const Key& other) const
        {
            return std::tie(file, line, from, other.to) < std::tie(other.file, other.line, other.from, to);
        }
    };
    std::map<Key, std::string> spans;
};

// The program's source, a line an element, as the stack points into it.
std::string source_pane(const RunningCode& running)
{
    std::string out = R"(<div id="source" tabindex="0" role="region" aria-label="The program's source">)";
    for (const SourceFile& file : program_sources()) {
        const std::string path = escaped(file.path);
        out += "<section class=\"file\"><h2>" + path + "</h2><pre>";
        std::size_t number = 0;
        for (const std::string_view line : lines_of(file.text)) {
            // The indent apart, so that a long line wraps under its own start, indented a little more.
            const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
            out += "<code data-file=\"" + path + "\" data-line=\"" + std::to_string(++number) + "\">";
            if (indent > 0) {
                out += "<span class=\"indent\">" + std::string(line.substr(0, indent)) + "</span>";
            }
            if (indent < line.size()) {
                out += "<span class=\"text\">" + running.marked(file.path, number, line, indent + 1) + "</span>";
            }
            out += "</code>";
        }
        out += "</pre></section>";
    }
    return out + "</div>";
}

// The frames of a stack as list items, each value and row number left as a
// slot to fill: one such template serves every line that one statement printed.
std::string stack_template(const std::vector<Frame>& frames, RunningCode& running)
{
    std::string out;
    for (const Frame& frame : frames) {
        const std::string where = escaped(frame.file) + ":" + std::to_string(frame.line);
        out += "<li data-function=\"" + escaped(frame.function) + "\" data-file=\"" + escaped(frame.file) +
               "\" data-line=\"" + std::to_string(frame.line) + "\" data-last=\"" + std::to_string(frame.last_line) +
               "\" data-column=\"" + std::to_string(frame.first_column) + "\" data-last-column=\"" +
               std::to_string(frame.last_column) + "\" data-code=\"" + running.ids(frame) + "\"><b>" +
               escaped(frame.function) + "</b> <span class=\"where\">" + where + "</span>";
        std::string values;
        for (const Frame::Value& value : frame.values) {
            values += (values.empty() ? "" : ", ") + value.name + " = " +
                      (value.value ? "<var></var>" : "<i>not in the trace</i>");
        }
        if (!values.empty()) {
            out += " <span class=\"values\">" + values + "</span>";
        }
        switch (frame.this_object) {
        case Frame::Object::row:
            out += " <span class=\"this\">this: row object <var></var></span>";
            break;
        case Frame::Object::array:
            out += " <span class=\"this\">this: a</span>";
            break;
        case Frame::Object::none:
            break;
        }
        out += "</li>";
    }
    return out;
}

// What fills a template's slots at one line, in order.
std::string stack_values(const std::vector<Frame>& frames)
{
    std::string out;
    auto add = [&out](const std::string& value) { out += (out.empty() ? "" : " ") + value; };
    for (const Frame& frame : frames) {
        for (const Frame::Value& value : frame.values) {
            if (value.value) {
                add(std::to_string(*value.value));
            }
        }
        if (frame.this_object == Frame::Object::row) {
            add(std::to_string(frame.this_row));
        }
    }
    return out;
}

// The map's heights: a line of text for the smallest size known, half lines
// above it, up to four lines; a taller one is drawn shortened, with a break.
class MapScale {
public:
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
    // The class that sets its height, and the words that say it is shortened.
    [[nodiscard]] std::string height(std::optional<std::uint64_t> bytes) const
    {
        const std::uint64_t tall = halves(bytes);
        return tall > most_halves ? std::string(" broken h8") : " h" + std::to_string(tall);
    }
    [[nodiscard]] std::string_view shortened(std::optional<std::uint64_t> bytes) const
    {
        return halves(bytes) > most_halves ? ", drawn shortened" : "";
    }
    [[nodiscard]] std::string note() const
    {
        if (unit > 0) {
            return "Drawn to scale, a line for every " + bytes(unit) +
                   ", one line at least and four at most: a longer piece or gap is drawn shortened. ";
        }
        return zero_known ? "The only size known here is 0 bytes, so each piece takes one line. "
                          : "No size here is known for certain, so each piece takes one line. ";
    }

private:
    static constexpr std::uint64_t most_halves = 8;
    [[nodiscard]] std::uint64_t halves(std::optional<std::uint64_t> bytes) const
    {
        return bytes && unit > 0 ? std::max<std::uint64_t>((4 * *bytes + unit) / (2 * unit), 2) : 2;
    }
    std::uint64_t unit;
    bool zero_known; // a piece of 0 bytes, such as the table of no rows
};

// A piece, placed at its address or listed as not printed yet. It takes the
// marks of the picture's pieces data-first to data-last.
// `maybe`: the row object that a failed run may or may not have allocated,
// said in words while it is marked so.
std::string map_entry(const HeapMap::Piece& piece, bool placed, const MapScale& scale, bool maybe = false)
{
    const std::string name = (piece.role == "table" ? std::string("row table") : piece.role) + ", allocation " +
                             std::to_string(piece.allocation);
    std::string out = "<li class=\"entry" + (placed ? scale.height(piece.bytes) : std::string()) + "\" data-role=\"" +
                      piece.role + (placed ? "\" data-start=\"" + address_text(*piece.start) : std::string()) +
                      "\" data-bytes=\"" + (piece.bytes ? std::to_string(*piece.bytes) : "") + "\" data-first=\"" +
                      std::to_string(piece.first) + "\" data-last=\"" + std::to_string(piece.last) + "\">";
    if (placed) {
        out += "<span class=\"start\">" + address_text(*piece.start) + "</span> ";
    }
    out += "<span class=\"name\">" + escaped(name) + "</span>: " + escaped(piece.size) +
           std::string(placed ? scale.shortened(piece.bytes) : "");
    if (placed && piece.last > piece.first) {
        out += "<span class=\"element\"></span>";
    }
    if (maybe) {
        out += "<span class=\"maybe\">, maybe allocated: the trace cannot tell</span>";
    }
    return out + "</li>";
}

// A gap, shown from step data-from until step data-until.
std::string map_gap(const HeapMap::Gap& space, const MapScale& scale)
{
    std::string kind = "between";
    std::string what = space.bytes == 0 ? std::string("no gap: the next piece starts where this one ends")
                                        : "gap of " + bytes(space.bytes) + std::string(scale.shortened(space.bytes));
    std::string height = scale.height(space.bytes);
    if (space.overlap) {
        kind = "overlap";
        what = "overlaps the next piece by " + bytes(space.bytes) + ", which no allocator would do";
        height = " h2";
    } else if (space.from_start) {
        kind = "from-start";
        what = bytes(space.bytes) + " from this start to the next, this piece's own size included";
        height = " h2";
    }
    return "<li class=\"gap" + height + "\" data-gap=\"" + kind + "\" data-bytes=\"" + std::to_string(space.bytes) +
           "\" data-from=\"" + std::to_string(space.from) + "\" data-until=\"" +
           (space.until ? std::to_string(*space.until) : "") + "\">" + what + "</li>";
}

// The same elements as a built-in int[R][C] would hold them; the script
// draws its cells from the shape.
std::string one_block(const Trace& trace)
{
    const std::optional<std::size_t> rows = rows_asked(trace);
    const std::optional<std::size_t> columns = row_length(trace);
    std::string out = R"(<div id="one-block" tabindex="0" role="region" aria-label="The same elements as one block")";
    const auto note = [&out](std::string_view why) {
        return out + "><h2>As one block</h2><p class=\"note\">" + std::string(why) + "</p></div>";
    };
    if (!rows) {
        return note("The trace does not tell how many rows main asked for, so it cannot tell the size of one block "
                    "holding them all.");
    }
    // A built-in array's bounds must be above 0.
    const std::string invalid = " is not valid C++: a built-in array cannot have a length of 0. So there is nothing "
                                "to compare.";
    if (*rows == 0) {
        return note("main asked for 0 rows, and with no element printed the trace cannot tell the row length C. "
                    "Whatever C is, int[0][C]" +
                    invalid);
    }
    if (!columns) {
        return note("The trace does not tell how long a row is, so it cannot tell the size of one block holding "
                    "them all.");
    }
    if (*columns == 0) {
        return note("int[" + std::to_string(*rows) + "][0]" + invalid);
    }
    const std::string r = std::to_string(*rows);
    const std::string c = std::to_string(*columns);
    const std::string size = std::to_string(int_bytes);
    return out + " data-rows=\"" + r + "\" data-columns=\"" + c + "\" data-element-bytes=\"" + size +
           "\"><h2>As one int[" + r + "][" + c + "]: " + bytes(int_bytes * *rows * *columns) +
           ", [i][j] at (i &times; " + c + " + j) &times; " + size + "</h2></div>";
}

// The heap by address, beside the same array as one block.
std::string heap_pane(const Replay& replay)
{
    const HeapMap map = heap_map(replay);
    const MapScale scale(map);
    std::string out = R"(<section id="heap" aria-label="The heap by address, and the same array as one block">)"
                      R"(<div id="map" tabindex="0" role="region" aria-label="The heap by address">)"
                      "<h2>The heap by address, lowest first</h2><ol class=\"strip\">";
    for (std::size_t k = 0; k < map.placed_count; ++k) {
        out += map_entry(map.pieces[k], true, scale);
        for (const HeapMap::Gap& space : map.gaps) {
            if (space.after == k) {
                out += map_gap(space, scale);
            }
        }
    }
    out += "</ol><h2>Allocated, address not printed yet</h2><ul class=\"pending\">";
    const std::size_t next_row = replay.trace().rows.size();
    for (const HeapMap::Piece& piece : map.pieces) {
        out += map_entry(piece, false, scale, replay.failed_row(next_row) && piece.first == replay.row_piece(next_row));
    }
    return out + "</ul><p class=\"note\">" + scale.note() +
           "A gap is space this program's new had not allocated at that step. It may hold the allocator's own "
           "bookkeeping and rounding, the C library's blocks (such as the buffer of standard output), or pieces "
           "whose addresses are not printed yet.</p></div>" +
           one_block(replay.trace()) + "</section>";
}

// Practice mode's questions, one template each, with the step it comes
// before; the script shows one in #question and checks the answer.
std::string question_templates(const Replay& replay)
{
    std::string out;
    for (const Question& question : questions(replay)) {
        std::string right;
        for (const std::string& value : question.right) {
            right += (right.empty() ? "" : " ") + value;
        }
        out += R"(<template class="question" data-step=")" + std::to_string(question.step) + R"(" data-kind=")" +
               question.kind + R"(" data-right=")" + right + R"(" data-why=")" + escaped(question.why) +
               R"("><p class="ask">)" + escaped(question.ask) +
               R"(</p><div class="choices" role="group" aria-label="Answers">)";
        for (std::size_t k = 0; k < question.choices.size(); ++k) {
            out += R"(<button type="button" data-value=")" + question.choices[k].value + R"("><kbd>)" +
                   std::to_string(k + 1) + "</kbd> " + escaped(question.choices[k].label) + "</button>";
        }
        out += "</div></template>\n";
    }
    return out;
}

// A mark of the legend, drawn by the rules that draw it in the picture, in
// a swatch of `width` by 12. `says`: its words in the text beside the
// picture, where a piece's own texts do not already say it.
constexpr int swatch_width = 16;
constexpr int word_swatch_width = 28; // room for the word this
std::string legend_item(const char* kind, const char* words, const char* says = nullptr, std::string_view extra = "",
                        int width = swatch_width)
{
    return "<li" + attribute("data-says", says == nullptr ? "" : says) + R"(><svg class="swatch )" + kind +
           R"(" viewBox="0 0 )" + std::to_string(width) + R"( 12" width=")" + std::to_string(width) +
           R"(" aria-hidden="true"><rect x="1" y="1" width=")" + std::to_string(width - 2) + R"(" height="10"/>)" +
           std::string(extra) + "</svg>" + words + "</li>";
}

// What each mark of the picture means, scrolling on its own where a narrow
// window leaves it too little room. No two marks share their outline,
// pattern or word, so that each still tells apart in greyscale.
std::string legend()
{
    return R"(<ul id="legend" tabindex="0" aria-label="What the marks mean" hidden>)" +
           legend_item("region-stack", "main's stack frame") + legend_item("region-heap", "the heap") +
           legend_item("allocated", "allocated, not printed yet (dotted)") + legend_item("shown", "address printed") +
           legend_item("written", "written (shows 1)", "written by main", R"(<text x="8" y="9.5">1</text>)") +
           legend_item("read", "read back (thick)", "read back by main") +
           legend_item("destroying", "being destroyed (dash-dotted)", "being destroyed") +
           legend_item("released", "given back, contents gone (hatched)", "given back with delete") +
           legend_item("ended", "lifetime over, nothing given back (crossed)", "its lifetime is over",
                       R"(<line x1="1" y1="11" x2="15" y2="1"/>)") +
           legend_item("dangling", "dangling pointer (marked dangling)", "a dangling pointer",
                       R"(<line x1="1" y1="6" x2="15" y2="6"/>)") +
           legend_item("uncertain", "maybe allocated: the trace cannot tell (dashed)",
                       "maybe allocated: the trace cannot tell") +
           legend_item("reclaimed", "taken back by the operating system (cross-hatched)",
                       "taken back by the operating system") +
           legend_item("focus", "what the step is about (halo)", "what the current step is about") +
           legend_item("this", "this, in the innermost member function (marked this)", "this points here",
                       R"(<text x="14" y="9.5" class="this-note">this</text>)", word_swatch_width) +
           legend_item("origin", "first line printing an address (framed)") +
           legend_item("match", "lines printing it again (left bar)", nullptr,
                       R"(<line x1="2.5" y1="0" x2="2.5" y2="12"/>)") +
           legend_item("arrow", "pointer", nullptr,
                       R"svg(<line x1="1" y1="6" x2="14" y2="6" marker-end="url(#arrow)"/>)svg") +
           "</ul>";
}

// The one rule for the keys, since the arrows could both step and scroll.
constexpr std::string_view keys =
    "<p id=\"keys\" hidden>&larr; &rarr; step, wherever the focus is; Home, End: first, last step; space: play, "
    "pause; + &minus; 0: zoom the picture in, out, to fit; in a narrow window, p, r and m: the program, the run, the "
    "map; in practice, 1 to 9: an answer, and &rarr; the step without one. "
    "In a pane reached by Tab, &uarr; &darr; scroll it, and Shift+&larr; Shift+&rarr; scroll it sideways.</p>";

} // namespace

void refuse_past_page_size(const Trace& trace)
{
    if (trace.rows.size() > max_page_rows || trace.columns > max_page_columns) {
        throw PageTooLarge("--html draws at most " + counted(max_page_rows, "row") + " and " +
                           counted(max_page_columns, "element") + " per row; this trace has " +
                           dimensions(trace.rows.size(), trace.columns));
    }
}

std::string to_html(const Replay& replay)
{
    const Trace& trace = replay.trace();
    refuse_past_page_size(trace);
    const std::string title = shape(trace);

    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << R"(<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'sha256-)"
         << assets::script_sha256 << "'; style-src 'sha256-" << assets::style_sha256 << "'\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<title>" << escaped(title) << ": the trace, step by step</title>\n"
         << "<style>" << assets::style << "</style>\n</head>\n<body>\n"
         << picture_defs << '\n'
         << "<header><h1>" << escaped(title) << ": the trace, step by step</h1>" << escaped(summary(trace))
         << "\n"
         // A narrow window shows the run or the program, one at a time.
         << R"(<div id="views" role="group" aria-label="Show">)"
         << R"(<button id="view-run" type="button" aria-pressed="true" aria-controls="trace run" )"
         << R"html(title="the trace, the caption and the picture (r)">Run</button>)html"
         << R"(<button id="view-program" type="button" aria-pressed="false" aria-controls="program" )"
         << R"html(title="the statement and the call stack (p)">Program</button>)html"
         << R"(<button id="view-map" type="button" aria-pressed="false" aria-controls="heap" )"
         << R"html(title="the heap by address, and the array as one block (m)">Map</button></div>)html"
         << "</header>\n<main>\n"
         << R"(<div id="trace" tabindex="0" role="region" aria-label="The trace">)";
    // One stack template for each statement that printed a line.
    AddressIds address_id;
    std::vector<unsigned> drawn(replay.piece_count());
    const Program program;
    std::map<Statement, std::size_t> template_of;
    RunningCode running;
    std::string templates;
    // A long trace in parts, so that a browser marking one line looks
    // through one part's lines rather than all of them.
    constexpr std::size_t part_lines = 128;
    const std::size_t parts = (replay.steps().size() + part_lines - 1) / part_lines;
    for (std::size_t k = 0; k < replay.steps().size(); ++k) {
        const Step& step = replay.steps()[k];
        if (k % part_lines == 0) {
            page << (k == 0 ? "" : "</ol>") << "<ol aria-label=\"The trace's lines"
                 << (parts > 1 ? ", part " + std::to_string(k / part_lines + 1) + " of " + std::to_string(parts) : "")
                 << "\">\n";
        }
        const auto frames = program.stack_at(replay, step);
        const auto [found, added] = template_of.emplace(step.statement, template_of.size());
        if (added) {
            templates += "<template id=\"stack" + std::to_string(found->second) + "\">" +
                         stack_template(frames, running) + "</template>\n";
        }
        const std::string values = stack_values(frames);
        page << trace_item(step, address_id, std::to_string(found->second) + (values.empty() ? "" : " " + values),
                           drawn);
    }
    page << "</ol></div>\n<section id=\"run\">\n<div id=\"controls\">"
         << "<button id=\"first\" type=\"button\" title=\"first step (Home)\">first</button>"
         << "<button id=\"back\" type=\"button\" title=\"step before (left arrow)\">back</button>"
         << "<button id=\"next\" type=\"button\" title=\"next step (right arrow)\">next</button>"
         << "<button id=\"last\" type=\"button\" title=\"last step (End)\">last</button>"
         << "<button id=\"play\" type=\"button\" title=\"play or pause (space)\" aria-pressed=\"false\">play</button>"
         << "<button id=\"unprinted\" type=\"button\" title=\"step through the printed lines only\" "
            "aria-pressed=\"false\">hide steps not printed</button>"
         << R"(<button id="practice" type="button" aria-pressed="false" )"
         << R"(title="ask before each new kind of step">Practice</button>)"
         << R"(<button id="keys-button" type="button" aria-expanded="false" aria-controls="keys">keys</button>)"
         << "</div>\n"
         << keys
         << '\n'
         // The question and its verdict are read out as they come.
         << R"(<div id="practice-panel" aria-live="polite" hidden><p class="score">Practice: )"
         << R"(<span id="score">0 of 0</span> right</p><div id="question" tabindex="-1" hidden></div>)"
         << R"(<p class="hint">Click an answer or press its number; &rarr; shows the step without one, &larr; )"
         << R"(goes back.</p>)"
         << R"(<p id="verdict" hidden></p></div>)" << '\n'
         << R"(<p id="caption" tabindex="0" aria-live="polite">)" << escaped(replay.steps().front().caption) << "</p>\n"
         << R"(<div id="zoom" role="group" aria-label="The picture's size">)"
         << R"(<button id="zoom-out" type="button" title="minus key">Zoom out</button>)"
         << R"(<button id="fit" type="button" title="0 key" aria-pressed="true">Fit</button>)"
         << R"(<button id="zoom-in" type="button" title="plus key">Zoom in</button><span id="scale"></span>)"
         << R"(<button id="marks" type="button" aria-expanded="false" aria-controls="legend">)"
         << "what the marks mean</button></div>\n"
         << R"(<div id="figure" tabindex="0" role="region" aria-label="The picture of memory">)" << picture(replay)
         << "</div>\n"
         << legend() << "\n</section>\n"
         << heap_pane(replay) << "\n<section id=\"program\" aria-label=\"The program\">\n"
         << source_pane(running) << "\n<h2 id=\"stack-heading\">Call stack, innermost first</h2>\n"
         << "<ol id=\"stack\" tabindex=\"0\" aria-labelledby=\"stack-heading\"></ol>\n</section>\n</main>\n"
         << storyboard(replay, program) << '\n'
         << templates << question_templates(replay) << "<script>" << assets::script << "</script>\n</body>\n</html>\n";
    return page.str();
}

} // namespace layout
