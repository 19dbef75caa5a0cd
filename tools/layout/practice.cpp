/*
 * Turns the replay of one run into quiz questions about memory, placed at the steps where they are
 * asked. `questions` walks the steps in order: `kinds_at` names the kinds a step could ask,
 * `asked_at` hands the chosen kind to its builder, and the builder fills in the words, the
 * choices, the right values and what to hold back. A question whose words, numbers aside, were
 * asked before is dropped; the choices of a kept one are shuffled by a generator seeded from the
 * trace itself, so one trace gives one page. The conditions in `kinds_at` are also the builders'
 * preconditions, since these index rows, columns and earlier steps without checking. `fingerprint`
 * stands apart from that walk and condenses the printed steps into a short hex text.
 */
#include "practice.hpp"

#include "page_format.hpp"
#include "wording.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>
#include <set>
#include <string_view>
#include <utility>

namespace layout {

namespace {

// FNV-1a: a text folded into a hash, a byte at a time.
constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325;
// The hash so far comes in and the new one goes out, so calls chain: folding two texts one after
// the other equals folding them joined. An empty text leaves the hash as it was.
std::uint64_t folded(std::uint64_t hash, std::string_view text)
{
    constexpr std::uint64_t fnv_prime = 0x100000001b3;
    // The cast matters: where char is signed, a byte of 0x80 or more would widen to a negative
    // number and flip the hash's upper bits, giving other results than where char is unsigned. The
    // product wraps modulo 2^64, as the algorithm expects.
    return std::accumulate(text.begin(), text.end(), hash,
                           [](std::uint64_t sum, char c) { return (sum ^ static_cast<unsigned char>(c)) * fnv_prime; });
}

// Steps' texts, each ended by a line feed, folded into a hash.
std::uint64_t folded(std::uint64_t hash, const Step& step)
{
    // The line feed marks where a step ends. Without it, steps "ab" and "c" would fold to the same
    // hash as "a" and "bc".
    return folded(folded(hash, step.text), "\n");
}

// SplitMix64, seeded with FNV-1a over the steps' texts: a trace's own numbers
// order its choices, so that its page shows them the same way every time.
class Draw {
public:
    // `salt` gives a draw of its own from the same trace.
    explicit Draw(const Replay& replay, std::string_view salt = "")
        : state(folded(std::accumulate(replay.steps().begin(), replay.steps().end(), fnv_offset,
                                       [](std::uint64_t hash, const Step& step) { return folded(hash, step); }),
                       salt))
    {
    }

    // Each call moves the state, so a draw depends on how many were made before it. An extra call
    // anywhere shifts the results of those that follow.
    std::uint64_t next()
    {
        // The state keeps the plain sum; only the copy in z is mixed. The next call goes on from
        // the sum, not from the number handed out.
        std::uint64_t z = (state += golden_gamma);
        z = (z ^ (z >> shifts[0])) * mixers[0];
        z = (z ^ (z >> shifts[1])) * mixers[1];
        return z ^ (z >> shifts[2]);
    }

    // One of n, each as likely.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

private:
    // An odd step, so adding it again and again modulo 2^64 visits all 2^64 states before one
    // comes back. Changing this or the constants below reorders the choices on pages already made
    // from the same trace.
    static constexpr std::uint64_t golden_gamma = 0x9e3779b97f4a7c15;
    static constexpr std::array<std::uint64_t, 2> mixers{0xbf58476d1ce4e5b9, 0x94d049bb133111eb};
    static constexpr std::array<unsigned, 3> shifts{30, 27, 31};
    std::uint64_t state;
};

// The values of choices share one form, a letter and a number, and the letter keeps them apart: p3
// is a piece of the picture, l3 a step of the trace, c3 a choice that is words alone.
std::string piece_value(std::size_t piece)
{
    return "p" + std::to_string(piece);
}

// Takes the step's index in the replay, not the number the page shows for it; that one comes from
// Lines::name.
std::string line_value(std::size_t step)
{
    return "l" + std::to_string(step);
}

// The k here is the choice's place when it was offered. Shuffling later moves label, value and
// reason together, so c0 still means the choice offered first, wherever it ends up.
std::string words_value(std::size_t k)
{
    return "c" + std::to_string(k);
}

// A wrong choice's words: the choice, then why it is not the answer.
std::string chose(std::string_view label, std::string_view reason)
{
    // The label goes in as it stands. Questions that can also be answered by a click pass
    // "{answer}" for it, to make one text that serves for an answer not among the choices.
    return "You chose \u201c" + std::string(label) + "\u201d: " + std::string(reason);
}

// The lines as the page numbers them, and where the steps of a statement are.
class Lines {
public:
    // Holds a reference and copies nothing, so the replay must outlive this object.
    explicit Lines(const Replay& of) : replay(of) {}

    // The step is an index into the replay's steps and must be in range. This one says "line"
    // whatever the step is, so it suits printed steps; step_name below is for those that may not
    // have printed.
    [[nodiscard]] std::string name(std::size_t step) const { return "line " + place_name(replay.steps()[step]); }
    [[nodiscard]] std::string step_name(std::size_t step) const
    {
        const Step& at = replay.steps()[step];
        return (at.printed ? "line " : "step ") + place_name(at);
    }

    // A statement's first step at a row and an element: every one a
    // question names is in the trace.
    [[nodiscard]] std::size_t find(Statement statement, std::size_t row, std::size_t column = 0) const
    {
        // The result is dereferenced without a check, so a caller may only name a statement that
        // ran. The conditions in kinds_at see to that: the order question, say, looks up elements
        // of row 0 and is asked only if a row was built and has columns.
        return *replay.first_step(statement, row, column);
    }

private:
    const Replay& replay;
};

// A choice offered, with the words on it if it is a wrong one.
void offer(Question& question, std::string label, std::string value, std::string_view reason = {})
{
    // Must come before the next line, which moves the label away: the wrong choice's words quote
    // it.
    std::string because = reason.empty() ? std::string() : chose(label, reason);
    question.choices.push_back({std::move(label), std::move(value), std::move(because)});
}

// A choice of words alone: the right one, or a wrong one and why it is wrong.
void offer_words(Question& question, std::string label, std::string_view reason = {})
{
    // Taken before the choice is added, so the first one gets c0, the second c1, and so on without
    // gaps.
    const std::string value = words_value(question.choices.size());
    // An empty reason is what marks the right choice, so a wrong choice passed without its reason
    // would count as right. Plain offer() does not touch `right`; the questions that call it
    // directly fill that in themselves.
    if (reason.empty()) {
        question.right.push_back(value);
    }
    offer(question, std::move(label), value, reason);
}

// How far an address lies from a block that ends at `end`, the byte after
// its last element: "56 bytes after row 0's block ends".
std::string from_block(std::uint64_t address, std::uint64_t start, std::uint64_t end, const std::string& block)
{
    // The address must lie outside the block. With a block from 0x1000 to an end of 0x1008, 0x1008
    // is "right where" it ends, 0x1040 is 0x38 = 56 bytes after it, and 0x0ff0 is 16 bytes before
    // it starts. An address within the block would reach the last case, where the unsigned
    // subtraction wraps.
    if (address == end) {
        return "right where " + block + " ends";
    }
    return address > end ? bytes(address - end) + " after " + block + " ends"
                         : bytes(start - address) + " before " + block + " starts";
}

// Where a row's block lies from the block before it, as from_block says it.
std::string block_from_last(const Trace& trace, std::size_t r)
{
    // Needs r of at least 1 and at least one element in both rows, since it takes the row before
    // and the ends of both blocks. The last element's address plus the size of an int is the
    // block's end.
    const std::vector<std::uint64_t>& last = trace.rows[r - 1].elements;
    return from_block(trace.rows[r].elements.front(), last.front(), last.back() + int_bytes,
                      row_name(r - 1) + "'s block");
}

// Asked before an element other than its row's first, so column - 1 is there to count from.
Question next_element_question(const Replay& replay, std::size_t k)
{
    const Step& step = replay.steps()[k];
    const Trace& trace = replay.trace();
    const std::uint64_t before = trace.rows[step.row].elements[step.column - 1];
    const std::uint64_t address = trace.rows[step.row].elements[step.column];
    const std::string here = cell_name(step.row, step.column);
    const std::string last = cell_name(step.row, step.column - 1);
    // What a learner might take for it: a byte on, two ints on, or the last
    // row object printed (the table's, before any).
    const bool first_row = step.row == 0;
    // Both addresses have been printed by this step. The current row's own object would not do:
    // its address is printed only after its constructor has returned, once all the row's elements
    // are out.
    const std::uint64_t object = first_row ? trace.table : trace.rows[step.row - 1].address;
    const std::string object_name = first_row ? "the row table" : "row object " + std::to_string(step.row - 1);
    // The right address stands first, with an empty reason, and the order matters for the loop
    // below. With 4-byte ints and the last element at 0x1000, the choices are 0x1004 (right),
    // 0x1001, 0x1008 and the address of the table or row object.
    const std::vector<std::pair<std::uint64_t, std::string>> offered{
        {address, ""},
        {before + 1, "1 byte on from " + last + " is still inside " + last +
                         ": an address counts bytes, and an int takes " + bytes(int_bytes) + "."},
        {before + 2 * int_bytes,
         bytes(2 * int_bytes) + " on from " + last + " skips an int: the next element is one int on, not two."},
        {object, "that is " + object_name + "'s address, an allocation of its own, not part of " + row_name(step.row) +
                     "'s block."}};
    Question question{.step = k,
                      .kind = Question::Kind::next_element,
                      .ask = "An int takes " + bytes(int_bytes) + ". At what address will the next element, " + here +
                             ", be?",
                      .why = last + " is at " + address_text(before) + ". An int takes " + bytes(int_bytes) +
                             " and a block's elements lie side by side, so " + here + " is at " + address_text(before) +
                             " + " + std::to_string(int_bytes) + " = " + address_text(address) + ".",
                      .hold = {std::string(page::hold_offsets)}};
    // Two guesses can fall on one address: a row object 8 bytes past the last element, with 4-byte
    // ints, is also "two ints on". The first reason is kept and the second skipped, so no address
    // is offered twice, and the right one, being first, cannot be crowded out.
    std::set<std::uint64_t> seen;
    for (const auto& [choice, reason] : offered) {
        if (seen.insert(choice).second) {
            offer_words(question, address_text(choice), reason);
        }
    }
    return question;
}

// What a printed line showed, for a learner who took it for another.
std::string printed_by(const Trace& trace, const Step& step)
{
    // Fills in the reason for a wrong line in the origin question. A fill line printed two
    // addresses, so its words name both; a line that printed none of the array's addresses falls
    // to the default.
    switch (step.statement) {
    case Statement::table:
        return "the row table's address";
    case Statement::row_object:
        return "row object " + std::to_string(step.row) + "'s address";
    case Statement::element:
        return cell_name(step.row, step.column) + "'s address, from Array1D's constructor";
    case Statement::fill:
        return cell_name(step.row, step.column) + "'s address again, once main had written it, and row object " +
               std::to_string(step.row) + "'s beside it";
    default:
        return "no address of " + shape(trace);
    }
}

// The answer can be given by a click on the picture or by a choice, so its value is a piece, and
// `other` answers a click on a piece that is not among the choices.
Question row_object_question(const Replay& replay, const Lines& lines, std::size_t k)
{
    const Step& step = replay.steps()[k];
    const std::size_t r = step.row;
    const std::size_t rows = replay.trace().rows.size();
    const std::string cell = cell_name(r, step.column);
    const std::string number = std::to_string(r);
    // Not named by its row and element: that would say the row.
    Question question{
        .step = k,
        .kind = Question::Kind::row_object,
        .ask = "The next line prints the address of the element main has just written, and beside it the "
               "address of another piece. Which piece's? Click it in the picture, or choose:",
        .right = {piece_value(replay.row_piece(r))},
        .why = cell + " is in " + row_name(r) + ", so main prints &a[" + number + "], the address of row object " +
               number + ", " + address_text(replay.trace().rows[r].address) + ", printed on " +
               lines.name(lines.find(Statement::row_object, r)) + ".",
        .other = chose("{answer}", "beside the element, main prints the row object whose row holds " + cell + ".")};
    // Offers the row objects next to the right one as well. For r = 1 of 3 rows that is 0, 1 and
    // 2; for r = 0 it is 0 and 1; for r = 2 it is 1 and 2. Starting from 0 when r is 0 keeps the
    // unsigned r - 1 from wrapping.
    for (std::size_t other = r > 0 ? r - 1 : 0; other <= r + 1 && other < rows; ++other) {
        offer(question, "row object " + std::to_string(other), piece_value(replay.row_piece(other)),
              other == r ? "" : "the element main has just written, " + cell + ", is in " + row_name(r) + ".");
    }
    offer(question, "the row table", piece_value(Replay::table_piece),
          "a[" + number + "] is a row object; the table holds not the object but its address, in slot " + number + ".");
    // A block is named by the piece of its first cell, which exists only if the row has a column.
    if (replay.trace().columns > 0) {
        offer(question, row_name(r) + "'s block", piece_value(replay.cell_piece(r, 0)),
              "&a[" + number + "] is the row object itself, not the block its data points to.");
    }
    return question;
}

Question origin_line_question(const Replay& replay, const Lines& lines, std::size_t k)
{
    const Step& step = replay.steps()[k];
    const std::size_t r = step.row;
    const std::size_t c = step.column;
    // The element's first printing, in the constructor. The fill line asked about prints the same
    // address again, which is why the steps are searched from the start.
    const std::size_t origin = lines.find(Statement::element, r, c);
    // The lines beside it that a learner might pick: the row object's, the
    // neighbouring element's, and the line before this one.
    std::set<std::size_t> offered{origin, lines.find(Statement::row_object, r)};
    // The neighbour is the next element, or the one before for the last in a row: of 3 columns, c
    // = 0 takes 1 and c = 2 takes 1. With a single column there is no neighbour, and c - 1 would
    // wrap.
    const std::size_t columns = replay.trace().columns;
    if (columns > 1) {
        offered.insert(lines.find(Statement::element, r, c + 1 < columns ? c + 1 : c - 1));
    }
    // The printed line before this one: the write step comes between.
    for (std::size_t before = k; before-- > 0;) {
        // The loop's test compares first and decrements after, so the search starts at k - 1,
        // leaves out step k itself, and stops after index 0 without wrapping.
        if (replay.steps()[before].printed) {
            offered.insert(before);
            break;
        }
    }
    const std::string cell = cell_name(r, c);
    Question question{
        .step = k,
        .kind = Question::Kind::origin_line,
        .ask = "Which earlier line printed the address of " + cell + "? Click it in the trace, or choose:",
        .right = {line_value(origin)},
        .why = cell + "'s address, " + address_text(replay.trace().rows[r].elements[c]) + ", was first printed on " +
               lines.name(origin) + ", where Array1D's constructor printed " +
               std::string(by_number(columns, "the one element", "the elements")) + " of " + row_name(r) + "'s block.",
        .other = chose("{answer}", "that line did not print " + cell + "'s address first.")};
    // The set has merged lines picked for two reasons, such as a row object's line that is also
    // the last one printed, and yields them in the order of the trace. The right one is told by
    // its index, not by its place.
    for (const std::size_t line : offered) {
        offer(question, lines.name(line), line_value(line),
              line == origin ? "" : "it printed " + printed_by(replay.trace(), replay.steps()[line]) + ".");
    }
    return question;
}

// Covers the three ways the final read can go: it prints the value, the row index is refused, or
// the element index is refused. The cell is the same fixed one in each; the step's statement tells
// which case the run met.
Question value_question(const Replay& replay, const Lines& lines, std::size_t k)
{
    const Step& step = replay.steps()[k];
    const std::string cell = cell_name(read_row, read_column);
    const std::string message = quoted(format::out_of_range);
    const Trace& trace = replay.trace();
    const std::string block_new = "new int[" + count_text(row_length(trace), "m") + "]()";
    // Reaching this statement means the read succeeded, so the cell exists, main has written it,
    // and the lookup of its fill line finds a step.
    if (step.statement == Statement::value) {
        // Every cell holds what main wrote: any of them would give it.
        Question question{.step = k,
                          .kind = Question::Kind::value,
                          .ask = "What will a" + cell + " print?",
                          .why = "main wrote 1 into " + cell + " with a" + cell + " = 1 just before " +
                                 lines.name(lines.find(Statement::fill, read_row, read_column)) +
                                 " printed its address, and nothing has changed it since, so it prints 1.",
                          .hold = {std::string(page::hold_values)}};
        offer_words(question, "1, written there by main's loop");
        offer_words(question, "0, set by " + block_new,
                    block_new + " did set every element to 0, but main has written 1 into each since.");
        offer_words(question, "The address of " + cell,
                    "a" + cell + " is the int stored at that address; &a" + cell + " would be the address.");
        offer_words(question, "Leftover bytes from before",
                    "the () in " + block_new + " set it to 0, and main has written 1 into it since.");
        return question;
    }
    // The row is checked before the element, so the first index that fails decides the words.
    // Reading [1][1] from one row is refused by Array2D; from two rows of one element it passes
    // that check and is refused by Array1D.
    const bool no_row = step.statement == Statement::row_out_of_range;
    const std::string missing = no_row ? "there is no row " + std::to_string(read_row)
                                       : "there is no element " + std::to_string(read_column) + " in a row";
    const std::string why = no_row ? "a has " + counted(trace.rows.size(), "row") + ", so " + missing +
                                         ": Array2D's operator[] checks the index"
                                   : "Each row has " + counted(trace.columns, "element") + ", so " + missing +
                                         ": Array1D's operator[] checks the index";
    Question question{.step = k,
                      .kind = Question::Kind::value,
                      .ask = "main now reads a" + cell + ". What happens?",
                      .why = why + ", prints " + message + " and ends the process with exit."};
    offer_words(question, "It prints " + message);
    // The index named is the one that was refused: the row's in the first case, the element's in
    // the second.
    const std::string index = std::to_string(no_row ? read_row : read_column);
    const std::string refused = "the index " + index + " is refused first.";
    // A run with no element wrote no 1, and may have made no block at all.
    offer_words(question, "It prints 1, the value main wrote",
                std::string(trace.writes == 0 ? "this array has no element, so main wrote no 1; and " : "") +
                    "the read never happens: operator[] refuses the index " + index + " before it.");
    // Tested in this order because the causes nest: with no row the new-expression for a block
    // never ran; with rows but no columns it ran and made no int; otherwise zeros were made, and
    // the refused read simply did not reach them.
    offer_words(question, "It prints 0, from " + block_new,
                trace.rows.empty()   ? "with no row, " + block_new + " never ran; and nothing is read: " + refused
                : trace.columns == 0 ? block_new + " made no int to hold a 0; and nothing is read: " + refused
                                     : "nothing is read, so no 0 either: " + refused);
    offer_words(question, "It prints whatever lies past the end",
                "that is what an unchecked array would do; operator[] checks the index first.");
    return question;
}

// Asked only in a run torn down, which read [1][1]: it has two rows of two
// elements at least. Asked before Array2D's destructor prints, whose
// caption says where release() begins.
Question first_release_question(const Replay& replay, std::size_t k)
{
    // The last row must differ from row 0, or its block would be offered both as right and as
    // wrong. A run torn down has two rows at least, so `last` is 1 or more.
    const Trace& trace = replay.trace();
    const std::size_t last = trace.rows.size() - 1;
    Question question{.step = k,
                      .kind = Question::Kind::first_release,
                      .ask = "main is about to return, and destroying a gives back every piece. Which piece goes back "
                             "first? Click it in the picture (any cell of a block stands for its block), or choose:",
                      .why = "release() deletes row 0 first, and Array1D's destructor gives row 0's block back with "
                             "delete[] data before delete gives back row object 0 itself. The row table goes last.",
                      .other = chose("{answer}", "the first piece given back is the block of the first row.")};
    // Offered with no reason because it is right, but the right values are added at the end: the
    // block has one piece for each of its cells, and this choice carries just the first.
    offer(question, "row 0's block", piece_value(replay.cell_piece(0, 0)));
    offer(question, "row object 0", piece_value(replay.row_piece(0)),
          "a row object can go only once its destructor has run, and that destructor gives back its block first.");
    offer(question, "the row table", piece_value(Replay::table_piece),
          "release() finds the rows through the table, so the table goes last.");
    offer(question, row_name(last) + "'s block", piece_value(replay.cell_piece(last, 0)),
          "release() goes through the rows from row 0.");
    // A click on any cell of row 0 names its block, so each cell's piece counts as right. With two
    // columns `right` holds two values, the first of them also the value of the choice above.
    for (std::size_t j = 0; j < trace.columns; ++j) {
        question.right.push_back(piece_value(replay.cell_piece(0, j)));
    }
    return question;
}

// A phrase begun in capitals, to start a choice.
std::string capitalised(std::string text)
{
    // The text must not be empty, since front() needs a character. The cast is there because
    // toupper is undefined for a negative char other than EOF.
    text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    return text;
}

// The trace shows that building a row failed, but not which of its two allocations threw. The
// question and its right answer are therefore worded to hold in both cases.
Question still_given_back_question(const Replay& replay, std::size_t k)
{
    // The count of rows built is also the index of the row that failed: with rows 0 and 1 built,
    // the failure was in row 2.
    const std::size_t built = replay.trace().rows.size();
    const std::string failed = std::to_string(built);
    const std::string object = "row object " + failed;
    // What release() gives back, then the case the trace cannot tell.
    const std::string rows = built == 0 ? std::string() : range_text("row", "0", std::to_string(built - 1), built);
    // Three wordings: no row built leaves the table alone, one row is named by itself, and more
    // are named as a range. With no row the range above is not worked out, as built - 1 would
    // wrap.
    const std::string given = rows.empty()
                                  ? std::string("the row table")
                                  : (built == 1 ? "row 0's block and row object, then the row table"
                                                : "the blocks and row objects of " + rows + ", then the row table");
    const std::string built_pieces = rows.empty() ? std::string("the table") : rows + " and the table";
    Question question{.step = k,
                      .kind = Question::Kind::still_given_back,
                      .ask = "One of " + row_name(built) +
                             "'s two allocations has failed. What does the program still give back?",
                      .why = "If the row object's allocation threw, nothing of " + row_name(built) +
                             " exists; if its block's threw, the new-expression gives " + object +
                             " back at once. Either way catch (...) in Array2D's constructor calls release(), which "
                             "gives back " +
                             given + "; then throw; passes the exception on."};
    // "If made" carries the uncertainty: the row object was allocated only if the block's
    // allocation was the one that failed.
    offer_words(question, capitalised(built_pieces) + ", and " + object + " if made");
    offer_words(question, "Nothing: the operating system takes it all back when the program ends",
                "the exception ends only the constructor: catch (...) in it gives back what was built, and main "
                "catches the exception after that.");
    offer_words(question, capitalised(built_pieces) + ", but never " + object,
                "if its block's allocation was the one that failed, " + object +
                    " had been allocated, and the new-expression gives it back because its constructor threw.");
    offer_words(question, capitalised(built_pieces) + ", and " + row_name(built) + "'s block if made",
                row_name(built) + "'s block was never allocated: either its row object's allocation failed, or the "
                                  "block's own did.");
    return question;
}

// Asked before row 0 is built, while every slot is nullptr: each of them
// is held back, since any would give the answer.
Question slot_question(const Replay& replay, const Lines& lines, std::size_t k)
{
    // These build the two new-expressions as the program would show them. The rows can be unknown
    // to the trace, as kinds_at also allows for, and "n" is passed as the name to show then.
    const std::string columns = std::to_string(replay.trace().columns);
    const std::string rows = count_text(rows_asked(replay.trace()), "n");
    Question question{.step = k,
                      .kind = Question::Kind::slot,
                      .ask = "Array2D's constructor is about to build row 0. What does slot 0 of the row table hold "
                             "now?",
                      .why = "The () of new Array1D*[" + rows +
                             "]() made every slot nullptr. Slot 0 keeps it until "
                             "rows[0] = new Array1D(" +
                             columns + ") stores row object 0's address, at " +
                             lines.step_name(lines.find(Statement::store, 0)) + "."};
    // Goes over the picture's bands, not the rows built, so that slots whose row was never reached
    // are held back too.
    for (std::size_t r = 0; r < replay.band_count(); ++r) {
        question.hold.push_back(piece_value(replay.slot_piece(r)));
    }
    offer_words(question, "nullptr: the () cleared every slot");
    offer_words(question, "Row object 0's address, stored already", "row object 0 is not even allocated yet.");
    offer_words(question, "Whatever bytes that memory held before",
                "only an allocation without () leaves old bytes in place; this one has the ().");
    offer_words(question, "The address of row 0's block",
                "a slot points to a row object, never to a block, and row 0 has no block yet.");
    return question;
}

// Asked before the table's line, while nothing of row 0 exists yet.
Question order_question(const Replay& replay, const Lines& lines, std::size_t k)
{
    // At least 1 here, as kinds_at asks this only with columns; the index of the last element
    // below, columns - 1, relies on it.
    const std::size_t columns = replay.trace().columns;
    const std::string size = std::to_string(columns);
    // The lines that print row 0's elements, from the first to the last; they mark the time
    // between the constructor's start and the row object's own line.
    const std::string elements =
        range_text("line", place_name(replay.steps()[lines.find(Statement::element, 0, 0)]),
                   place_name(replay.steps()[lines.find(Statement::element, 0, columns - 1)]), columns);
    // Two orders are set against each other: the row object is allocated first, yet the block's
    // addresses are printed first, since the constructor prints them before the new-expression
    // returns the object's address.
    Question question{.step = k,
                      .kind = Question::Kind::order,
                      .ask = "Once the table's address is printed, rows[0] = new Array1D(" + size +
                             ") builds row 0. Of row object 0 and its block, which will be allocated first, and "
                             "whose address will the trace print first?",
                      .why = "new Array1D(" + size + ") first allocates row object 0's storage (" +
                             lines.step_name(lines.find(Statement::new_row, 0)) +
                             "); the constructor then runs in it, allocates the block (" +
                             lines.step_name(lines.find(Statement::new_block, 0)) + ") and prints its " +
                             plural("element", columns) + " (" + elements +
                             "). Only when the constructor has returned does row object 0's address go "
                             "into slot 0, and " +
                             lines.name(lines.find(Statement::row_object, 0)) + " prints it."};
    // Each half of the right answer in two of the four choices.
    const std::string block = columns == 1 ? std::string("block's address") : std::string("block's addresses");
    offer_words(question, "Row object first; " + block + " printed first");
    offer_words(question, "Block first; " + block + " printed first",
                "Array1D's constructor allocates the block, and a constructor runs in storage that is already "
                "allocated: row object 0's.");
    offer_words(question, "Row object first; row object's address printed first",
                "Array2D prints a row object's address only once new Array1D(" + size + ") has handed it back, after " +
                    std::string(by_number(columns, "the element was", "the elements were")) + " printed.");
    offer_words(question, "Both in one allocation; row object's address printed first",
                "new Array1D(" + size + ") allocates the row object alone; the block comes from a new int[" + size +
                    "]() of its own.");
    return question;
}

// The first time, where the next block will go; the second, whether it
// keeps the gap the blocks before it left.
Question gap_question(const Replay& replay, const Lines& lines, std::size_t k, std::size_t times)
{
    // Asked at a row's first element and never for row 0, so the row before exists and both blocks
    // have an element.
    const std::size_t r = replay.steps()[k].row;
    const Trace& trace = replay.trace();
    const std::vector<std::uint64_t>& last = trace.rows[r - 1].elements;
    const std::uint64_t start = last.front();
    const std::uint64_t end = last.back() + int_bytes;
    const std::uint64_t address = trace.rows[r].elements.front();
    const std::string block = row_name(r - 1) + "'s block";
    const std::string here =
        "Here " + row_name(r) + "'s block starts at " + address_text(address) + ", " + block_from_last(trace, r) + ".";
    const std::string size = std::to_string(trace.columns);
    // The second form compares two gaps, so it needs three blocks: r - 2, r - 1 and r. The count
    // of gap questions kept so far chooses it.
    if (times > 0 && r >= 2) {
        // The gap before, kept: as far past the block's end, or before its start.
        const std::vector<std::uint64_t>& earlier = trace.rows[r - 2].elements;
        const std::uint64_t previous = last.front();
        const std::uint64_t earlier_end = earlier.back() + int_bytes;
        // Carries the earlier distance over to the next block. Blocks of 8 bytes at 0x1000 and
        // 0x1020 leave 0x18 between them, so the kept place is 0x1028 + 0x18 = 0x1040. Going down,
        // from 0x2000 to 0x1fe0, the starts differ by 0x20, so it is 0x1fe0 - 0x20 = 0x1fc0.
        const std::uint64_t kept =
            previous >= earlier_end ? end + (previous - earlier_end) : start - (earlier.front() - previous);
        // Changes only the explanation. "Perhaps" stays the right answer even when the gap did
        // repeat, because the question is whether the program decides it.
        const bool same = kept == address;
        Question question{
            .step = k,
            .kind = Question::Kind::gap,
            .ask = capitalised(block) + " starts " + block_from_last(trace, r - 1) + ". Does " + row_name(r) +
                   "'s block, just allocated, also start " + from_block(kept, start, end, block) + "?",
            .why = "Nothing in the program fixes where a block goes: the allocator chooses afresh at each new, and a "
                   "gap it left once it may or may not leave again. " +
                   here +
                   (same ? " That is the same gap as before, this time; nothing made it so."
                         : " That is not the gap before.")};
        offer_words(question, "Perhaps; nothing in the program decides it");
        offer_words(question, "Yes: each new int[" + size + "]() keeps the same spacing",
                    "the program asks for " + counted(trace.columns, "int") +
                        " each time, but the place is up to the allocator, which may change its pattern.");
        offer_words(question, "No: the allocator never leaves one gap twice",
                    "an allocator often does leave the same gap, handing out room in order; nothing forbids it.");
        offer_words(question, "Probably not: the gaps grow as the heap fills",
                    "nothing makes the gaps grow: each is whatever room the allocator hands out.");
        return question;
    }
    // The range shown includes its last byte, hence end - 1: two 4-byte ints at 0x1000 take 0x1000
    // to 0x1007, and the next free byte is 0x1008.
    Question question{
        .step = k,
        .kind = Question::Kind::gap,
        .ask = capitalised(block) + ", of " + counted(trace.columns, "int") + ", takes the " + bytes(end - start) +
               " from " + address_text(start) + " to " + address_text(end - 1) + ": an int takes " + bytes(int_bytes) +
               ". " + capitalised(row_name(r)) + "'s block has just been allocated: where does it start?",
        .why = "Where a block goes is the allocator's choice: nothing in the program fixes it, so only the line "
               "that prints its address tells, here " +
               lines.name(k) + ". " + here};
    // This guess may turn out true in a given run. Its reason therefore speaks of what the program
    // guarantees and does not say the block lies elsewhere; the reasons of the other guesses keep
    // to the same rule.
    offer_words(question, "Right after " + block + ", at " + address_text(end),
                "new int[" + size +
                    "]() takes the room the allocator picks; no rule of the program puts it right after the last "
                    "block.");
    offer_words(question, "Right after row object " + std::to_string(r) + ", allocated before it",
                "the allocator need not put the two side by side, and the row object's own address is not printed "
                "yet.");
    offer_words(question, "Wherever the allocator put it");
    offer_words(question, "Somewhere above " + block + ", never below it",
                "a later block can lie below an earlier one: the allocator may hand out room anywhere it has some.");
    offer_words(question, "At a fixed distance the program sets",
                "the program asks only for " + counted(trace.columns, "int") +
                    "; how far apart the blocks lie is up to the allocator.");
    return question;
}

// Serves two steps, the freeing of a row's block and that of its row object. They ask in different
// words, so a run can get both questions.
Question dangling_question(const Replay& replay, const Lines& lines, std::size_t k)
{
    const Step& step = replay.steps()[k];
    const std::size_t r = step.row;
    const std::string number = std::to_string(r);
    const std::string object = "row object " + number;
    // Decides which pointer is right: freeing the block leaves `data` dangling, freeing the row
    // object leaves the table's slot. The other of the two becomes a wrong choice with its own
    // reason.
    const bool block = step.statement == Statement::delete_block;
    const std::string freed = block ? row_name(r) + "'s block" : object + "'s storage";
    Question question{
        .step = k,
        .kind = Question::Kind::dangling,
        .ask = "The next step, " + (block ? std::string("delete[] data") : "delete rows[" + number + "]") + ", gives " +
               freed + " back. Which pointer will then dangle, still holding the address of storage given back?",
        .why = block ? "delete[] data gives the block back but leaves data as it was: data, in " + object +
                           ", still holds the block's address until " + object + " itself is given back, at " +
                           lines.step_name(lines.find(Statement::delete_row, r)) + "."
                     : "delete gives " + object + " back but leaves the pointer to it as it was: slot " + number +
                           " of the row table still holds " + address_text(replay.trace().rows[r].address) +
                           ", though nothing uses it again."};
    const std::string data = "data, in " + object;
    const std::string slot = "slot " + number + ", in the row table";
    if (block) {
        offer_words(question, data);
        // Wrong at this step but right at the next deletion: the slot's object is still alive
        // while its destructor runs.
        offer_words(question, slot,
                    "slot " + number + " points to " + object + ", which stays until delete rows[" + number + "].");
    } else {
        offer_words(question, slot);
        // Here `data` has gone along with the object that contained it, so there is no pointer
        // left to dangle.
        offer_words(question, data,
                    "data was inside " + object + "'s storage: given back with it, it is no pointer any more.");
    }
    offer_words(question, "rows, in main's a",
                "the row table is given back last, by delete[] rows, once every row is gone.");
    offer_words(question, "None: delete sets it to nullptr",
                "delete never changes a pointer: it gives back what the pointer points to.");
    return question;
}

// Asked before the first write to row 1, whose caption says where that
// element would lie in a built-in array; the one block's offsets say it too.
Question one_piece_question(const Replay& replay, std::size_t k)
{
    // Needs rows 0 and 1 with at least one element each: it takes the last cell of row 0 and
    // compares the start of row 1 with the end of row 0.
    const Trace& trace = replay.trace();
    const std::size_t columns = trace.columns;
    // For two rows of three elements this reads int[2][3], and the cell before its [1][0] is
    // [0][2].
    const std::string built_in = "int[" + std::to_string(trace.rows.size()) + "][" + std::to_string(columns) + "]";
    const std::string last = cell_name(0, columns - 1);
    const std::string here = "Here [1][0] is at " + address_text(trace.rows[1].elements.front()) + ", " +
                             block_from_last(trace, 1) + ": each row's block is an allocation of its own.";
    Question question{.step = k,
                      .kind = Question::Kind::one_piece,
                      .ask = "Had main made a built-in " + built_in +
                             ", one array of ints, would its [1][0] lie right after its " + last + "?",
                      .why = "A built-in " + built_in + " is one block of " +
                             counted(trace.rows.size() * columns, "int") +
                             ", row after row, as the one-block view shows: its [1][0] would be at the address of " +
                             last + " + " + std::to_string(int_bytes) + ". " + here,
                      .hold = {std::string(page::hold_offsets)}};
    offer_words(question, "Yes: one block, its rows side by side, no gap");
    offer_words(question, "No: its rows would lie apart, as here",
                "only rows allocated one by one, as here, can lie apart; a built-in array is one object.");
    offer_words(question, "Only if the allocator puts them there",
                "a built-in array is one object, whether in a stack frame or from one new, so the allocator cannot "
                "split it.");
    offer_words(question, "Yes, but with padding between the rows",
                "an int row needs no padding: the rows of a built-in array follow one another with no gap.");
    return question;
}

using Kind = Question::Kind;

// The kinds a step could ask, in the order it would ask them; the first
// release is asked once only.
std::vector<Kind> kinds_at(const Trace& trace, const Step& step)
{
    // The conditions below do two jobs: they pick the moment when a question still has something
    // to ask, and they keep the builders from indexing a row, column or step that is not there.
    const std::size_t built = trace.rows.size();
    switch (step.statement) {
    case Statement::table:
        return built > 0 && trace.columns > 0 ? std::vector<Kind>{Kind::order} : std::vector<Kind>{};
    case Statement::new_row:
        return step.row == 0 && built > 0 ? std::vector<Kind>{Kind::slot} : std::vector<Kind>{};
    case Statement::element:
        // A row's first element has none before it to count from, so it can ask about the gap
        // between blocks instead, and in row 0 there is no earlier block either.
        if (step.column > 0) {
            return {Kind::next_element};
        }
        return step.row > 0 ? std::vector<Kind>{Kind::gap} : std::vector<Kind>{};
    case Statement::row_object:
        // Before the caption that says a built-in array would be one block;
        // only where the trace tells how many rows main asked for.
        return step.row == 1 && trace.columns > 0 && rows_asked(trace) ? std::vector<Kind>{Kind::one_piece}
                                                                       : std::vector<Kind>{};
    case Statement::fill:
        // The order counts, as one step asks one question at most. The first write asks for the
        // row object; at the second that question repeats, numbers aside, so the origin line is
        // asked there. A run with a single write gets the first alone.
        return {Kind::row_object, Kind::origin_line};
    case Statement::value:
    case Statement::row_out_of_range:
    case Statement::element_out_of_range:
        return {Kind::value};
    case Statement::array_destroyed:
        // A run that ended another way is not asked this, since the question says that main is
        // about to return.
        return trace.ending == Ending::torn_down ? std::vector<Kind>{Kind::first_release} : std::vector<Kind>{};
    case Statement::delete_block:
    case Statement::delete_row:
        return {Kind::dangling};
    case Statement::row_unwound:
        return {Kind::still_given_back};
    // Statements not named above ask nothing; a new one stays silent until it gets a case here.
    default:
        return {};
    }
}

// `times`: how often the kind was asked before.
Question asked_at(const Replay& replay, const Lines& lines, Kind kind, std::size_t k, std::size_t times)
{
    // A new kind needs a case here, in kind_name, and in kinds_at for some statement to ask it.
    // Only the gap question depends on how often its kind was asked.
    switch (kind) {
    case Kind::next_element:
        return next_element_question(replay, k);
    case Kind::row_object:
        return row_object_question(replay, lines, k);
    case Kind::origin_line:
        return origin_line_question(replay, lines, k);
    case Kind::value:
        return value_question(replay, lines, k);
    case Kind::first_release:
        return first_release_question(replay, k);
    case Kind::still_given_back:
        return still_given_back_question(replay, k);
    case Kind::gap:
        return gap_question(replay, lines, k, times);
    case Kind::order:
        return order_question(replay, lines, k);
    case Kind::slot:
        return slot_question(replay, lines, k);
    case Kind::dangling:
        return dangling_question(replay, lines, k);
    case Kind::one_piece:
        return one_piece_question(replay, k);
    }
    // Reached only by a value that is none of the enumerators; it gives an empty question.
    return {};
}

} // namespace

// Only printed steps count, unlike the seed of a Draw, which folds in the others as well. Two
// traces that print the same lines get the same fingerprint even if the steps between them differ.
std::string fingerprint(const Replay& replay)
{
    const std::vector<Step>& steps = replay.steps();
    const std::uint64_t hash =
        std::accumulate(steps.begin(), steps.end(), fnv_offset,
                        [](std::uint64_t sum, const Step& step) { return step.printed ? folded(sum, step) : sum; });
    // The hash's first digits, its leading zeros among them.
    constexpr std::size_t all = 16;
    // A 64-bit hash has at most 16 hex digits, so the padding's length cannot go below zero. If
    // the hash comes out as 14 digits, two zeros go in front, and the 8 kept are those zeros and
    // the first six digits.
    constexpr std::size_t kept = 8;
    const std::string hex = address_text(hash);
    return (std::string(all - hex.size(), '0') + hex).substr(0, kept);
}

// The views point to string literals, so they stay valid for the whole run. A value that is no
// enumerator gives an empty one.
std::string_view kind_name(Question::Kind kind)
{
    switch (kind) {
    case Question::Kind::next_element:
        return "next-element";
    case Question::Kind::row_object:
        return "row-object";
    case Question::Kind::origin_line:
        return "origin-line";
    case Question::Kind::value:
        return "value";
    case Question::Kind::first_release:
        return "first-release";
    case Question::Kind::still_given_back:
        return "still-given-back";
    case Question::Kind::gap:
        return "gap";
    case Question::Kind::order:
        return "order";
    case Question::Kind::slot:
        return "slot";
    case Question::Kind::dangling:
        return "dangling";
    case Question::Kind::one_piece:
        return "one-piece";
    }
    return {};
}

namespace {

// Makes questions that differ only in their numbers compare equal: "rows[0] = new Array1D(3)"
// becomes "rows[#] = new #(#)". The class name turns into a mark too, as it has a digit, which
// does no harm to the comparison.
std::string without_numbers(std::string_view text)
{
    // A word with a digit in it stands for a number: an index, a count, an
    // address in hex.
    std::string out;
    std::string word;
    // Ends the word gathered so far and starts a new one. With no word pending it adds nothing,
    // since any_of over an empty range is false, so two signs in a row are fine.
    const auto flush = [&] {
        const bool number = std::any_of(word.begin(), word.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
        out += number ? std::string("#") : word;
        word.clear();
    };
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            word += c;
        } else {
            flush();
            out += c;
        }
    }
    // A text that ends in a letter or digit has its last word still pending here; without this
    // call it would be lost.
    flush();
    return out;
}

// The choices in an order a draw of their own picks, so that the right
// one's place tells nothing; the same trace, the same order.
void shuffle(Question& question, Draw& draw)
{
    // A Fisher-Yates shuffle: from the last place down, each gets one of the choices not yet
    // placed, itself included. Five choices take four draws; one or none takes no draw. The values
    // move with their labels, so `right` needs no change.
    for (std::size_t k = question.choices.size(); k > 1; --k) {
        std::swap(question.choices[k - 1], question.choices[draw.below(k)]);
    }
}

} // namespace

std::vector<Question> questions(const Replay& replay)
{
    const Lines lines(replay);
    // One generator serves all the questions in turn, so the order of a question's choices depends
    // on how many choices were shuffled before it. The salt keeps these draws apart from those of
    // an unsalted Draw on the same trace.
    Draw order(replay, "the order of the choices");
    std::map<Kind, std::size_t> times; // each kind's questions so far
    std::set<std::string> asked;       // their words, numbers aside
    // A kind's words change, if at all, in the order of the run: once one of
    // its questions repeats words asked before, it has nothing new to ask,
    // and is not worked out again at each of a long run's steps.
    std::set<Kind> spent;
    std::vector<Question> out;
    for (std::size_t k = 0; k < replay.steps().size(); ++k) {
        // The first of the step's kinds that asks something not asked yet.
        for (const Kind kind : kinds_at(replay.trace(), replay.steps()[k])) {
            // Skips the work of building the question again, and lets the step's next kind have
            // its turn.
            if (spent.contains(kind)) {
                continue;
            }
            // The first lookup of a kind creates its count at 0, so the builder gets 0 until a
            // question of that kind has been kept.
            Question question = asked_at(replay, lines, kind, k, times[kind]);
            // Only the question's own words are compared, not its choices or explanation. A second
            // gap question that says "after" and one that says "before" are thus different, while
            // two that say "after" with other numbers are the same, and the later one retires the
            // kind.
            if (!asked.insert(without_numbers(question.ask)).second) {
                spent.insert(kind);
                continue;
            }
            ++times[kind];
            // Done only for a question that is kept, so the dropped ones use up no draws.
            shuffle(question, order);
            out.push_back(std::move(question));
            // Leaves the loop over kinds, so a step carries one question at most. The kinds after
            // it can still be asked at later steps.
            break;
        }
    }
    // Arithmetic is the least of the lesson: the last of it goes until it
    // is at most one question in four.
    const auto arithmetic = [](const Question& question) { return question.kind == Kind::next_element; };
    // The share is compared without division. The words of the next-element question differ only
    // in numbers, so one at most gets this far: among 4 questions it stays, as 4 > 4 is false;
    // among 3 it goes, as 4 > 3. An empty list ends the loop, as 0 > 0 is false.
    while (4 * static_cast<std::size_t>(std::count_if(out.begin(), out.end(), arithmetic)) > out.size()) {
        // A reverse iterator's base() is the place after its element, so it is moved on by one
        // first to make base() the element itself. The loop's test has made sure that there is one
        // to find.
        out.erase(std::next(std::find_if(out.rbegin(), out.rend(), arithmetic)).base());
    }
    return out;
}

} // namespace layout
