/*
 * Builds the whole page as one string: to_html refuses a trace that is too large, makes a Replay
 * of any other, and writes the head, the list of lines, the controls, the picture and the script's
 * data in turn. Replay numbers the pieces, and svg and steps_json share those numbers, so the id
 * p3 in the picture and a piece 3 in the JSON are the same piece. List items and JSON arrays both
 * follow the order of the steps. Text from the trace passes through html_escaped or json_string on
 * its way in.
 */
#include "page.hpp"

#include "digest.hpp"
#include "picture.hpp"

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace layout {

namespace {

// Each character as it stands, or as its replacement where it has one.
std::string replaced(std::string_view text, std::initializer_list<std::pair<char, std::string_view>> replacements)
{
    std::string out;
    // One pass over the input, never over the output, so the & of an inserted &lt; is not escaped
    // a second time.
    for (const char c : text) {
        const auto* found = std::find_if(replacements.begin(), replacements.end(),
                                         [c](const auto& replacement) { return replacement.first == c; });
        if (found == replacements.end()) {
            out += c;
        } else {
            out += found->second;
        }
    }
    return out;
}

} // namespace

// Fits element text and attributes in double quotes; a single quote passes unchanged. For example,
// a<b becomes a&lt;b.
std::string html_escaped(std::string_view text)
{
    return replaced(text, {{'"', "&quot;"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}});
}

namespace {

// Where everything stands, in SVG user units: the table on the left, a row
// object beside each of its slots, and each row's block of cells beside that.
constexpr int margin = 16;
constexpr int table_width = 180;
constexpr int table_head = 48;
constexpr int top = margin + table_head;
constexpr int pitch = 52; // from one row to the next
constexpr int row_x = 260;
constexpr int row_width = 200;
constexpr int box_inset = 6; // of row objects and cells within their row's band
// 52 - 2 * 6 = 40, which leaves the same gap above and below a box in its band.
constexpr int box_height = pitch - 2 * box_inset;
// Row objects end at 260 + 200 = 460, so 80 units remain for the arrow to the cells.
constexpr int block_x = 540;
constexpr int cell_width = 136;
constexpr int text_inset = 6;
constexpr int first_baseline = 16;
constexpr int second_baseline = 32;
constexpr int arrow_gap = 2;
// From the margin, 16 + 444 = 460: flush with the right edge of the row objects, so it has to
// follow row_x and row_width.
constexpr int ending_width = 444;

// The narrowing loses nothing for row and column counts, which to_html has limited before any
// drawing starts.
int at(std::size_t index)
{
    return static_cast<int>(index);
}

// The top edge of a row's band: 64 for row 0, 168 for row 2. One past the last row is valid too
// and gives the bottom of the table.
int band(std::size_t row)
{
    return top + at(row) * pitch;
}

// Looks come from a class, not a style attribute, which the page's policy would block. The class
// name is written unescaped, so pass literals.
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

// Here y is the baseline the letters stand on, not the top of the text. The content is escaped
// here, so callers pass it raw.
std::string text(int x, int y, const std::string& content, const char* css_class = nullptr)
{
    std::ostringstream out;
    out << "<text x=\"" << x << "\" y=\"" << y << '"';
    if (css_class != nullptr) {
        out << " class=\"" << css_class << '"';
    }
    out << '>' << html_escaped(content) << "</text>";
    return out.str();
}

// A level line whose tip lands on x2, because the marker's refX is the point of its arrowhead. It
// needs the marker that svg defines under the id arrow.
std::string arrow(int x1, int x2, int y)
{
    std::ostringstream out;
    out << "<line x1=\"" << x1 << "\" y1=\"" << y << "\" x2=\"" << x2 << "\" y2=\"" << y
        << "\" marker-end=\"url(#arrow)\"/>";
    return out.str();
}

// Opens a group that the caller must close with </g>.
std::string open_piece(std::size_t index, const char* kind)
{
    return "<g id=\"p" + std::to_string(index) + "\" class=\"piece " + kind + "\">";
}

// Every piece in its place from the start; the page's marks show or grey it.
std::string svg(const Replay& replay)
{
    const Trace& trace = replay.trace();
    const std::size_t n = trace.rows.size();
    const int ending_y = band(n) + margin;
    // With no columns the width still leaves room for one cell: 540 + 136 + 16 = 692. Three
    // columns give 540 + 408 + 16 = 964.
    const int width =
        std::max(block_x + at(std::max<std::size_t>(trace.columns, 1)) * cell_width, row_x + row_width) + margin;
    const int height = ending_y + box_height + margin;

    std::ostringstream out;
    out << R"(<svg id="picture" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )" << width << ' ' << height
        << "\" width=\"" << width << "\" height=\"" << height
        << "\" role=\"img\" aria-label=\"The memory of the run\">\n"
        << "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" "
           "markerHeight=\"7\" orient=\"auto\"><path d=\"M0,0L10,5L0,10z\"/></marker></defs>\n";

    out << open_piece(Replay::table_piece, "table") << rect(margin, margin, table_width, table_head, "head")
        << text(margin + text_inset, margin + first_baseline + 2, "row table")
        << text(margin + text_inset, margin + second_baseline + 4, address_text(trace.table));
    for (std::size_t r = 0; r < n; ++r) {
        out << rect(margin, band(r), table_width, pitch)
            << text(margin + text_inset, band(r) + pitch / 2 + 4, "[" + std::to_string(r) + "]");
    }
    out << "</g>\n";

    // Written before the rows though it stands below them: coordinates are absolute, so order in
    // the text does not move it.
    out << open_piece(Replay::ending_piece, "ending") << rect(margin, ending_y, ending_width, box_height)
        << text(margin + text_inset, ending_y + first_baseline, ending_text(trace))
        << text(margin + text_inset, ending_y + second_baseline, counted(trace.writes, "write")) << "</g>\n";

    for (std::size_t r = 0; r < n; ++r) {
        const Row& row = trace.rows[r];
        const int y = band(r) + box_inset;
        const int middle = band(r) + pitch / 2;
        out << open_piece(replay.row_piece(r), "row") << arrow(margin + table_width, row_x - arrow_gap, middle)
            << rect(row_x, y, row_width, box_height, "head")
            << text(row_x + text_inset, y + first_baseline, "Array1D row " + std::to_string(r))
            << text(row_x + text_inset, y + second_baseline, address_text(row.address));
        // A row without elements has no block to point at. The arrow belongs to the row's piece,
        // so it is marked together with the row and not with a cell.
        if (!row.elements.empty()) {
            out << arrow(row_x + row_width, block_x - arrow_gap, middle);
        }
        out << "</g>\n";
        // Cells touch, each starting where the one before ends: x is 540, 676, 812 and so on. Each
        // is a piece of its own, so a step can change one alone.
        for (std::size_t j = 0; j < row.elements.size(); ++j) {
            const int x = block_x + at(j) * cell_width;
            out << open_piece(replay.cell_piece(r, j), "cell") << rect(x, y, cell_width, box_height)
                << text(x + text_inset, y + first_baseline, "[" + std::to_string(r) + "][" + std::to_string(j) + "]")
                << text(x + text_inset, y + second_baseline, address_text(row.elements[j]))
                << text(x + cell_width - 2 * text_inset, y + first_baseline, "1", "value") << "</g>\n";
        }
    }
    out << "</svg>";
    return out.str();
}

// A JSON string whose every character is safe inside an HTML script element.
std::string json_string(std::string_view text)
{
    return "\"" +
           replaced(text, {{'"', "\\\""}, {'\\', "\\\\"}, {'<', "\\u003c"}, {'>', "\\u003e"}, {'&', "\\u0026"}}) + "\"";
}

// For each line: the pieces it changes and their marks from then on, the
// piece to keep in sight, and its caption.
std::string steps_json(const Replay& replay)
{
    // Three parallel arrays, in which index k is the same line of the trace throughout.
    std::ostringstream out;
    out << "{\"pieces\":" << replay.piece_count() << ",\"changes\":[";
    const auto& steps = replay.steps();
    for (std::size_t k = 0; k < steps.size(); ++k) {
        // Piece and marks alternate in one flat array: piece 4 with marks 1, then piece 7 with
        // marks 2, give [4,1,7,2]. A step that changes nothing still writes [], which keeps the
        // later indexes in line.
        out << (k == 0 ? "[" : ",[");
        for (std::size_t c = 0; c < steps[k].changes.size(); ++c) {
            out << (c == 0 ? "" : ",") << steps[k].changes[c].piece << ',' << steps[k].changes[c].marks;
        }
        out << ']';
    }
    out << "],\"focus\":[";
    for (std::size_t k = 0; k < steps.size(); ++k) {
        out << (k == 0 ? "" : ",") << steps[k].focus();
    }
    out << "],\"captions\":[";
    for (std::size_t k = 0; k < steps.size(); ++k) {
        out << (k == 0 ? "" : ",") << json_string(steps[k].caption);
    }
    out << "]}";
    return out.str();
}

} // namespace

std::string to_html(const Trace& trace)
{
    // Either limit alone is enough to refuse: 64 x 64 passes, 65 x 1 does not. Throwing before any
    // text is built means the caller never gets part of a page.
    if (trace.rows.size() > max_page_rows || trace.columns > max_page_columns) {
        throw PageTooLarge("--html draws arrays of at most " + std::to_string(max_page_rows) + " x " +
                           std::to_string(max_page_columns) + " elements; this trace has " +
                           counted(trace.rows.size(), "row") + " x " + counted(trace.columns, "element"));
    }
    const Replay replay(trace);
    const std::string title = counted(trace.rows.size(), "row") + " x " + counted(trace.columns, "element");

    std::ostringstream page;
    // The policy has to come before the style and script elements, since one in a meta element
    // does not cover what precedes it. Each digest is over the exact text between the tags, so
    // even a line break added inside <style> or <script> would make the browser refuse that
    // element; for the same reason both assets go in unescaped.
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << R"(<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'sha256-)"
         << sha256_base64(assets::script) << "'; style-src 'sha256-" << sha256_base64(assets::style) << "'\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<title>" << html_escaped(title) << ": the trace, step by step</title>\n"
         << "<style>" << assets::style << "</style>\n</head>\n<body>\n"
         << "<header><h1>" << html_escaped(title) << ": the trace, step by step</h1>" << html_escaped(summary(trace))
         << "</header>\n<main>\n<ol id=\"trace\" aria-label=\"The trace\">\n";
    // One item for each step, so an item's place in the list is its index in the JSON arrays.
    for (const Step& step : replay.steps()) {
        page << "<li>" << html_escaped(step.text) << "</li>\n";
    }
    // The caption starts as the first step's, which needs at least one step. The JSON block is
    // data and is not run, so the policy needs no digest for it. It and the script come last, so
    // the elements above already exist when the script runs.
    page << "</ol>\n<section>\n<div id=\"controls\">"
         << "<button id=\"first\" type=\"button\" title=\"first line (Home)\">first</button>"
         << "<button id=\"back\" type=\"button\" title=\"line before (left arrow)\">back</button>"
         << "<button id=\"next\" type=\"button\" title=\"next line (right arrow)\">next</button>"
         << "<button id=\"last\" type=\"button\" title=\"last line (End)\">last</button>"
         << "<button id=\"play\" type=\"button\" title=\"play or pause (space)\" aria-pressed=\"false\">play</button>"
         << "<span id=\"counter\"></span></div>\n"
         << "<div id=\"figure\">" << svg(replay) << "</div>\n<p id=\"caption\" aria-live=\"polite\">"
         << html_escaped(replay.steps().front().caption) << "</p>\n</section>\n</main>\n"
         << R"(<script type="application/json" id="steps">)" << steps_json(replay) << "</script>\n"
         << "<script>" << assets::script << "</script>\n</body>\n</html>\n";
    return page.str();
}

} // namespace layout
