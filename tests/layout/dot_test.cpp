// The DOT picture of a trace.

#include "dot.hpp"
#include "traces.hpp"
#include "wording.hpp"

#include <gtest/gtest.h>

#include <string>

namespace layout_tests {
namespace {

// Checks the DOT text made from a parsed trace by searching it for fragments and counting them;
// nothing is rendered. Trace lines, generated or written by hand, are joined, parsed and drawn,
// and the string is then searched for edges, addresses and cell labels. The tests share no state
// but rely on the exact markup, so a change to a label, border or colour in the picture has to be
// matched here.
TEST(Picture, LinksEverySlotToItsRowAndBlockAndMarksWritesAndTheRead)
{
    const std::string dot = dot_of(layout::parse(joined(trace_lines(4, 2, base64))));
    EXPECT_EQ(dot.rfind("digraph layout {", 0), 0U);
    for (int r = 0; r < 4; ++r) {
        const std::string row = std::to_string(r);
        EXPECT_NE(dot.find("table:s" + row + ":e -> row" + row + ";"), std::string::npos) << row;
        EXPECT_NE(dot.find("row" + row + " -> block" + row + ";"), std::string::npos) << row;
    }
    // Blocks start 0x8000 past the base, 0x100 apart, and an element takes 4 bytes, so row 1,
    // column 1 lies at 0x8000 + 0x100 + 4.
    EXPECT_NE(dot.find(hex(base64 + 0x8000 + 0x100 + 4)), std::string::npos) << "address of [1][1]";
    EXPECT_EQ(occurrences(dot, "written 1"), 8U);
    EXPECT_NE(dot.find("[1][1]<br/>" + hex(base64 + 0x8000 + 0x100 + 4) + "<br/>written 1<br/><b>read</b>"),
              std::string::npos);
    EXPECT_NE(dot.find("torn down"), std::string::npos);
}

TEST(Picture, ShowsARunStoppedByABadIndexWithNothingRead)
{
    const std::string dot = dot_of(layout::parse(joined(trace_lines(1, 2, base64))));
    // The word must be absent from the whole picture, so no label or note may use it in such a
    // run.
    EXPECT_EQ(dot.find("read"), std::string::npos);
    EXPECT_NE(dot.find("stopped by &quot;Out of index range&quot;"), std::string::npos);
}

TEST(Picture, MarksTheOneCellReadAndNoCellOfARunWithoutWrites)
{
    const std::string torn_down = dot_of(layout::parse(joined(trace_lines(4, 2, base64))));
    EXPECT_EQ(occurrences(torn_down, "<b>read</b>"), 1U);
    EXPECT_EQ(occurrences(torn_down, R"(border="3")"), 1U);

    // Two rows built, then an allocation failed: four cells, none written.
    const std::string failed =
        dot_of(layout::parse(joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                                     "[1]            3100", "[1]            3104", "[2]   2040", "Array1", "Array1"})));
    // Only the cells' addresses start with 3; the table and row objects sit at 1000, 2000 and
    // 2040, so this prefix counts cells alone.
    EXPECT_EQ(occurrences(failed, "<br/>3"), 4U) << "the four cells with their addresses";
    EXPECT_EQ(occurrences(failed, "written"), 0U);
    EXPECT_EQ(occurrences(failed, "lightblue"), 0U);
    EXPECT_EQ(occurrences(failed, "read"), 0U);
    EXPECT_NE(failed.find("2 rows of 2 elements built, then<br/>the allocation of row 2 failed; all released"),
              std::string::npos);
}

TEST(Picture, DrawsEveryRowWithItsSlotObjectAndCellsInOrder)
{
    const Lines lines = trace_lines(3, 5, base64);
    const layout::Trace trace = layout::parse(joined(lines));
    const std::string dot = dot_of(trace);
    // The table's slots, in order, and nothing more.
    std::string slots;
    for (std::size_t r = 0; r < 3; ++r) {
        slots += "\n    <tr><td port=\"s" + std::to_string(r) + "\">[" + std::to_string(r) + "]</td></tr>";
    }
    // The slots joined in one string and followed by the closing tag prove their order and that
    // none comes after the last.
    EXPECT_NE(dot.find(slots + "\n  </table>"), std::string::npos);
    EXPECT_EQ(occurrences(dot, "<td port="), 3U);
    for (std::size_t r = 0; r < 3; ++r) {
        const layout::Row& row = trace.rows[r];
        const std::string node = "row" + std::to_string(r) + " [label=<";
        ASSERT_NE(dot.find(node), std::string::npos) << r;
        EXPECT_NE(dot.find("row " + std::to_string(r) + "</b><br/>" + hex(row.address), dot.find(node)),
                  std::string::npos)
            << r;
        // The block's cells, each with its name and address, in order on the block's one line.
        const auto block = dot.find("  block" + std::to_string(r) + " [label=<");
        // Must stop here when the block is missing, since substr below would throw on npos.
        ASSERT_NE(block, std::string::npos) << r;
        const std::string line = dot.substr(block, dot.find('\n', block) - block);
        std::size_t at = 0;
        for (std::size_t j = 0; j < 5; ++j) {
            // Each search resumes at the previous match, so a cell drawn out of order is not
            // found, and after one miss the later cells fail too.
            at = line.find(">" + layout::cell_name(r, j) + "<br/>" + hex(row.elements[j]) + "<br/>written 1", at);
            EXPECT_NE(at, std::string::npos) << layout::cell_name(r, j);
        }
        EXPECT_EQ(occurrences(line, "<td"), 5U) << r;
    }
    EXPECT_EQ(occurrences(dot, " -> block"), 3U);
    EXPECT_EQ(occurrences(dot, "written 1"), 15U);
}

} // namespace
} // namespace layout_tests
