// The page: what each step carries, the picture's drawing, and what the page says it can and cannot tell.

#include "case_name.hpp"
#include "heap_pane.hpp"
#include "html.hpp"
#include "program.hpp"
#include "traces.hpp"
#include "wording.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace layout_tests {
namespace {

std::string unescaped(std::string text)
{
    for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::string_view(entity).size(), c);
        }
    }
    return text;
}

// The text of some markup: every tag left out.
std::string without_tags(std::string markup)
{
    for (auto at = markup.find('<'); at != std::string::npos; at = markup.find('<', at)) {
        markup.erase(at, markup.find('>', at) + 1 - at);
    }
    return markup;
}

// The value of attribute `name` in the tag that starts `tag`.
std::string attribute(const std::string& tag, const std::string& name)
{
    const auto found = between(tag.substr(0, tag.find('>')), " " + name + "=\"", "\"");
    return found.empty() ? "" : found.front();
}

// A trace line as the page holds it: its text, the marks of every piece once
// it is shown (from what each line so far gains and loses), the pieces it is
// about, the numbers of the addresses it prints, its stack and its caption.
struct Item {
    std::string text;
    std::vector<unsigned> marks;
    std::vector<std::size_t> focus;
    std::vector<std::string> prints;
    std::vector<std::string> stack; // each frame as its text, its slots filled
    std::string caption;
};

unsigned marks_named(const std::string& names)
{
    unsigned marks = 0;
    std::istringstream each(names);
    for (std::string word; each >> word;) {
        const auto* found = std::find(layout::mark::names.begin(), layout::mark::names.end(), word);
        EXPECT_NE(found, layout::mark::names.end()) << word;
        marks |= 1U << static_cast<unsigned>(found - layout::mark::names.begin());
    }
    return marks;
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        found.push_back(word);
    }
    return found;
}

std::vector<Item> items(const std::string& page, std::size_t pieces)
{
    std::vector<Item> found;
    std::vector<unsigned> marks(pieces);
    const std::string list = between(page, "<div id=\"trace\"", "</div>").front();
    for (const std::string& tag : between(list, "<li", "</li>")) {
        std::istringstream changes(attribute(tag, "data-marks"));
        for (std::string change; std::getline(changes, change, ';');) {
            const auto sign = change.find_first_of("+-");
            const unsigned named = marks_named(change.substr(sign + 1));
            unsigned& piece = marks.at(std::stoul(change.substr(0, sign)));
            piece = change[sign] == '+' ? piece | named : piece & ~named;
        }
        Item item{unescaped(tag.substr(tag.find('>') + 1)), marks, {},
                  words(attribute(tag, "data-prints")),     {},    unescaped(attribute(tag, "data-caption"))};
        for (const std::string& piece : words(attribute(tag, "data-focus"))) {
            item.focus.push_back(std::stoul(piece));
        }
        // The frames of the line's template, each slot filled in turn.
        const auto stack = words(attribute(tag, "data-stack"));
        const auto frames = between(page, "<template id=\"stack" + stack.at(0) + "\">", "</template>");
        std::size_t value = 1;
        for (std::string frame : between(frames.at(0), "<li ", "</li>")) {
            for (auto at = frame.find("<var></var>"); at != std::string::npos; at = frame.find("<var></var>")) {
                frame.replace(at, 11, stack.at(value++));
            }
            item.stack.push_back(frame);
        }
        EXPECT_EQ(value, stack.size()) << "every value has its slot";
        found.push_back(item);
    }
    return found;
}

// The text of the span a page gives this id, the spans inside it included.
std::string span_text(const std::string& page, const std::string& id)
{
    const std::string open = "<span id=\"" + id + "\">";
    const auto start = page.find(open);
    if (start == std::string::npos) {
        return "no span " + id;
    }
    std::size_t depth = 1;
    std::size_t at = start + open.size();
    while (depth > 0) {
        at = page.find("span", at);
        if (page.compare(at - 1, 1, "<") == 0) {
            ++depth;
        } else {
            --depth;
        }
        at += 4;
    }
    return unescaped(without_tags(page.substr(start + open.size(), at - 6 - start - open.size())));
}

// A frame as a reader of the page sees it, and the source it points to,
// whatever the order of its attributes and tags.
std::string frame_seen(const std::string& item)
{
    std::string where;
    for (const char* name :
         {"data-function", "data-file", "data-line", "data-last", "data-column", "data-last-column"}) {
        where += attribute(" " + item, name) + "|";
    }
    return where + unescaped(without_tags(item.substr(item.find('>') + 1)));
}

// The same, from the frame the program's source gives.
std::string frame_expected(const layout::Frame& frame)
{
    std::string text = frame.function + "|" + std::string(frame.file) + "|" + std::to_string(frame.line) + "|" +
                       std::to_string(frame.last_line) + "|" + std::to_string(frame.first_column) + "|" +
                       std::to_string(frame.last_column) + "|" + frame.function + " " + std::string(frame.file) + ":" +
                       std::to_string(frame.line);
    std::string values;
    for (const auto& value : frame.values) {
        values += (values.empty() ? "" : ", ") + value.name + " = " +
                  (value.value ? std::to_string(*value.value) : "not in the trace");
    }
    if (!values.empty()) {
        text += " " + values;
    }
    if (frame.this_object == layout::Frame::Object::row) {
        text += " this: row object " + std::to_string(frame.this_row);
    } else if (frame.this_object == layout::Frame::Object::array) {
        text += " this: a";
    }
    return text;
}

class PageLines : public testing::TestWithParam<Run> {};

TEST_P(PageLines, CarryWhatTheReplayShowsAtEachLine)
{
    const Lines& lines = GetParam().lines;
    const layout::Trace trace = layout::parse(joined(lines));
    const layout::Replay replay(trace);
    const std::string page = page_of(trace);
    const auto got = items(page, replay.piece_count());
    ASSERT_EQ(got.size(), replay.steps().size());
    const layout::Program program;
    std::map<std::uint64_t, std::string> address_numbers;
    std::size_t line = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        const layout::Step& step = replay.steps()[k];
        EXPECT_EQ(got[k].text, step.printed ? lines.at(line++) : "<span class=\"tag\">not printed</span> " + step.text);
        EXPECT_EQ(got[k].caption, step.caption) << "line " << k + 1;
        EXPECT_EQ(got[k].marks, replay.marks_after(k + 1)) << "line " << k + 1;
        EXPECT_EQ(got[k].focus, step.focus) << "line " << k + 1;
        // One number for each address, the same on every line that prints it.
        ASSERT_EQ(got[k].prints.size(), step.prints.size()) << "line " << k + 1;
        for (std::size_t a = 0; a < step.prints.size(); ++a) {
            const auto [known, added] = address_numbers.emplace(step.prints[a], got[k].prints[a]);
            EXPECT_EQ(known->second, got[k].prints[a]) << "line " << k + 1;
            EXPECT_TRUE(!added || std::none_of(address_numbers.begin(), address_numbers.end(),
                                               [&](const auto& other) {
                                                   return other.first != step.prints[a] &&
                                                          other.second == got[k].prints[a];
                                               }))
                << "line " << k + 1;
        }
        const auto frames = program.stack_at(replay, step);
        std::vector<std::string> texts(frames.size());
        std::transform(frames.begin(), frames.end(), texts.begin(), frame_expected);
        // Each frame names the spans of the source that hold its running code, a line each.
        std::vector<std::string> shown = got[k].stack;
        for (std::size_t f = 0; f < std::min(shown.size(), frames.size()); ++f) {
            const std::string code_ids = between(shown[f], " data-code=\"", "\"").at(0);
            std::istringstream ids(code_ids);
            std::string code;
            for (std::string id; ids >> id;) {
                code += (code.empty() ? "" : "\n") + span_text(page, id);
            }
            EXPECT_EQ(code, running_text(layout::program_sources(), frames[f])) << "line " << k + 1;
        }
        std::transform(shown.begin(), shown.end(), shown.begin(), frame_seen);
        EXPECT_EQ(shown, texts) << "line " << k + 1;
    }
    // A long trace comes in parts of 128 items, each named for a screen reader.
    const std::size_t parts = (got.size() + 127) / 128;
    std::vector<std::string> named;
    for (std::size_t p = 1; p <= parts; ++p) {
        named.push_back("The trace's lines" +
                        (parts > 1 ? ", part " + std::to_string(p) + " of " + std::to_string(parts) : ""));
    }
    EXPECT_EQ(between(page, "<ol aria-label=\"", "\""), named);
    const auto lists = between(page, "<ol aria-label=\"", "</ol>");
    for (std::size_t p = 0; p < lists.size(); ++p) {
        EXPECT_EQ(occurrences(lists[p], "<li id=\""), p + 1 < parts ? 128 : got.size() - 128 * p) << "part " << p + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Traces, PageLines,
                         testing::Values(Run{"three_by_five", trace_lines(3, 5, base64)},
                                         Run{"one_by_two", trace_lines(1, 2, base32)},
                                         Run{"four_by_one", trace_lines(4, 1, base64)},
                                         Run{"two_rows_then_failure", two_rows_then_failure()},
                                         Run{"eight_by_eight", trace_lines(8, 8, base64)},
                                         // 257 steps: two whole parts and one of a single step.
                                         Run{"ten_by_six", trace_lines(10, 6, base64)}),
                         case_name<Run>);

TEST(Page, HoldsTheProgramAndItsOwnScriptAndStyleAndFetchesNothing)
{
    const Lines lines = trace_lines(3, 5, base64);
    const layout::Trace trace = layout::parse(joined(lines));
    const layout::Replay replay(trace);
    const std::string page = page_of(trace);

    // Every line of the program's sources, in order, as it stands in the file.
    for (const layout::SourceFile& file : layout::program_sources()) {
        std::istringstream text{std::string(file.text)};
        std::size_t number = 0;
        for (std::string line; std::getline(text, line);) {
            const std::string element =
                "<code data-file=\"" + std::string(file.path) + "\" data-line=\"" + std::to_string(++number) + "\">";
            ASSERT_EQ(occurrences(page, element), 1U) << element;
            EXPECT_EQ(unescaped(without_tags(between(page, element, "</code>").at(0))), line) << element;
        }
        EXPECT_GT(number, 20U) << file.path;
        EXPECT_EQ(occurrences(page, "<code data-file=\"" + std::string(file.path) + "\" data-line=\"" +
                                        std::to_string(number + 1) + "\">"),
                  0U)
            << "no line past the end of " << file.path;
    }
    EXPECT_EQ(unescaped(between(page, "<p id=\"caption\" tabindex=\"0\" aria-live=\"polite\">", "</p>").at(0)),
              replay.steps().front().caption);

    // Only the page's own script and style, by the digests the build computed.
    EXPECT_EQ(between(page, "<meta http-equiv=\"Content-Security-Policy\" content=\"", "\""),
              std::vector<std::string>{"default-src 'none'; script-src 'sha256-" +
                                       std::string(layout::assets::script_sha256) + "'; style-src 'sha256-" +
                                       std::string(layout::assets::style_sha256) + "'"});
    EXPECT_EQ(layout::assets::script_sha256.size(), 44U);
    EXPECT_EQ(between(page, "<script type=\"module\">", "</script>"),
              std::vector<std::string>{std::string(layout::assets::script)});
    EXPECT_EQ(between(page, "<style>", "</style>"), std::vector<std::string>{std::string(layout::assets::style)});
    // No attribute loads anything, and the arrows' marker and the hatchings of
    // what is given back or taken back are the only url()s.
    for (const char* loads : {" src=", " href=", ":href=", " action=", " srcset="}) {
        EXPECT_EQ(occurrences(page, loads), 0U) << loads;
    }
    EXPECT_EQ(occurrences(page, "url(#arrow)") + occurrences(page, "url(#hatch)") +
                  occurrences(page, "url(#crosshatch)"),
              occurrences(page, "url("));
    EXPECT_EQ(occurrences(page, "http:"), 0U);
    EXPECT_EQ(occurrences(page, "https:"), 0U);
}

// The boxes and arrows of one piece of the picture, in SVG user units.
struct Box {
    int x, y, width, height;
    [[nodiscard]] bool holds(int px, int py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
    [[nodiscard]] bool overlaps(const Box& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};
struct Arrow {
    int x1, y1, x2, y2;
    std::string pointer; // its data-pointer
};
struct Piece {
    std::string kind;
    Box band{};             // the slice of the picture its <svg> covers
    std::vector<Box> halos; // drawn behind it while a line is about it
    std::vector<Box> boxes;
    std::vector<Arrow> arrows;
    std::vector<std::pair<int, int>> text_at;
    std::vector<std::string> texts;
    std::vector<std::string> fields; // each field a text or a part of one names, in order
};

// The picture's slices, top to bottom, as their viewBoxes.
std::vector<Box> bands(const std::string& page)
{
    std::vector<Box> found;
    for (const std::string& svg : between(page, "<svg class=\"band\"", "</svg>")) {
        std::istringstream view(attribute(svg, "viewBox"));
        Box box{};
        view >> box.x >> box.y >> box.width >> box.height;
        // Screen readers read the picture as #memory's sentences, not as its scattered texts.
        EXPECT_EQ(attribute(svg, "aria-hidden"), "true");
        EXPECT_EQ(attribute(svg, "width"), std::to_string(box.width));
        EXPECT_EQ(attribute(svg, "height"), std::to_string(box.height));
        found.push_back(box);
    }
    return found;
}

std::map<std::size_t, Piece> pieces(const std::string& page)
{
    std::map<std::size_t, Piece> found;
    const auto slices = between(page, "<svg class=\"band\"", "</svg>");
    const auto boxes = bands(page);
    for (std::size_t b = 0; b < slices.size(); ++b) {
        for (const std::string& g : between(slices[b], "<g id=\"p", "</g>")) {
            Piece piece;
            piece.band = boxes[b];
            piece.kind = attribute(" class=\"" + g.substr(g.find("class=\"") + 7), "class");
            const auto number = [](const std::string& tag, const char* name) {
                return std::stoi(attribute(tag, name));
            };
            for (const std::string& rect : between(g, "<rect", "/>")) {
                const Box box{number(rect, "x"), number(rect, "y"), number(rect, "width"), number(rect, "height")};
                (attribute(rect, "class") == "halo" ? piece.halos : piece.boxes).push_back(box);
            }
            for (const std::string& line : between(g, "<line", "/>")) {
                if (line.find("marker-end") != std::string::npos) {
                    piece.arrows.push_back({number(line, "x1"), number(line, "y1"), number(line, "x2"),
                                            number(line, "y2"), attribute(line, "data-pointer")});
                }
            }
            for (const std::string& text : between(g, "<text", "</text>")) {
                piece.text_at.emplace_back(number(text, "x"), number(text, "y"));
                piece.texts.push_back(unescaped(without_tags(text.substr(text.find('>') + 1))));
                for (const std::string& named : between(text, "data-field=\"", "\"")) {
                    piece.fields.push_back(named);
                }
            }
            EXPECT_TRUE(found.emplace(std::stoul(g), piece).second)
                << "piece p" << g.substr(0, g.find('"')) << " twice";
        }
    }
    return found;
}

// Where the picture puts each piece, checked as a reader would: every piece
// once, with its own name and address, inside the picture, clear of the
// others; each row beside its slot, its cells side by side in one block, and
// each arrow from the box it leaves to the box it points at.
class PageDrawing : public testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(PageDrawing, PutsEveryPieceOnceBesideWhatPointsToIt)
{
    const auto [n, m] = GetParam();
    const layout::Trace trace = layout::parse(joined(trace_lines(n, m, base64)));
    const layout::Replay replay(trace);
    const std::string page = page_of(trace);
    const auto drawn = pieces(page);
    ASSERT_EQ(drawn.size(), replay.piece_count());
    // The slices tile the picture from the top, each right under the one before.
    const auto slices = bands(page);
    ASSERT_EQ(slices.size(), n + 1) << "main's array, the table and the ending's note, then a slice per row";
    Box picture{0, 0, slices.front().width, 0};
    for (const Box& slice : slices) {
        EXPECT_TRUE(slice.x == 0 && slice.y == picture.height && slice.width == picture.width)
            << "a slice at y = " << slice.y;
        picture.height += slice.height;
    }
    // The picture is as large as what it holds, with the same margin left and right.
    int left = picture.width;
    int right = 0;
    int bottom = 0;
    for (const auto& [index, piece] : drawn) {
        for (const Box& box : piece.boxes) {
            left = std::min(left, box.x);
            right = std::max(right, box.x + box.width);
            bottom = std::max(bottom, box.y + box.height);
        }
    }
    EXPECT_EQ(picture.width - right, left);
    EXPECT_EQ(picture.height - bottom, left);
    // main's stack frame holds a, and the heap's region everything new allocated.
    const auto regions = between(page, "<rect ", "/>");
    const auto region = [&](const char* name) {
        std::vector<Box> found;
        for (const std::string& rect : regions) {
            if (attribute(" " + rect, "class") == std::string("region ") + name) {
                found.push_back({std::stoi(attribute(" " + rect, "x")), std::stoi(attribute(" " + rect, "y")),
                                 std::stoi(attribute(" " + rect, "width")),
                                 std::stoi(attribute(" " + rect, "height"))});
            }
        }
        return found;
    };
    const auto inside = [](const Box& outer, const Box& box) {
        return outer.holds(box.x, box.y) && outer.holds(box.x + box.width, box.y + box.height);
    };
    ASSERT_EQ(region("stack").size(), 1U);
    EXPECT_TRUE(inside(region("stack")[0], drawn.at(layout::Replay::array_piece).boxes.at(0)));
    for (const auto& [index, piece] : drawn) {
        if (index == layout::Replay::array_piece || index == layout::Replay::ending_piece) {
            EXPECT_FALSE(region("heap").empty());
            for (const Box& heap : region("heap")) {
                EXPECT_FALSE(heap.overlaps(piece.boxes.at(0))) << "p" << index << " on the heap";
            }
            continue;
        }
        const auto heaps = region("heap");
        const Box first = piece.boxes.at(0);
        EXPECT_TRUE(std::any_of(heaps.begin(), heaps.end(), [&](const Box& heap) { return inside(heap, first); }))
            << "p" << index << " off the heap";
    }

    for (const auto& [index, piece] : drawn) {
        ASSERT_FALSE(piece.boxes.empty()) << "p" << index;
        for (const Box& box : piece.boxes) {
            EXPECT_TRUE(piece.band.holds(box.x, box.y) && piece.band.holds(box.x + box.width, box.y + box.height))
                << "p" << index << " inside its slice";
        }
        // One halo, round its first box as far as its slice leaves room.
        ASSERT_EQ(piece.halos.size(), 1U) << "p" << index;
        const Box& halo = piece.halos[0];
        const Box& first = piece.boxes[0];
        EXPECT_TRUE(halo.x < first.x && halo.x + halo.width > first.x + first.width &&
                    halo.y == std::max(piece.band.y, first.y - 4) &&
                    halo.y + halo.height == std::min(piece.band.y + piece.band.height, first.y + first.height + 4))
            << "p" << index << "'s halo";
        EXPECT_TRUE(piece.band.holds(halo.x, halo.y) && piece.band.holds(halo.x + halo.width, halo.y + halo.height))
            << "p" << index << "'s halo inside its slice";
        for (const auto& at : piece.text_at) {
            EXPECT_TRUE(std::any_of(piece.boxes.begin(), piece.boxes.end(),
                                    [&](const Box& b) { return b.holds(at.first, at.second); }))
                << "a text of p" << index << " outside its boxes";
        }
        for (const auto& [other, other_piece] : drawn) {
            for (const Box& a : piece.boxes) {
                for (const Box& b : other_piece.boxes) {
                    EXPECT_TRUE(other == index || !a.overlaps(b)) << "p" << index << " overlaps p" << other;
                }
            }
        }
    }

    // main's array points down at the table's head; the slots follow the head.
    const Piece& array = drawn.at(layout::Replay::array_piece);
    const Piece& table = drawn.at(layout::Replay::table_piece);
    EXPECT_EQ(array.kind, "piece array");
    // In the order the text beside the picture reads them: each note after what it is about.
    EXPECT_EQ(array.texts, (std::vector<std::string>{"main's a (Array2D)", "lifetime over",
                                                     "rows = " + hex(trace.table), "rows = not set yet", "dangling",
                                                     "size = " + std::to_string(n), "size = not set yet", "this"}));
    EXPECT_EQ(array.fields, (std::vector<std::string>{"rows", "rows", "size", "size"}));
    EXPECT_EQ(table.kind, "piece table");
    // A phrase drawn on two lines is one text, read as one; each allocation says on its first box
    // whether delete gave it back or the operating system took it back.
    EXPECT_EQ(table.texts, (std::vector<std::string>{"row table", hex(trace.table), "address not printed yet",
                                                     "given back", "taken back"}));
    ASSERT_EQ(table.boxes.size(), 1U);
    ASSERT_EQ(array.arrows.size(), 1U);
    EXPECT_EQ(array.arrows[0].pointer, "a rows");
    const Box& head = table.boxes[0];
    EXPECT_TRUE(array.boxes.at(0).holds(array.arrows[0].x1, array.arrows[0].y1) &&
                head.holds(array.arrows[0].x2, array.arrows[0].y2 + 2) && array.arrows[0].y2 <= head.y)
        << "the arrow from a to the table";
    EXPECT_TRUE(2 * array.arrows[0].x1 == 2 * head.x + head.width && array.arrows[0].x2 == array.arrows[0].x1)
        << "straight down from the middle";
    EXPECT_EQ(drawn.at(layout::Replay::ending_piece).kind, "piece ending");
    for (std::size_t r = 0; r < n; ++r) {
        const Piece& slot_piece = drawn.at(replay.slot_piece(r));
        const Piece& row = drawn.at(replay.row_piece(r));
        EXPECT_EQ(slot_piece.kind, "piece slot");
        // Its row object's address once that is printed, nullptr until then.
        EXPECT_EQ(slot_piece.texts, (std::vector<std::string>{"[" + std::to_string(r) + "]", hex(trace.rows[r].address),
                                                              "nullptr", "dangling"}));
        ASSERT_EQ(slot_piece.boxes.size(), 1U);
        const Box& slot = slot_piece.boxes[0];
        const Box& above = r == 0 ? head : drawn.at(replay.slot_piece(r - 1)).boxes.at(0);
        EXPECT_TRUE(slot.x == above.x && slot.y == above.y + above.height && slot.width == above.width)
            << "slot " << r << " right under the one before";
        EXPECT_EQ(row.kind, "piece row");
        const std::string data = m == 0 ? ", data → block" : ", data = &" + layout::cell_name(r, 0);
        EXPECT_EQ(row.texts, (std::vector<std::string>{"Array1D row " + std::to_string(r), "this",
                                                       hex(trace.rows[r].address), "address not printed yet",
                                                       "size, data: not set yet", "size = " + std::to_string(m) + data,
                                                       "size = " + std::to_string(m) + ", data dangling", "given back",
                                                       "taken back"}));
        ASSERT_EQ(row.boxes.size(), 1U);
        const Box& object = row.boxes[0];
        ASSERT_EQ(slot_piece.arrows.size(), 1U);
        ASSERT_EQ(row.arrows.size(), 1U) << "row " << r;
        EXPECT_EQ(slot_piece.arrows[0].pointer, "slot " + std::to_string(r));
        EXPECT_EQ(row.arrows[0].pointer, "row " + std::to_string(r) + " data");
        // Not set yet, both; then each set; then data dangling.
        EXPECT_EQ(row.fields, (std::vector<std::string>{"size data", "size", "data", "size", "data"}));
        const Arrow& from_slot = slot_piece.arrows[0];
        EXPECT_EQ(from_slot.x1, slot.x + slot.width) << "row " << r;
        EXPECT_TRUE(slot.holds(from_slot.x1, from_slot.y1) && object.holds(from_slot.x2 + 2, from_slot.y2))
            << "row " << r << ": the arrow from its slot";
        EXPECT_LE(from_slot.x2, object.x);
        // Level with the middle of its slot and of its row object.
        EXPECT_EQ(2 * from_slot.y1, 2 * slot.y + slot.height) << "row " << r;
        EXPECT_EQ(2 * from_slot.y2, 2 * object.y + object.height) << "row " << r;
        if (m == 0) {
            const Piece& block = drawn.at(replay.block_piece(r));
            EXPECT_EQ(block.kind, "piece block");
            EXPECT_EQ(block.texts, (std::vector<std::string>{"row " + std::to_string(r) + "'s block", "0 ints",
                                                             "address never printed", "given back", "taken back"}));
            const Arrow& to_block = row.arrows[0];
            EXPECT_TRUE(block.boxes.at(0).holds(to_block.x2 + 2, to_block.y2) && to_block.x2 <= block.boxes[0].x)
                << "row " << r << ": the arrow to its empty block";
        }
        for (std::size_t j = 0; j < m; ++j) {
            const Piece& cell = drawn.at(replay.cell_piece(r, j));
            EXPECT_EQ(cell.kind, "piece cell");
            // Its name and value, then its address or the words for a cell not printed yet; the
            // block's first says for it whether it went back.
            std::vector<std::string> texts{layout::cell_name(r, j), hex(trace.rows[r].elements[j]),
                                           "address not printed yet", "0", "1"};
            if (j == 0) {
                texts.insert(texts.end(), {"given back", "taken back"});
            }
            EXPECT_EQ(cell.texts, texts);
            ASSERT_EQ(cell.boxes.size(), 1U);
            const Box& box = cell.boxes[0];
            EXPECT_EQ(box.y, object.y) << layout::cell_name(r, j) << " beside its row object";
            if (j == 0) {
                const Arrow& to_block = row.arrows[0];
                EXPECT_EQ(to_block.x1, object.x + object.width);
                EXPECT_TRUE(box.holds(to_block.x2 + 2, to_block.y2) && to_block.x2 <= box.x)
                    << "row " << r << ": the arrow to its block";
            } else {
                const Box& before = drawn.at(replay.cell_piece(r, j - 1)).boxes.at(0);
                EXPECT_EQ(box.x, before.x + before.width) << layout::cell_name(r, j) << " right after the one before";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageDrawing,
                         testing::Values(std::tuple{std::size_t{3}, std::size_t{5}},
                                         std::tuple{std::size_t{4}, std::size_t{0}},
                                         std::tuple{std::size_t{4}, std::size_t{1}},
                                         std::tuple{std::size_t{1}, std::size_t{2}},
                                         std::tuple{std::size_t{0}, std::size_t{2}}));

// Every text of a piece that starts at its left fits in the box that holds
// it, at the 7.25 px a glyph of the picture's 12 px monospace takes: the
// longest address, wherever it is, sets its column's width.
TEST(Page, FitsEachTextInTheBoxThatHoldsIt)
{
    Lines long_first_row = trace_lines(2, 2, base32);
    for (std::string& line : long_first_row) {
        for (const std::string& address : {hex(base32 + 0x8000), hex(base32 + 0x8004)}) {
            if (const auto at = line.find(address); at != std::string::npos) {
                line.replace(at, address.size(), "7fff" + address);
            }
        }
    }
    const auto glyphs = [](const std::string& text) {
        return std::count_if(text.begin(), text.end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xc0U) != 0x80U; });
    };
    // The longest addresses in the last row, or in a later column than the
    // first; and a row of one element, whose address is longer than any other.
    const Lines long_last_column = trace_lines(3, 3, 0x100000000000 - 0x8204); // [2][1] at 100000000000
    const Lines one_column{"[2]   1000",
                           "[1]            123456789000",
                           "[2]   2000",
                           "[1]            123456789100",
                           "[2]   2040",
                           "main   123456789000 2000",
                           "main   123456789100 2040",
                           "Out of index range"};
    for (const Lines& lines :
         {long_first_row, long_last_column, one_column, trace_lines(3, 5, base64), two_rows_then_failure()}) {
        const std::string page = page_of(layout::parse(joined(lines)));
        for (const std::string& g : between(page, "<g id=\"p", "</g>")) {
            std::vector<Box> boxes;
            for (const std::string& rect : between(g, "<rect", "/>")) {
                if (attribute(rect, "class") != "halo") {
                    boxes.push_back({std::stoi(attribute(rect, "x")), std::stoi(attribute(rect, "y")),
                                     std::stoi(attribute(rect, "width")), std::stoi(attribute(rect, "height"))});
                }
            }
            for (const std::string& tag : between(g, "<text", "</text>")) {
                const std::string classes = attribute(tag, "class");
                if (classes.find("value") != std::string::npos || classes.find("field") != std::string::npos) {
                    continue; // drawn leftwards from the box's right edge
                }
                const int x = std::stoi(attribute(tag, "x"));
                const int y = std::stoi(attribute(tag, "y"));
                const auto holder =
                    std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.holds(x, y); });
                ASSERT_NE(holder, boxes.end()) << tag;
                // Each line it is drawn on: its own, then each tspan with an x of its own.
                const std::string content = tag.substr(tag.find('>') + 1);
                const std::string placed = "<tspan x=\"";
                std::vector<std::size_t> starts{0};
                for (std::size_t at = content.find(placed); at != std::string::npos;
                     at = content.find(placed, at + 1)) {
                    starts.push_back(at);
                }
                for (std::size_t k = 0; k < starts.size(); ++k) {
                    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : content.size();
                    std::string line = unescaped(without_tags(content.substr(starts[k], end - starts[k])));
                    line.erase(line.find_last_not_of(' ') + 1);
                    const int line_x = k == 0 ? x : std::stoi(content.substr(starts[k] + placed.size()));
                    EXPECT_LE(4L * line_x + 29L * glyphs(line), 4L * (holder->x + holder->width))
                        << "\"" << line << "\" in p" << g.substr(0, g.find('"'));
                }
            }
        }
    }
}

// The ending's note in the phrases the text beside the picture reads: a
// failed run's one sentence, drawn over two lines, is one text; another
// run's two facts are two.
TEST(Page, WritesTheEndingsNoteInThePhrasesItReads)
{
    struct Case {
        const char* name;
        Lines lines;
        std::vector<std::string> texts;
    };
    for (const Case& run : {
             Case{"4x2", trace_lines(4, 2, base64), {"torn down", "8 writes"}},
             Case{"1x2", trace_lines(1, 2, base64), {R"(stopped by "Out of index range")", "2 writes"}},
             Case{"failed",
                  two_rows_then_failure(),
                  {"2 rows of 2 elements built, then the allocation of row 2 failed; all released"}},
         }) {
        EXPECT_EQ(pieces(page_of(layout::parse(joined(run.lines)))).at(layout::Replay::ending_piece).texts, run.texts)
            << run.name;
    }
}

// The source pane holds each file of the program line by line, each line
// numbered as the file numbers it, for the frames' lines to point at.
TEST(Page, ShowsTheProgramsSourceLineByLineNumberedAsItsFile)
{
    const std::string page = page_of(layout::parse(joined(trace_lines(4, 2, base64))));
    for (const layout::SourceFile& file : layout::program_sources()) {
        const std::string open = "<code data-file=\"" + std::string(file.path) + "\" data-line=\"";
        const std::vector<std::string> shown = between(page, open, "</code>");
        const std::vector<std::string_view> lines = layout::lines_of(file.text);
        ASSERT_EQ(shown.size(), lines.size()) << file.path;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const std::string& code = shown[n];
            EXPECT_EQ(code.substr(0, code.find('"')), std::to_string(n + 1)) << file.path;
            EXPECT_EQ(unescaped(without_tags(code.substr(code.find('>') + 1))), lines[n]) << file.path << ":" << n + 1;
        }
    }
}

TEST(Page, IsRebuiltFromTheParsedTraceSoLineEndsDoNotReachIt)
{
    const Lines lines = trace_lines(4, 2, base32);
    EXPECT_EQ(page_of(layout::parse(joined(lines, "\r\n"))), page_of(layout::parse(joined(lines))));
}

// The heap by address: the pieces in address order with the sizes the trace
// proves, numbered as the program calls new, each placed from the step that
// first prints its address, and at every step one gap between each two
// pieces placed, as far apart as their addresses are.

TEST(Page, EscapesWhatItQuotes)
{
    EXPECT_EQ(layout::escaped(R"(<b a="1">&</b>)"), "&lt;b a=&quot;1&quot;&gt;&amp;&lt;/b&gt;");
    // The heading quotes the index message.
    const std::string page = page_of(layout::parse(joined(trace_lines(1, 2, base64))));
    EXPECT_NE(page.find("stopped by &quot;Out of index range&quot;</p>"), std::string::npos);
}

// Half a MiB over 5 holds the practice questions beside the steps.
TEST(Page, DrawsUpTo64By64InUnder5AndAHalfMiBAndRefusesMore)
{
    const std::string largest = page_of(layout::parse(joined(trace_lines(64, 64, 0xfffffffffff00000))));
    EXPECT_LT(largest.size(), 11U << 19U);
    for (const auto& [rows, columns, size] : {std::tuple{std::size_t{65}, std::size_t{1}, "65 rows x 1 element"},
                                              std::tuple{std::size_t{1}, std::size_t{65}, "1 row x 65 elements"}}) {
        try {
            page_of(layout::parse(joined(trace_lines(rows, columns, base64))));
            ADD_FAILURE() << size << " accepted";
        } catch (const layout::PageTooLarge& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("--html draws at most 64 rows and 64 elements per row; this trace has ") + size);
        }
    }
}

TEST(Page, SaysWhatTheOneBlockAndTheMapCanAndCannotTell)
{
    struct Case {
        const char* name;
        Lines lines;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    const std::string invalid = " is not valid C++: a built-in array cannot have a length of 0. So there is nothing "
                                "to compare.";
    for (const Case& run : {
             Case{"0x2",
                  trace_lines(0, 2, base64),
                  {"main asked for 0 rows, and with no element printed the trace cannot tell the row length C. "
                   "Whatever C is, int[0][C]" +
                       invalid,
                   "The only size known here is 0 bytes, so each piece takes one line."},
                  {"does not tell how many rows", "No size here is known", "As one int["}},
             Case{"4x0", trace_lines(4, 0, base64), {"int[4][0]" + invalid}, {"As one int[", "data-rows="}},
             Case{"failed",
                  two_rows_then_failure(),
                  {"The trace does not tell how many rows main asked for"},
                  {"As one int[", "data-rows="}},
             Case{"4x2",
                  trace_lines(4, 2, base64),
                  {R"(As one int[4][2]: <span class="rule">32 bytes)"},
                  {"not valid C++"}},
         }) {
        const std::string page = page_of(layout::parse(joined(run.lines)));
        const std::string block = between(page, R"(<div id="one-block")", "</div>").at(0);
        const std::string map = between(page, R"(<div id="map")", "</div>").at(0);
        for (const std::string& text : run.says) {
            EXPECT_NE((block + map).find(text), std::string::npos) << run.name << ": " << text;
        }
        for (const std::string& text : run.never) {
            EXPECT_EQ((block + map).find(text), std::string::npos) << run.name << ": " << text;
        }
    }
}

// The one block is one built-in array, which goes back whole: its words say
// which rows' blocks the real pieces have given back so far, from the first
// one on; its cells are drawn given back only once every block is, or taken
// back as the process ends, never a row at a time. A step carries each only
// where it changes.
TEST(Page, SaysWhatTheRealPiecesGaveBackBesideOneBlockThatGoesBackWhole)
{
    struct Case {
        const char* name;
        Lines lines;
        std::map<std::string, std::string> words; // by the place they start at
        std::string gone_at;
        unsigned gone;
    };
    for (const Case& run : {
             Case{"4x2",
                  trace_lines(4, 2, base64),
                  {{"24.1", "Given back so far: row 0's block. Still live: rows 1 to 3's blocks."},
                   {"25.1", "Given back so far: rows 0 and 1's blocks. Still live: rows 2 and 3's blocks."},
                   {"26.1", "Given back so far: rows 0 to 2's blocks. Still live: row 3's block."},
                   {"27.1", "Given back now: every row's block, each by its own delete[]."}},
                  "27.1",
                  mark::released},
             Case{"1x2, out of range",
                  trace_lines(1, 2, base64),
                  {{"7.2", "Nothing was given back: the operating system took back all the process's memory at "
                           "once, row 0's block with it."}},
                  "7.2",
                  mark::reclaimed},
             Case{"4x0", trace_lines(4, 0, base64), {}, "", 0},
             Case{"0x2", trace_lines(0, 2, base64), {}, "", 0},
             Case{"failed", two_rows_then_failure(), {}, "", 0},
         }) {
        const Replay replay(layout::parse(joined(run.lines)));
        const auto states = layout::one_block_states(replay);
        const auto places = labels(replay);
        ASSERT_EQ(states.size(), places.size()) << run.name;
        const std::string page = page_of(layout::parse(joined(run.lines)));
        const auto tags = between(between(page, "<div id=\"trace\"", "</div>").at(0), "<li", ">");
        ASSERT_EQ(tags.size(), places.size()) << run.name;
        layout::OneBlockState drawn{};
        for (std::size_t k = 0; k < places.size(); ++k) {
            const std::string where = std::string(run.name) + ", step " + places[k];
            const auto starts = run.words.find(places[k]);
            if (starts != run.words.end()) {
                drawn.words = starts->second;
            }
            if (places[k] == run.gone_at) {
                drawn.gone = run.gone;
            }
            EXPECT_EQ(states[k], drawn) << where;
            EXPECT_EQ(unescaped(attribute(tags[k], "data-block-words")),
                      starts != run.words.end() ? starts->second : "")
                << where;
            EXPECT_EQ(attribute(tags[k], "data-block-gone"), places[k] == run.gone_at ? mark::names_of(run.gone) : "")
                << where;
        }
        const std::string block = between(page, R"(<div id="one-block")", "</div>").at(0);
        EXPECT_EQ(block.find("goes back whole, by one delete[], never a row at a time.") != std::string::npos,
                  !run.words.empty())
            << run.name;
    }
}

// Each mark of the legend is told by a word of its own, besides its colour:
// dotted, dashed and the rest each name one mark only.
TEST(Page, NamesEachMarkOfTheLegendByItsOwnWord)
{
    const std::string page = page_of(layout::parse(joined(trace_lines(4, 2, base64))));
    const std::string legend = between(page, R"(<ul id="legend")", "</ul>").at(0);
    std::map<std::string, std::string> marks; // the word in brackets, and the mark it names
    for (const std::string& item : between(legend, R"(<svg class="swatch )", "</li>")) {
        const std::string mark = item.substr(0, item.find('"'));
        const std::string said = item.substr(item.rfind('>') + 1);
        if (said.ends_with(')')) {
            const std::string word = said.substr(said.rfind('(') + 1);
            const auto [named, fresh] = marks.emplace(word, mark);
            EXPECT_TRUE(fresh) << "(" << word << " names both " << named->second << " and " << mark;
        }
    }
    for (const char* mark : {"allocated", "destroying", "uncertain", "this", "released", "dangling", "read"}) {
        EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const auto& named) { return named.second == mark; }))
            << mark << " has no word of its own";
    }
}

// A failed run's practice: release() gives back what was built, and throw;,
// not release(), passes the exception on.

} // namespace
} // namespace layout_tests
