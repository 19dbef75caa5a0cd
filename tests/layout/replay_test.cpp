// The replay of a trace, step by step: what the program does, each piece's marks, and the captions.

#include "case_name.hpp"
#include "program.hpp"
#include "traces.hpp"
#include "wording.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace layout_tests {
namespace {

// One step of the program as its source orders it, worked out from the
// trace's lines alone.
struct Event {
    Statement statement;
    std::size_t row = 0;
    Call call = Call::none;
    Happens happens = Happens::always;
    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* os)
{
    *os << "statement " << static_cast<int>(e.statement) << " row " << e.row << " call " << static_cast<int>(e.call)
        << " happens " << static_cast<int>(e.happens);
}

std::vector<Event> expected_events(const Lines& lines)
{
    std::vector<Event> events{{Statement::new_table, 0, Call::new_table}};
    std::size_t row = 0;
    std::size_t destroyed = 0;
    std::size_t writes = 0;
    std::size_t columns = 0; // the element lines before the first row object's
    while (columns + 1 < lines.size() && lines[columns + 1].rfind("[1] ", 0) == 0) {
        ++columns;
    }
    bool row_open = false; // a row whose allocations are made and whose object line has not come
    const bool failed =
        lines.back() == "Array1" ? std::find(lines.begin(), lines.end(), "Array2") == lines.end() : lines.size() == 1;
    const auto open_row = [&] {
        if (!row_open) {
            events.push_back({Statement::new_row, row, Call::new_row});
            events.push_back({Statement::new_block, row, Call::new_block});
            row_open = true;
        }
    };
    const auto failure = [&] {
        events.push_back({Statement::new_row, row, Call::new_row, Happens::may_fail});
        events.push_back({Statement::new_block, row, Call::new_block, Happens::if_block_failed});
        events.push_back({Statement::row_unwound, row, Call::delete_row, Happens::if_block_failed});
    };
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        const bool last = k + 1 == lines.size();
        if (k == 0) {
            events.push_back({Statement::table});
            if (failed && (lines.size() == 1 || lines[1] == "Array1")) {
                failure();
            }
        } else if (line.rfind("[1] ", 0) == 0) {
            open_row();
            events.push_back({Statement::element, row});
        } else if (line.rfind("[2] ", 0) == 0) {
            open_row();
            events.push_back({Statement::store, row});
            events.push_back({Statement::row_object, row++});
            row_open = false;
            if (failed && lines[k + 1] == "Array1") {
                failure();
            }
        } else if (line.rfind("main ", 0) == 0) {
            events.push_back({Statement::write, writes / columns});
            events.push_back({Statement::fill, writes++ / columns});
        } else if (line == "1") {
            events.push_back({Statement::value, 1});
        } else if (line == "Array2") {
            events.push_back({Statement::array_destroyed});
        } else if (line == "Array1") {
            events.push_back({Statement::row_destroyed, destroyed});
            events.push_back({Statement::delete_block, destroyed, Call::delete_block});
            events.push_back({Statement::delete_row, destroyed, Call::delete_row});
            ++destroyed;
        } else if (line == "Out of index range") {
            events.push_back({row > 1 ? Statement::element_out_of_range : Statement::row_out_of_range, 1});
            events.push_back({Statement::exit_called, 1});
            events.push_back({Statement::process_ended});
        } else {
            ADD_FAILURE() << "line " << k + 1 << " is no trace line: " << line;
        }
        if (last && line == "Array1") {
            events.push_back({Statement::delete_table, 0, Call::delete_table});
            if (failed) {
                events.push_back({Statement::rethrown});
                events.push_back({Statement::handled});
            } else {
                events.push_back({Statement::array_ended});
            }
            events.push_back({Statement::main_returned});
        }
    }
    if (failed && lines.size() == 1) { // no row was built, so none is destroyed
        events.push_back({Statement::delete_table, 0, Call::delete_table});
        events.push_back({Statement::rethrown});
        events.push_back({Statement::handled});
        events.push_back({Statement::main_returned});
    }
    return events;
}

class ReplayedRun : public testing::TestWithParam<Run> {};

// The steps are the program's, in its order, and each piece of the heap is
// drawn live from the step that allocates it to the one that gives it back,
// never before or after.
TEST_P(ReplayedRun, StepsThroughWhatTheProgramDoesAndDrawsEachPieceOnlyWhileItLives)
{
    const Lines& lines = GetParam().lines;
    const Replay replay(layout::parse(joined(lines)));
    const auto& steps = replay.steps();
    std::vector<Event> got;
    Lines printed;
    for (const layout::Step& step : steps) {
        got.push_back({step.statement, step.row, layout::call_of(step.statement), step.happens});
        if (step.printed) {
            printed.push_back(step.text);
        }
        EXPECT_FALSE(step.caption.empty());
        EXPECT_EQ(step.printed, step.statement < Statement::new_table) << step.text;
    }
    EXPECT_EQ(printed, lines);
    ASSERT_EQ(got, expected_events(lines));
    // Each step's place, as the page names it: counted here from the steps printed or not.
    std::vector<std::string> places;
    std::transform(steps.begin(), steps.end(), std::back_inserter(places), layout::place_name);
    EXPECT_EQ(places, labels(replay));
    EXPECT_EQ(replay.printed_lines(), lines.size());

    const std::size_t rows = replay.trace().rows.size();
    const std::size_t columns = replay.trace().columns;
    const std::size_t read = replay.trace().ending == layout::Ending::torn_down ? replay.cell_piece(1, 1) : 0;
    // Which heap piece each allocation and release concerns.
    const auto block = [&](std::size_t r) {
        std::vector<std::size_t> pieces;
        for (std::size_t j = 0; j < std::max<std::size_t>(columns, 1); ++j) {
            pieces.push_back(columns == 0 ? replay.block_piece(r) : replay.cell_piece(r, j));
        }
        return pieces;
    };
    std::vector<bool> alive(replay.piece_count(), false);
    std::vector<bool> dangling(replay.piece_count(), false);
    // A row object's fields are set once its block's new has returned: drawn
    // so from the first line its constructor's body prints, or for a row of
    // no elements, from the store of its address; a slot holds its row
    // object from that store.
    std::vector<bool> set(replay.piece_count(), false);
    bool ended = false;
    std::size_t writes = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const layout::Step& step = steps[k];
        const std::size_t r = step.row;
        std::vector<std::size_t> born;
        std::vector<std::size_t> gone;
        switch (step.statement) {
        case Statement::new_table:
            born.push_back(Replay::table_piece);
            for (std::size_t s = 0; s < replay.band_count(); ++s) {
                born.push_back(replay.slot_piece(s));
            }
            break;
        case Statement::new_row:
            born.push_back(replay.row_piece(r));
            break;
        case Statement::new_block:
            if (step.happens == Happens::always) {
                born = block(r);
            }
            break;
        case Statement::delete_block:
            gone = block(r);
            dangling[replay.row_piece(r)] = true; // its data, until the row object goes back
            break;
        case Statement::delete_row:
            dangling[replay.slot_piece(r)] = true;
            dangling[replay.row_piece(r)] = false;
            [[fallthrough]];
        case Statement::row_unwound:
            gone.push_back(replay.row_piece(r));
            break;
        case Statement::element:
            set[replay.row_piece(r)] = set[replay.row_piece(r)] || step.column == 0;
            break;
        case Statement::store:
            set[replay.row_piece(r)] = true;
            set[replay.slot_piece(r)] = true;
            break;
        case Statement::delete_table:
            // a's rows, left holding the table's address.
            dangling[Replay::array_piece] = true;
            gone.push_back(Replay::table_piece);
            for (std::size_t s = 0; s < replay.band_count(); ++s) {
                gone.push_back(replay.slot_piece(s));
                dangling[replay.slot_piece(s)] = false;
            }
            break;
        case Statement::array_ended:
        case Statement::rethrown:
        case Statement::process_ended:
            ended = true;
            break;
        default:
            break;
        }
        for (const std::size_t piece : born) {
            alive[piece] = true;
        }
        for (const std::size_t piece : gone) {
            alive[piece] = false;
        }
        const auto marks = replay.marks_after(k + 1);
        const std::string where = "step " + labels(replay)[k] + " (" + step.text + ")";
        for (std::size_t piece = 0; piece < marks.size(); ++piece) {
            EXPECT_EQ((marks[piece] & mark::set) != 0, set[piece]) << where << ": piece " << piece;
            if (piece == Replay::array_piece || piece == Replay::ending_piece) {
                EXPECT_EQ((marks[piece] & mark::dangling) != 0, dangling[piece]) << where << ": piece " << piece;
                continue;
            }
            const bool maybe = (marks[piece] & mark::uncertain) != 0;
            EXPECT_TRUE(maybe || live(marks[piece]) == alive[piece]) << where << ": piece " << piece;
            EXPECT_EQ((marks[piece] & mark::dangling) != 0, dangling[piece]) << where << ": piece " << piece;
        }
        // a lives in main's frame: never given back, its lifetime over only once its destructor has
        // returned, its constructor has thrown, or the process has ended.
        EXPECT_EQ(marks[Replay::array_piece] & mark::released, 0U) << where;
        EXPECT_EQ((marks[Replay::array_piece] & mark::ended) != 0, ended) << where;
        // A cell is written from its write step on, the one before its fill
        // line; the one read, from the value line.
        if (step.statement == Statement::write) {
            ++writes;
        }
        for (std::size_t w = 0; w < replay.trace().writes; ++w) {
            const std::size_t cell = replay.cell_piece(w / columns, w % columns);
            EXPECT_EQ((marks[cell] & mark::written) != 0, w < writes) << where << ": write " << w;
            if (cell == read) {
                EXPECT_EQ((marks[cell] & mark::read) != 0,
                          std::any_of(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                      [](const layout::Step& s) { return s.statement == Statement::value; }))
                    << where;
            }
        }
        // `this` is the object of the innermost member function running, constructors included.
        std::optional<std::size_t> self;
        switch (step.statement) {
        case Statement::new_table:
        case Statement::table:
        case Statement::new_row:
        case Statement::store:
        case Statement::row_object:
        case Statement::row_unwound:
        case Statement::array_destroyed:
        case Statement::delete_row:
        case Statement::delete_table:
        case Statement::rethrown:
        case Statement::row_out_of_range:
            self = Replay::array_piece;
            break;
        case Statement::new_block:
        case Statement::element:
        case Statement::row_destroyed:
        case Statement::delete_block:
            self = replay.row_piece(r);
            break;
        case Statement::element_out_of_range:
            self = replay.row_piece(1);
            break;
        case Statement::exit_called:
            self = rows > 1 ? replay.row_piece(1) : Replay::array_piece;
            break;
        default:
            break;
        }
        EXPECT_EQ(step.this_piece, self) << where;
    }
}

// Only an object whose destructor runs is being destroyed: a, and each row
// object; the table has no destructor. Each slot is the table's own storage,
// drawn as the table is (its set aside: it holds its row object) until its
// row object is given back, then dangling until the table goes back whole,
// its empty slots with it. Nothing is both given back by delete and taken
// back by the operating system.
TEST_P(ReplayedRun, DestroysOnlyObjectsAndDrawsEachSlotAsItsTable)
{
    const Replay replay(layout::parse(joined(GetParam().lines)));
    std::vector<unsigned> marks(replay.piece_count());
    for (std::size_t k = 0; k < replay.steps().size(); ++k) {
        for (const auto& change : replay.steps()[k].changes) {
            marks[change.piece] = change.marks;
        }
        const std::string where = "step " + labels(replay)[k];
        for (std::size_t piece = 0; piece < marks.size(); ++piece) {
            const layout::Role role = replay.role_of(piece);
            const bool object = role.kind == layout::Role::Kind::array || role.kind == layout::Role::Kind::row;
            EXPECT_TRUE(object || (marks[piece] & mark::destroying) == 0) << where << ": " << layout::role_name(role);
            EXPECT_NE(marks[piece] & (mark::released | mark::reclaimed), mark::released | mark::reclaimed)
                << where << ": " << layout::role_name(role);
        }
        const unsigned table = marks[Replay::table_piece];
        for (std::size_t r = 0; r < replay.band_count(); ++r) {
            const bool row_gone = !replay.failed_row(r) && (marks[replay.row_piece(r)] & mark::released) != 0;
            const bool dangles = row_gone && (table & mark::released) == 0;
            EXPECT_EQ(marks[replay.slot_piece(r)] & ~mark::set, table | (dangles ? mark::dangling : 0U))
                << where << ": slot " << r;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Traces, ReplayedRun,
    testing::Values(Run{"four_by_two", trace_lines(4, 2, base64)}, Run{"three_by_five", trace_lines(3, 5, base64)},
                    Run{"descending", trace_lines(3, 2, base64, true)}, Run{"one_by_two", trace_lines(1, 2, base32)},
                    Run{"no_rows", trace_lines(0, 2, base64)}, Run{"four_by_zero", trace_lines(4, 0, base64)},
                    Run{"two_rows_then_failure", two_rows_then_failure()}, Run{"first_row_fails", {"[2]   1000"}},
                    Run{"one_by_one", trace_lines(1, 1, base64)}),
    case_name<Run>);

TEST(Replay, NamesEachMarkAsThePageStylesIt)
{
    EXPECT_EQ(mark::names_of(mark::allocated), "allocated");
    EXPECT_EQ(mark::names_of(mark::shown), "shown");
    EXPECT_EQ(mark::names_of(mark::written), "written");
    EXPECT_EQ(mark::names_of(mark::read), "read");
    EXPECT_EQ(mark::names_of(mark::destroying), "destroying");
    EXPECT_EQ(mark::names_of(mark::released), "released");
    EXPECT_EQ(mark::names_of(mark::ended), "ended");
    EXPECT_EQ(mark::names_of(mark::dangling), "dangling");
    EXPECT_EQ(mark::names_of(mark::uncertain), "uncertain");
    EXPECT_EQ(mark::names_of(mark::reclaimed), "reclaimed");
    EXPECT_EQ(mark::names_of(mark::set), "set");
    EXPECT_EQ(mark::names_of(mark::shown | mark::written | mark::released), "shown written released");
    EXPECT_EQ(mark::names_of(0), "");
}

// A failed run: the row that failed, whose two allocations the trace cannot
// tell apart, and the slots, of which the trace shows only as many as were used.
TEST(Replay, SaysWhatTheTraceOfAFailedRunCannotTell)
{
    const Replay replay(layout::parse(joined(two_rows_then_failure())));
    EXPECT_EQ(replay.band_count(), 3U) << "slots 0 and 1, and slot 2, still nullptr";
    EXPECT_TRUE(replay.failed_row(2));
    EXPECT_FALSE(replay.failed_row(1));
    const auto marks = replay.marks_after(index_of(replay, "7.1") + 1);
    EXPECT_EQ(marks[replay.row_piece(2)], mark::allocated | mark::uncertain);
    EXPECT_EQ(marks[replay.slot_piece(2)], mark::allocated | mark::shown)
        << "nullptr, the new-expression having thrown: drawn as its table is";
    for (const auto& [label, text] : {std::pair{"7.1", "The trace cannot tell which"},
                                      std::pair{"7.2", "If row object 2"}, std::pair{"7.3", "In that case"}}) {
        EXPECT_NE(step_at(replay, label).caption.find(text), std::string::npos) << step_at(replay, label).caption;
    }
    EXPECT_NE(step_at(replay, "7.3").caption.find("no destructor runs"), std::string::npos);
    EXPECT_NE(step_at(replay, "7.1").caption.find("new Array1D(2)"), std::string::npos);
    EXPECT_NE(step_at(replay, "9.4").caption.find("why no Array2 line comes"), std::string::npos);
    EXPECT_NE(step_at(replay, "9.5").caption.find("standard error"), std::string::npos);
    EXPECT_NE(step_at(replay, "0.1").caption.find("only slots 0 to 2 are drawn"), std::string::npos);

    // With no row built, not even the row length is in the trace.
    const Replay first(layout::parse("[2]   1000\n"));
    EXPECT_NE(step_at(first, "1.1").caption.find("new Array1D(m)"), std::string::npos);
    EXPECT_NE(step_at(first, "1.2").text.find("new int[m]()"), std::string::npos);
}

// One of a thing is said as one, not as a plural or a range.
TEST(Replay, SaysOneOfAThingInTheSingular)
{
    struct Case {
        std::string trace;
        const char* label;
        const char* says;
        const char* never;
    };
    const std::string one_by_one = joined(trace_lines(1, 1, base64));
    for (const Case& step : {
             Case{one_by_one, "0.1", "new Array1D*[1](): 1 slot, for the one row, set to nullptr", "one per row"},
             Case{one_by_one, "1.2", "new int[1](): 1 int, set to 0 by the ().", "side by side"},
             Case{"[2]   1000\n", "0.1", "only slot 0 is drawn.", "slots 0 to 0"},
         }) {
        const std::string caption = step_at(Replay(layout::parse(step.trace)), step.label).caption;
        EXPECT_NE(caption.find(step.says), std::string::npos) << step.label << ": " << caption;
        EXPECT_EQ(caption.find(step.never), std::string::npos) << step.label << ": " << caption;
    }
}

// A row object's line compares addresses on the map: its caption names its
// row object and block, and a later row's the block before too; the step
// names those pieces for the map to show at once, and no other step names any.
TEST(Replay, NamesOnTheMapThePiecesItsCaptionCompares)
{
    for (const Lines& lines : {trace_lines(4, 2, base64), trace_lines(3, 5, base64, true), two_rows_then_failure()}) {
        const Replay replay(layout::parse(joined(lines)));
        for (const layout::Step& step : replay.steps()) {
            std::vector<std::size_t> named;
            if (step.statement == Statement::row_object) {
                const std::size_t r = step.row;
                const std::string row = std::to_string(r);
                EXPECT_NE(step.caption.find("row object " + row), std::string::npos) << step.caption;
                named = {replay.row_piece(r), replay.cell_piece(r, 0)};
                if (r > 0) {
                    EXPECT_NE(step.caption.find("Row " + row + "'s block"), std::string::npos) << step.caption;
                    EXPECT_NE(step.caption.find("row " + std::to_string(r - 1) + "'s"), std::string::npos)
                        << step.caption;
                    named.push_back(replay.cell_piece(r - 1, 0));
                }
            }
            std::vector<std::size_t> got = step.on_map;
            std::sort(got.begin(), got.end());
            std::sort(named.begin(), named.end());
            EXPECT_EQ(got, named) << step.text;
        }
    }
}

TEST(Replay, CaptionsSayWhatEachStepShowsAndWhyItComesWhereItDoes)
{
    const Replay replay(layout::parse(joined(trace_lines(4, 2, base64))));
    const auto says = [&](const std::string& label, const char* text) {
        EXPECT_NE(step_at(replay, label).caption.find(text), std::string::npos)
            << "step " << label << ": " << step_at(replay, label).caption;
    };
    says("0.1", "new Array1D*[4](): 4 slots, one per row, each set to nullptr");
    says("1", "main's a, in main's stack frame, holds that address");
    says("1.1", "Its address is printed only once its constructor returns");
    says("1.2", "allocates row 0's block with new int[2](): 2 ints side by side, each set to 0");
    says("3", "[0][1] is 4 bytes after [0][0]");
    // The store, then the line that prints what the slot now holds.
    says("3.1", "the assignment stores it in slot 0, which held nullptr until now");
    says("4", "Array2D prints row object 0's address, the one slot 0 now holds");
    says("5", "[1][0] is the start of row 1's block.");
    EXPECT_EQ(step_at(replay, "6").caption, "[1][1] is 4 bytes after [1][0].");
    // Measured from the trace: blocks 256 bytes apart, each of 8 bytes, and
    // row object 1 (0x1040) outside the gap between them (0x8008 to 0x8100).
    says("7", "Row 1's block starts 256 bytes after row 0's, at a higher address: 248 bytes past the end");
    says("7", "The gap is storage this program did not ask for");
    says("7", "A built-in int[4][2] would be one block of 32 bytes");
    // Each write, then the line that prints the addresses.
    says("13.1", "row by row, i outside and j inside");
    says("13.1", "a[0][0] = 1; replaces its 0 with 1");
    says("14", "printf takes both addresses, &a[0][0] and &a[0]");
    says("14.1", "[0][1]: j moves along the row, and 1 replaces its 0");
    says("15", "main prints [0][1]'s address beside row object 0's.");
    says("15.1", "[1][0]: row 0 is done, so i moves on to row 1");
    says("15.1", "a[1][0] reads slot 1 of the table, then that row object's data");
    says("22", "[1][1] back through both checked operators");
    says("23", "leaving that block destroys a");
    says("24", "prints before it gives anything back");
    says("24.1", "the cells show no value now");
    says("24.2", "a dangling pointer");
    says("25", "Then row 1's destructor prints.");
    says("27.3", "everything this program allocated has now been given back");
    says("27.4", "main leaves the try block");
    says("27.4", "nothing goes back to the allocator");
    says("27.5", "atexit");
    // Said once, and only where it is true.
    const auto all = labels(replay);
    for (std::size_t k = 0; k < all.size(); ++k) {
        const std::string& caption = replay.steps()[k].caption;
        EXPECT_EQ(caption.find("That was the last row") != std::string::npos, all[k] == "13") << all[k];
        EXPECT_EQ(caption.find("A built-in int[") != std::string::npos, all[k] == "7") << all[k];
    }

    // A row object printed on the line, lying in the gap between two blocks,
    // as the program's own runs place it.
    const Replay interleaved(
        layout::parse(joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                              "[1]            3040", "[1]            3044", "[2]   3020", "Array1", "Array1"})));
    EXPECT_NE(step_at(interleaved, "7").caption.find("Row object 1 lies in that gap"), std::string::npos)
        << step_at(interleaved, "7").caption;
    // So does one that starts on the first byte past block 0.
    const Replay at_gap_start(
        layout::parse(joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                              "[1]            3040", "[1]            3044", "[2]   3008", "Array1", "Array1"})));
    EXPECT_NE(step_at(at_gap_start, "7").caption.find("Row object 1 lies in that gap"), std::string::npos)
        << step_at(at_gap_start, "7").caption;
    // One on its own block's first byte, as only a hand can write it, lies on
    // that block, not in the gap; and a trace that cannot tell the pointer's
    // width still says the two overlap.
    const Replay on_block(
        layout::parse(joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                              "[1]            3100", "[1]            3104", "[2]   3100", "Array1", "Array1"})));
    EXPECT_EQ(step_at(on_block, "7").caption.find("lies in that gap"), std::string::npos)
        << step_at(on_block, "7").caption;
    const Replay object_on_block(
        layout::parse(joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   3000", "Array1"})));
    EXPECT_NE(
        step_at(object_on_block, "4").caption.find("its block runs 8 bytes into row object 0, which no allocator"),
        std::string::npos)
        << step_at(object_on_block, "4").caption;

    // Blocks in the other order, as another allocator may place them.
    const Replay descending(layout::parse(joined(trace_lines(3, 2, base64, true))));
    EXPECT_NE(
        step_at(descending, "7")
            .caption.find("starts 256 bytes before row 0's, at a lower address, and ends 248 bytes before that block"),
        std::string::npos)
        << step_at(descending, "7").caption;

    // Blocks that overlap, as only a trace written by hand can have them.
    const Replay overlapping(
        layout::parse(joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                              "[1]            3004", "[1]            3008", "[2]   2040", "Array1", "Array1"})));
    EXPECT_NE(step_at(overlapping, "7").caption.find("Row 1's block overlaps row 0's, which no allocator would do"),
              std::string::npos)
        << step_at(overlapping, "7").caption;
    // Right after the block before it, and one byte after.
    for (const auto& [second, placement] :
         {std::pair{"3008", "starts 8 bytes after row 0's, at a higher address: 0 bytes past the end"},
          std::pair{"3009", "starts 9 bytes after row 0's, at a higher address: 1 byte past the end"}}) {
        const Replay close(layout::parse(
            joined({"[2]   1000", "[1]            3000", "[1]            3004", "[2]   2000",
                    std::string("[1]            ") + second,
                    "[1]            " + hex(std::stoull(second, nullptr, 16) + 4), "[2]   2040", "Array1", "Array1"})));
        EXPECT_NE(step_at(close, "7").caption.find(placement), std::string::npos) << step_at(close, "7").caption;
    }

    // A row object right after its block, and one right before it, on a
    // trace that proves 8-byte pointers: touching, not overlapping.
    for (const auto& [object, block, said] :
         {std::tuple{base64 + 0x3008, base64 + 0x3000, "its block ends 0 bytes before row object 0 starts"},
          std::tuple{base64 + 0x2ff0, base64 + 0x3000,
                     "row object 0's 16 bytes end 0 bytes before its block starts"}}) {
        const Replay touching(layout::parse(
            joined({"[2]   " + hex(base64), "[1]            " + hex(block), "[1]            " + hex(block + 4),
                    "[2]   " + hex(object), "main   " + hex(block) + " " + hex(object),
                    "main   " + hex(block + 4) + " " + hex(object), "Out of index range"})));
        EXPECT_NE(step_at(touching, "4").caption.find(said), std::string::npos) << step_at(touching, "4").caption;
    }

    // A refused index: who prints the message, what exit does, and what never happens.
    const Replay stopped(layout::parse(joined(trace_lines(4, 1, base64))));
    EXPECT_NE(step_at(stopped, "14")
                  .caption.find("row 1 has no element 1, so Array1D's operator[] calls "
                                "index_out_of_range, which prints this message and calls exit"),
              std::string::npos)
        << step_at(stopped, "14").caption;
    EXPECT_NE(step_at(stopped, "14.1").caption.find("runs check_output_written, which main registered with atexit"),
              std::string::npos);
    EXPECT_NE(step_at(stopped, "14.1").caption.find("a's destructor never runs"), std::string::npos);
    EXPECT_NE(step_at(stopped, "14.2").caption.find("The operating system takes back"), std::string::npos);
    const Replay no_row_1(layout::parse(joined(trace_lines(1, 2, base64))));
    EXPECT_NE(step_at(no_row_1, "7").caption.find("there is no row 1, so Array2D's operator[] calls"),
              std::string::npos);
    // A table of no slots is still a real allocation.
    const Replay no_rows(layout::parse(joined(trace_lines(0, 2, base64))));
    EXPECT_EQ(step_at(no_rows, "0.1").caption.find("set to nullptr"), std::string::npos);
    EXPECT_NE(step_at(no_rows, "0.1").caption.find("new returns a real pointer, not nullptr"), std::string::npos);
    // With no row built, the operating system takes back the table alone.
    const std::string& ended = no_rows.steps().back().caption;
    EXPECT_EQ(ended.find("row objects"), std::string::npos) << ended;
    EXPECT_NE(ended.find("and that memory holds the row table, the one piece main's array allocated:"),
              std::string::npos)
        << ended;
    EXPECT_NE(stopped.steps().back().caption.find("the row table, the row objects and their blocks"),
              std::string::npos);
}

} // namespace
} // namespace layout_tests
