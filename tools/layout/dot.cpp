/*
 * Writes the final state of a replayed run as a Graphviz graph that reads from left to right: the
 * row table, then the row objects, then their blocks. Nodes are HTML-like tables, and edges join
 * each slot to its row and each row to its block, if it has elements. Addresses come from the
 * trace, the marks on cells from the replay.
 */
#include "dot.hpp"

#include "replay.hpp"
#include "wording.hpp"

#include <sstream>
#include <string>
#include <string_view>

namespace layout {

namespace {

constexpr std::string_view box = R"(<table border="0" cellborder="1" cellspacing="0">)";
constexpr std::string_view heading = R"(<td bgcolor="lightgrey">)";

} // namespace

// Every label is built from numbers and fixed words only, so nothing in a
// trace can reach the DOT text unescaped. The picture is the run's last state.
std::string to_dot(const Replay& replay)
{
    const Trace& trace = replay.trace();
    // Asking for the marks after as many steps as there are gives the state at the end of the run.
    const std::vector<unsigned> marks = replay.marks_after(replay.steps().size());
    std::ostringstream dot;
    dot << "digraph layout {\n"
        << "  rankdir=LR;\n"
        << "  node [shape=plaintext, fontname=\"monospace\"];\n"
        << "  edge [arrowsize=0.7];\n";

    dot << "  table [label=<" << box << "\n"
        << "    <tr>" << heading << "<b>row table</b><br/>" << address_text(trace.table) << "</td></tr>\n";
    for (std::size_t r = 0; r < trace.rows.size(); ++r) {
        // The port name lets the edge for row r leave from its own slot, as in table:s0:e, where e
        // is the east side.
        dot << R"(    <tr><td port="s)" << r << R"(">)" << slot_name(r) << "</td></tr>\n";
    }
    // The first > closes the table tag and the second closes the HTML-like label.
    dot << "  </table>>];\n";

    for (std::size_t r = 0; r < trace.rows.size(); ++r) {
        const Row& row = trace.rows[r];
        dot << "  row" << r << " [label=<" << box << "<tr>" << heading << "<b>Array1D " << row_name(r) << "</b><br/>"
            << address_text(row.address) << "</td></tr></table>>];\n";
        dot << "  table:s" << r << ":e -> row" << r << ";\n";
        // A row without elements keeps its node and the edge from its slot, but gets no block.
        if (row.elements.empty()) {
            continue;
        }
        dot << "  block" << r << " [label=<" << box << "<tr>";
        for (std::size_t j = 0; j < row.elements.size(); ++j) {
            const unsigned m = marks[replay.cell_piece(r, j)];
            // The two marks are tested separately, so a cell both written and read gets the blue
            // fill and the red border.
            const bool w = (m & mark::written) != 0;
            const bool rd = (m & mark::read) != 0;
            dot << "<td" << (w ? R"( bgcolor="lightblue")" : "") << (rd ? R"( border="3" color="red")" : "") << ">"
                << cell_name(r, j) << "<br/>" << address_text(row.elements[j]);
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

    const auto note = ending_note(trace);
    dot << "  ending [shape=note, label=<" << escaped(note[0]) << "<br/>" << escaped(note[1]) << ">];\n"
        << "}\n";
    return dot.str();
}

} // namespace layout
