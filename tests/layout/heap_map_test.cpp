// The heap by address: each piece at its address, with the gaps between.

#include "case_name.hpp"
#include "heap_map.hpp"
#include "traces.hpp"
#include "wording.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace layout_tests {
namespace {

struct MapCase {
    const char* name;
    Lines lines;
    std::optional<std::uint64_t> pointer;
};

void PrintTo(const MapCase& c, std::ostream* os)
{
    print_case(c, os);
}

class HeapMapOrder : public testing::TestWithParam<MapCase> {};

TEST_P(HeapMapOrder, PlacesEachPieceAtItsAddressWithTheGapsBetween)
{
    const MapCase& given = GetParam();
    const layout::Replay replay(layout::parse(joined(given.lines)));
    const layout::HeapMap map = layout::heap_map(replay);
    const auto& trace = replay.trace();
    ASSERT_EQ(layout::pointer_bytes(trace), given.pointer);
    ASSERT_EQ(map.pieces.size(), 1 + 2 * trace.rows.size());
    ASSERT_EQ(map.placed_count, map.pieces.size());
    std::map<std::string, std::pair<std::uint64_t, std::size_t>> want{{"table", {trace.table, 1}}};
    for (std::size_t r = 0; r < trace.rows.size(); ++r) {
        want["row " + std::to_string(r)] = {trace.rows[r].address, 2 + 2 * r};
        want["block " + std::to_string(r)] = {trace.rows[r].elements.front(), 3 + 2 * r};
    }
    const std::uint64_t n = trace.rows.size();
    for (std::size_t k = 0; k < map.pieces.size(); ++k) {
        const auto& piece = map.pieces[k];
        const std::string role = layout::role_name(piece.role);
        ASSERT_TRUE(piece.start.has_value()) << role;
        EXPECT_EQ(*piece.start, want.at(role).first) << role;
        EXPECT_EQ(piece.allocation, want.at(role).second) << role;
        if (k > 0) {
            EXPECT_LT(*map.pieces[k - 1].start, *piece.start) << role << " in address order";
        }
        const std::optional<std::uint64_t> bytes =
            role == "table"            ? (given.pointer ? std::optional(n * *given.pointer) : std::nullopt)
            : role.starts_with("row ") ? (given.pointer ? std::optional(2 * *given.pointer) : std::nullopt)
                                       : std::optional<std::uint64_t>(4 * trace.columns);
        EXPECT_EQ(piece.bytes, bytes) << role;
        // Where the trace cannot tell the pointer's width, the sizes of both.
        if (!given.pointer && !role.starts_with("block ")) {
            const std::uint64_t pointers = role == "table" ? n : 2;
            EXPECT_TRUE(piece.size.starts_with(std::to_string(4 * pointers) + " bytes on a 32-bit build, " +
                                               std::to_string(8 * pointers) + " on a 64-bit one"))
                << role << ": " << piece.size;
        }
        // Placed at the first step that prints its address.
        const auto& step = replay.steps().at(piece.placed - 1);
        EXPECT_TRUE(std::count(step.prints.begin(), step.prints.end(), *piece.start) == 1 && step.printed) << role;
        for (std::size_t s = 0; s + 1 < piece.placed; ++s) {
            const auto& prints = replay.steps()[s].prints;
            EXPECT_EQ(std::count(prints.begin(), prints.end(), *piece.start), 0) << role << " printed earlier";
        }
    }
    for (std::size_t step = 1; step <= replay.steps().size(); ++step) {
        std::vector<std::size_t> placed;
        for (std::size_t k = 0; k < map.pieces.size(); ++k) {
            if (map.pieces[k].placed <= step) {
                placed.push_back(k);
            }
        }
        std::vector<std::pair<std::size_t, std::size_t>> shown;
        for (const auto& gap : map.gaps) {
            if (gap.from <= step && (!gap.until || step < *gap.until)) {
                shown.emplace_back(gap.after, gap.before);
                const auto& low = map.pieces[gap.after];
                const std::uint64_t end = *low.start + low.bytes.value_or(0);
                EXPECT_EQ(gap.from_start, !low.bytes.has_value());
                EXPECT_FALSE(gap.overlap);
                EXPECT_EQ(gap.bytes, *map.pieces[gap.before].start - end) << "after " << layout::role_name(low.role);
            }
        }
        std::vector<std::pair<std::size_t, std::size_t>> consecutive;
        for (std::size_t k = 1; k < placed.size(); ++k) {
            consecutive.emplace_back(placed[k - 1], placed[k]);
        }
        EXPECT_EQ(shown, consecutive) << "the gaps at step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Traces, HeapMapOrder,
                         testing::Values(MapCase{"bits64", trace_lines(4, 2, base64), 8},
                                         MapCase{"bits32", trace_lines(3, 5, base32), std::nullopt},
                                         MapCase{"blocks_descend", trace_lines(4, 2, base64, true), 8},
                                         MapCase{"one_by_one", trace_lines(1, 1, base64), 8}),
                         case_name<MapCase>);

// Overlapping pieces, which only a trace written by hand can show, are said
// to overlap, by how much, rather than given a size below zero.
// On the page, each piece and gap of the map is as tall as its bytes: a
// line for the smallest size known, half lines above it, and "broken", four
// lines tall, past four lines; one line where no size is known. A gap of 36 bytes after an 8-byte table is
// the first size past four lines.
TEST(HeapMap, DrawsEachPieceAndGapAsTallAsItsBytesUpToFourLines)
{
    const std::string b = hex(base64);
    const std::string block = hex(base64 + 0x1000);
    const std::string object = hex(base64 + 8 + 36);
    const Lines past_four{
        "[2]   " + b,        "[1]            " + block,        "[1]            " + hex(base64 + 0x1004),
        "[2]   " + object,   "main   " + block + " " + object, "main   " + hex(base64 + 0x1004) + " " + object,
        "Out of index range"};
    for (const Lines& lines : {past_four, trace_lines(4, 2, base64), trace_lines(3, 5, base32)}) {
        const std::string page = page_of(layout::parse(joined(lines)));
        // The strip of pieces placed by address; those not placed yet are listed apart.
        const std::string map = between(page, "<div id=\"map\"", "</div>").at(0);
        const std::string strip = between(map, "<ol class=\"strip\">", "</ol>").at(0);
        std::uint64_t unit = 0;
        for (const std::string& entry : between(strip, "<li class=\"entry", ">")) {
            for (const std::string& size : between(entry, "data-bytes=\"", "\"")) {
                if (const std::uint64_t n = size.empty() ? 0 : std::stoull(size); n > 0 && (unit == 0 || n < unit)) {
                    unit = n;
                }
            }
        }
        ASSERT_GT(unit, 0U);
        bool broken = false;
        for (const std::string& item : between(strip, "<li class=\"", ">")) {
            const std::string classes = item.substr(0, item.find('"'));
            const auto sizes = between(item, "data-bytes=\"", "\"");
            const std::uint64_t halves =
                sizes.empty() || sizes[0].empty()
                    ? 2
                    : std::max<std::uint64_t>(2, (4 * std::stoull(sizes[0]) + unit) / (2 * unit));
            // A distance start to start, or an overlap, is no size to draw: one line.
            const bool sized = item.find("data-gap=\"from-start\"") == std::string::npos &&
                               item.find("data-gap=\"overlap\"") == std::string::npos;
            const std::string expected = !sized ? "h2" : halves > 8 ? "broken h8" : "h" + std::to_string(halves);
            EXPECT_TRUE(classes.ends_with(" " + expected)) << classes << ", expected " << expected;
            broken = broken || halves == 9;
        }
        if (lines == past_four) {
            EXPECT_TRUE(broken) << "no gap of nine half lines";
        }
    }
}

TEST(HeapMap, SaysWhereAPieceRunsIntoTheNext)
{
    // Row object 0 inside block 0.
    Lines lines;
    for (std::string line : trace_lines(2, 2, base64)) {
        const auto at = line.find(hex(base64 + 0x1000));
        lines.push_back(at == std::string::npos ? line : line.replace(at, hex(base64).size(), hex(base64 + 0x8004)));
    }
    const layout::Replay replay(layout::parse(joined(lines)));
    const layout::HeapMap map = layout::heap_map(replay);
    const auto overlapping =
        std::find_if(map.gaps.begin(), map.gaps.end(), [](const auto& gap) { return gap.overlap; });
    ASSERT_NE(overlapping, map.gaps.end());
    EXPECT_EQ(map.pieces[overlapping->after].role, (layout::Role{layout::Role::Kind::block, 0}));
    EXPECT_EQ(overlapping->bytes, 4U);
    // The row object's line says so too, rather than leave it out.
    const auto& steps = replay.steps();
    const auto line = std::find_if(steps.begin(), steps.end(), [](const layout::Step& step) {
        return step.statement == layout::Statement::row_object && step.row == 0;
    });
    ASSERT_NE(line, steps.end());
    EXPECT_NE(line->caption.find(" On the address map, its block runs 4 bytes into row object 0, which no allocator "
                                 "would do."),
              std::string::npos)
        << line->caption;
}

} // namespace
} // namespace layout_tests
