/*
 * Turns a trace into text in two forms: a one-line summary and a Graphviz graph in the DOT
 * language. The graph runs from left to right, from the row table through the row objects to their
 * blocks, with a separate note on how the run ended. Both forms share the helpers for plurals and
 * for the words on the ending.
 */
#include "trace.hpp"

#include <sstream>
#include <string>
#include <string_view>

namespace layout {

namespace {

std::string counted(std::size_t n, const std::string& noun)
{
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

constexpr std::string_view box = R"(<table border="0" cellborder="1" cellspacing="0">)";
constexpr std::string_view heading = R"(<td bgcolor="lightgrey">)";

// Reads the input once and writes to a new string, so the & of an entity it has just written is
// not escaped a second time.
std::string html(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool written(const Trace& trace, std::size_t i, std::size_t j)
{
    // Writes go row by row, so element [i][j] is write number i × columns + j, counted from 0.
    // With 3 columns and 4 writes, [1][0] is number 3 and written, while [1][1] is number 4 and
    // not.
    return i * trace.columns + j < trace.writes;
}

bool read(const Trace& trace, std::size_t i, std::size_t j)
{
    return trace.value && i == read_row && j == read_column;
}

std::string ending_text(const Trace& trace)
{
    switch (trace.ending) {
    case Ending::torn_down:
        return "torn down";
    case Ending::out_of_range:
        return "stopped by \"Out of index range\"";
    case Ending::allocation_failed:
        return "stopped by a failed allocation";
    }
    return "";
}

} // namespace

std::string summary(const Trace& trace)
{
    return counted(trace.rows.size(), "row") + " x " + counted(trace.columns, "element") + ", " +
           counted(trace.writes, "write") + ", every address matched, " + ending_text(trace);
}

// Every label is built from numbers and fixed words only, so nothing in a
// trace can reach the DOT text unescaped.
std::string to_dot(const Trace& trace)
{
    std::ostringstream dot;
    dot << "digraph layout {\n"
        << "  rankdir=LR;\n"
        << "  node [shape=plaintext, fontname=\"monospace\"];\n"
        << "  edge [arrowsize=0.7];\n";

    dot << "  table [label=<" << box << "\n"
        << "    <tr>" << heading << "<b>row table</b><br/>" << address_text(trace.table) << "</td></tr>\n";
    // Each slot's cell has a port, s0, s1 and so on, which the edges below name so that they start
    // at that slot and not at the table as a whole.
    for (std::size_t r = 0; r < trace.rows.size(); ++r) {
        dot << R"(    <tr><td port="s)" << r << R"(">[)" << r << "]</td></tr>\n";
    }
    dot << "  </table>>];\n";

    for (std::size_t r = 0; r < trace.rows.size(); ++r) {
        const Row& row = trace.rows[r];
        dot << "  row" << r << " [label=<" << box << "<tr>" << heading << "<b>Array1D row " << r << "</b><br/>"
            << address_text(row.address) << "</td></tr></table>>];\n";
        dot << "  table:s" << r << ":e -> row" << r << ";\n";
        // A row with no elements keeps its node and its edge from the table but gets no block:
        // Graphviz does not accept a table row without cells.
        if (row.elements.empty()) {
            continue;
        }
        dot << "  block" << r << " [label=<" << box << "<tr>";
        for (std::size_t j = 0; j < row.elements.size(); ++j) {
            const bool w = written(trace, r, j);
            const bool rd = read(trace, r, j);
            dot << "<td" << (w ? R"( bgcolor="lightblue")" : "") << (rd ? R"( border="3" color="red")" : "") << ">["
                << r << "][" << j << "]<br/>" << address_text(row.elements[j]);
            if (w) {
                dot << "<br/>written 1";
            }
            if (rd) {
                dot << "<br/><b>read</b>";
            }
            dot << "</td>";
        }
        dot << "</tr></table>>];\n";
        dot << "  row" << r << " -> block" << r << ";\n";
    }

    // The out-of-range ending's text holds quotation marks, so it goes through html first.
    dot << "  ending [shape=note, label=<" << html(ending_text(trace)) << "<br/>" << counted(trace.writes, "write")
        << ">];\n"
        << "}\n";
    return dot.str();
}

} // namespace layout
