#include "html.hpp"

#include "replay.hpp"
#include "wording.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace layout {

namespace {

// Where everything stands, in SVG user units: the table on the left, a row
// object beside each of its slots, and each row's block of cells beside that,
// with room between them for the arrows.
constexpr int margin = 16;
constexpr int gap = 64;
constexpr int table_width = 180;
constexpr int table_head = 48;
constexpr int top = margin + table_head;
constexpr int pitch = 52; // from one row to the next
constexpr int row_x = margin + table_width + gap;
constexpr int row_width = 200;
constexpr int block_x = row_x + row_width + gap;
constexpr int cell_width = 136;
constexpr int box_inset = 6; // of row objects and cells within their row's band
constexpr int box_height = pitch - 2 * box_inset;
constexpr int text_inset = 6;
constexpr int line_height = 16; // a box holds two lines of text
constexpr int arrow_gap = 2;
constexpr int ending_width = row_x + row_width - margin;

int at(std::size_t index)
{
    return static_cast<int>(index);
}

int band(std::size_t row)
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

std::string text(int x, int y, const std::string& content, const char* css_class = nullptr)
{
    std::ostringstream out;
    out << "<text x=\"" << x << "\" y=\"" << y << '"';
    if (css_class != nullptr) {
        out << " class=\"" << css_class << '"';
    }
    out << '>' << escaped(content) << "</text>";
    return out.str();
}

std::string arrow(int x1, int x2, int y)
{
    std::ostringstream out;
    out << "<line x1=\"" << x1 << "\" y1=\"" << y << "\" x2=\"" << x2 << "\" y2=\"" << y
        << "\" marker-end=\"url(#arrow)\"/>";
    return out.str();
}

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
    const int right = trace.columns > 0 ? block_x + at(trace.columns) * cell_width : row_x + row_width;
    const int width = right + margin;
    const int height = ending_y + box_height + margin;

    std::ostringstream out;
    out << R"(<svg id="picture" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )" << width << ' ' << height
        << "\" width=\"" << width << "\" height=\"" << height
        << "\" role=\"img\" aria-label=\"The memory of the run\">\n"
        << "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" "
           "markerHeight=\"7\" orient=\"auto\"><path d=\"M0,0L10,5L0,10z\"/></marker></defs>\n";

    out << open_piece(Replay::table_piece, "table") << rect(margin, margin, table_width, table_head, "head")
        << text(margin + text_inset, margin + box_inset + line_height, "row table")
        << text(margin + text_inset, margin + box_inset + 2 * line_height, address_text(trace.table));
    for (std::size_t r = 0; r < n; ++r) {
        out << rect(margin, band(r), table_width, pitch)
            << text(margin + text_inset, band(r) + box_inset + line_height, "[" + std::to_string(r) + "]");
    }
    out << "</g>\n";

    const auto note = ending_note(trace);
    out << open_piece(Replay::ending_piece, "ending") << rect(margin, ending_y, ending_width, box_height)
        << text(margin + text_inset, ending_y + line_height, note[0])
        << text(margin + text_inset, ending_y + 2 * line_height, note[1]) << "</g>\n";

    for (std::size_t r = 0; r < n; ++r) {
        const Row& row = trace.rows[r];
        const int y = band(r) + box_inset;
        const int middle = band(r) + pitch / 2;
        out << open_piece(replay.row_piece(r), "row") << arrow(margin + table_width, row_x - arrow_gap, middle)
            << rect(row_x, y, row_width, box_height, "head")
            << text(row_x + text_inset, y + line_height, "Array1D " + row_name(r))
            << text(row_x + text_inset, y + 2 * line_height, address_text(row.address));
        if (!row.elements.empty()) {
            out << arrow(row_x + row_width, block_x - arrow_gap, middle);
        }
        out << "</g>\n";
        for (std::size_t j = 0; j < row.elements.size(); ++j) {
            const int x = block_x + at(j) * cell_width;
            out << open_piece(replay.cell_piece(r, j), "cell") << rect(x, y, cell_width, box_height)
                << text(x + text_inset, y + line_height, cell_name(r, j))
                << text(x + text_inset, y + 2 * line_height, address_text(row.elements[j]))
                << text(x + cell_width - text_inset, y + line_height, "1", "value") << "</g>\n";
        }
    }
    out << "</svg>";
    return out.str();
}

// One trace line as a list item that carries what the page shows at it: each
// piece the line changes with the names of its marks from then on, the piece
// the line is about first, so that the page keeps it in sight; and the caption.
std::string trace_item(const Step& step)
{
    std::string marks;
    for (const auto& change : step.changes) {
        marks += (marks.empty() ? "" : ";") + std::to_string(change.piece) + "=" + mark::names_of(change.marks);
    }
    return "<li data-marks=\"" + marks + "\" data-caption=\"" + escaped(step.caption) + "\">" + escaped(step.text) +
           "</li>\n";
}

} // namespace

std::string to_html(const Trace& trace)
{
    if (trace.rows.size() > max_page_rows || trace.columns > max_page_columns) {
        throw PageTooLarge("--html draws at most " + counted(max_page_rows, "row") + " and " +
                           counted(max_page_columns, "element") + " per row; this trace has " +
                           dimensions(trace.rows.size(), trace.columns));
    }
    const Replay replay(trace);
    const std::string title = shape(trace);

    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << R"(<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'sha256-)"
         << assets::script_sha256 << "'; style-src 'sha256-" << assets::style_sha256 << "'\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<title>" << escaped(title) << ": the trace, step by step</title>\n"
         << "<style>" << assets::style << "</style>\n</head>\n<body>\n"
         << "<header><h1>" << escaped(title) << ": the trace, step by step</h1>" << escaped(summary(trace))
         << "</header>\n<main>\n<ol id=\"trace\" aria-label=\"The trace\">\n";
    for (const Step& step : replay.steps()) {
        page << trace_item(step);
    }
    page << "</ol>\n<section>\n<div id=\"controls\">"
         << "<button id=\"first\" type=\"button\" title=\"first line (Home)\">first</button>"
         << "<button id=\"back\" type=\"button\" title=\"line before (left arrow)\">back</button>"
         << "<button id=\"next\" type=\"button\" title=\"next line (right arrow)\">next</button>"
         << "<button id=\"last\" type=\"button\" title=\"last line (End)\">last</button>"
         << "<button id=\"play\" type=\"button\" title=\"play or pause (space)\" aria-pressed=\"false\">play</button>"
         << "<span id=\"counter\"></span></div>\n"
         << "<div id=\"figure\">" << svg(replay) << "</div>\n<p id=\"caption\" aria-live=\"polite\">"
         << escaped(replay.steps().front().caption) << "</p>\n</section>\n</main>\n"
         << "<script>" << assets::script << "</script>\n</body>\n</html>\n";
    return page.str();
}

} // namespace layout
