#include "practice.hpp"

#include "wording.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace layout {

namespace {

// SplitMix64, seeded with FNV-1a over the steps' texts: a trace's own numbers
// pick its questions, so that its page asks the same ones every time.
class Draw {
public:
    // `salt` gives a draw of its own from the same trace.
    explicit Draw(const Replay& replay, std::string_view salt = "")
    {
        const auto mix = [](std::uint64_t hash, char c) { return (hash ^ static_cast<unsigned char>(c)) * fnv_prime; };
        for (const Step& step : replay.steps()) {
            state = mix(std::accumulate(step.text.begin(), step.text.end(), state, mix), '\n');
        }
        state = std::accumulate(salt.begin(), salt.end(), state, mix);
    }

    std::uint64_t next()
    {
        std::uint64_t z = (state += golden_gamma);
        z = (z ^ (z >> shifts[0])) * mixers[0];
        z = (z ^ (z >> shifts[1])) * mixers[1];
        return z ^ (z >> shifts[2]);
    }

    // One of n, each as likely.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

    // Whether an event of chance `count` in `out_of` happens.
    bool chance(std::uint64_t count, std::uint64_t out_of) { return next() % out_of < count; }

private:
    static constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325;
    static constexpr std::uint64_t fnv_prime = 0x100000001b3;
    static constexpr std::uint64_t golden_gamma = 0x9e3779b97f4a7c15;
    static constexpr std::array<std::uint64_t, 2> mixers{0xbf58476d1ce4e5b9, 0x94d049bb133111eb};
    static constexpr std::array<unsigned, 3> shifts{30, 27, 31};
    std::uint64_t state = fnv_offset;
};

std::string piece_value(std::size_t piece)
{
    return "p" + std::to_string(piece);
}

std::string line_value(std::size_t step)
{
    return "l" + std::to_string(step);
}

std::string words_value(std::size_t k)
{
    return "c" + std::to_string(k);
}

// The lines as the page numbers them, and where the steps of a statement are.
class Lines {
public:
    explicit Lines(const Replay& replay) : steps(replay.steps()) {}

    [[nodiscard]] std::string name(std::size_t step) const { return "line " + place_name(steps[step]); }

    [[nodiscard]] std::optional<std::size_t> find(Statement statement, std::size_t row, std::size_t column = 0) const
    {
        for (std::size_t k = 0; k < steps.size(); ++k) {
            if (steps[k].statement == statement && steps[k].row == row && steps[k].column == column) {
                return k;
            }
        }
        return std::nullopt;
    }

private:
    const std::vector<Step>& steps;
};

// Word choices, the right one at a place the draw picks.
Question words(Question question, const std::string& right, std::vector<std::string> wrong, Draw& draw)
{
    const std::size_t at = draw.below(wrong.size() + 1);
    wrong.insert(wrong.begin() + static_cast<std::ptrdiff_t>(at), right);
    for (std::size_t k = 0; k < wrong.size(); ++k) {
        question.choices.push_back({wrong[k], words_value(k)});
    }
    question.right = {words_value(at)};
    return question;
}

Question next_element(const Replay& replay, std::size_t k)
{
    const Step& step = replay.steps()[k];
    const Trace& trace = replay.trace();
    const std::uint64_t before = trace.rows[step.row].elements[step.column - 1];
    const std::uint64_t address = trace.rows[step.row].elements[step.column];
    // What a learner might take for it: a byte on, a pointer's width on, or
    // the last row object printed (the table's, before any).
    const std::uint64_t object = step.row > 0 ? trace.rows[step.row - 1].address : trace.table;
    const std::set<std::uint64_t> offered{address, before + 1, before + 2 * int_bytes, object};
    Question question{.step = k,
                      .kind = Question::Kind::next_element,
                      .ask = "At what address will the next element, " + cell_name(step.row, step.column) + ", be?",
                      .why = cell_name(step.row, step.column - 1) + " is at " + address_text(before) +
                             ". An int takes " + bytes(int_bytes) + " and a block's elements lie side by side, so " +
                             cell_name(step.row, step.column) + " is at " + address_text(before) + " + " +
                             std::to_string(int_bytes) + " = " + address_text(address) + "."};
    for (const std::uint64_t choice : offered) {
        question.choices.push_back({address_text(choice), words_value(question.choices.size())});
        if (choice == address) {
            question.right = {question.choices.back().value};
        }
    }
    return question;
}

Question row_object(const Replay& replay, const Lines& lines, std::size_t k)
{
    const Step& step = replay.steps()[k];
    const std::size_t r = step.row;
    const std::size_t rows = replay.trace().rows.size();
    // Not named by its row and element: that would say the row.
    Question question{.step = k,
                      .kind = Question::Kind::row_object,
                      .ask = "This line prints the address of the element main has just written, and beside it a "
                             "row object's. Which row object's? Click it in the picture, or choose:",
                      .right = {piece_value(replay.row_piece(r))},
                      .why = cell_name(r, step.column) + " is in " + row_name(r) + ", so main prints &a[" +
                             std::to_string(r) + "], the address of row object " + std::to_string(r) + ", " +
                             address_text(replay.trace().rows[r].address) + ", printed on " +
                             lines.name(*lines.find(Statement::row_object, r)) + "."};
    for (std::size_t other = r > 0 ? r - 1 : 0; other <= r + 1 && other < rows; ++other) {
        question.choices.push_back({"row object " + std::to_string(other), piece_value(replay.row_piece(other))});
    }
    question.choices.push_back({"the row table", piece_value(Replay::table_piece)});
    // A run of one row has two choices so far.
    if (rows == 1) {
        question.choices.push_back({"main's a", piece_value(Replay::array_piece)});
    }
    return question;
}

Question origin_line(const Replay& replay, const Lines& lines, std::size_t k)
{
    const Step& step = replay.steps()[k];
    const std::size_t r = step.row;
    const std::size_t c = step.column;
    const std::size_t origin = *lines.find(Statement::element, r, c);
    // The lines beside it that a learner might pick: the row object's, the
    // neighbouring element's, and the line before this one.
    std::set<std::size_t> offered{origin, *lines.find(Statement::row_object, r)};
    const std::size_t columns = replay.trace().columns;
    if (columns > 1) {
        offered.insert(*lines.find(Statement::element, r, c + 1 < columns ? c + 1 : c - 1));
    }
    // The printed line before this one: the write step comes between.
    for (std::size_t before = k; before-- > 0;) {
        if (replay.steps()[before].printed) {
            offered.insert(before);
            break;
        }
    }
    Question question{.step = k,
                      .kind = Question::Kind::origin_line,
                      .ask = "Which earlier line printed the address of " + cell_name(r, c) +
                             "? Click it in the trace, or choose:",
                      .right = {line_value(origin)},
                      .why = cell_name(r, c) + "'s address, " + address_text(replay.trace().rows[r].elements[c]) +
                             ", was first printed on " + lines.name(origin) +
                             ", where Array1D's constructor printed the elements of " + row_name(r) + "'s block."};
    for (const std::size_t line : offered) {
        question.choices.push_back({lines.name(line), line_value(line)});
    }
    return question;
}

Question value(const Replay& replay, const Lines& lines, std::size_t k, Draw& draw)
{
    const Step& step = replay.steps()[k];
    const std::string cell = cell_name(read_row, read_column);
    const std::string message = quoted(format::out_of_range);
    if (step.statement == Statement::value) {
        return words({.step = k,
                      .kind = Question::Kind::value,
                      .ask = "What will a" + cell + " print?",
                      .why = "main wrote 1 into every element, " + cell + " with a" + cell + " = 1; just before " +
                             lines.name(*lines.find(Statement::fill, read_row, read_column)) +
                             " printed its address, and nothing has changed it since, so it prints 1."},
                     "1", {"0", "the address of " + cell, "whatever that memory held before"}, draw);
    }
    const Trace& trace = replay.trace();
    const std::string why = step.statement == Statement::row_out_of_range
                                ? "a has " + counted(trace.rows.size(), "row") + ", so there is no row " +
                                      std::to_string(read_row) + ": Array2D's operator[] checks the index"
                                : "Each row has " + counted(trace.columns, "element") + ", so there is no element " +
                                      std::to_string(read_column) + ": Array1D's operator[] checks the index";
    return words({.step = k,
                  .kind = Question::Kind::value,
                  .ask = "main now reads a" + cell + ". What happens?",
                  .why = why + ", prints " + message + " and ends the process with exit."},
                 "It prints " + message + ", and the process ends",
                 {"It prints 1", "It prints 0", "It prints whatever lies past the end of the array"}, draw);
}

Question first_release(const Replay& replay, std::size_t k)
{
    const Trace& trace = replay.trace();
    const std::size_t last = trace.rows.size() - 1;
    const auto block = [&](std::size_t r) {
        return trace.columns == 0 ? replay.block_piece(r) : replay.cell_piece(r, 0);
    };
    Question question{.step = k,
                      .kind = Question::Kind::first_release,
                      .ask = "Which piece is given back first? Click it in the picture (any cell of a block stands "
                             "for its block), or choose:",
                      .choices = {{"row 0's block", piece_value(block(0))},
                                  {"row object 0", piece_value(replay.row_piece(0))},
                                  {"the row table", piece_value(Replay::table_piece)}},
                      .why = "release() deletes row 0 first, and Array1D's destructor gives row 0's block back with "
                             "delete[] data before delete gives back row object 0 itself. The row table goes last."};
    if (last > 0) {
        question.choices.push_back({row_name(last) + "'s block", piece_value(block(last))});
    }
    if (trace.columns == 0) {
        question.right = {piece_value(block(0))};
    }
    for (std::size_t j = 0; j < trace.columns; ++j) {
        question.right.push_back(piece_value(replay.cell_piece(0, j)));
    }
    return question;
}

Question still_given_back(const Replay& replay, std::size_t k, Draw& draw)
{
    const std::size_t built = replay.trace().rows.size();
    const std::string failed = std::to_string(built);
    // What release() gives back, then the case the trace cannot tell.
    const std::string given =
        built == 0   ? std::string("the row table")
        : built == 1 ? std::string("row 0's block and row object, then the row table")
                     : "the blocks and row objects of rows 0 to " + std::to_string(built - 1) + ", then the row table";
    std::string right =
        given + "; and row object " + failed + " too, if its block's allocation was the one that failed";
    right.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(right.front())));
    return words({.step = k,
                  .kind = Question::Kind::still_given_back,
                  .ask = "One of " + row_name(built) +
                         "'s two allocations has failed. What does the program still "
                         "give back?",
                  .why = "If the row object's allocation threw, nothing of " + row_name(built) +
                         " exists; if its block's threw, the new-expression gives row object " + failed +
                         " back at once. Either way catch (...) in Array2D's constructor calls release(), which gives "
                         "back " +
                         given + "; then throw; passes the exception on."},
                 right,
                 {"Nothing: the exception ends the program, and the operating system takes the memory back",
                  "What was built, but not row object " + failed + ": its constructor never finished",
                  "Everything, " + row_name(built) + "'s block among it"},
                 draw);
}

using Kind = Question::Kind;

// The kinds a step could ask, in the order it would ask them.
std::vector<Kind> kinds_at(const Replay& replay, std::size_t k, bool first_release_done)
{
    const Step& step = replay.steps()[k];
    switch (step.statement) {
    case Statement::element:
        return step.column > 0 ? std::vector<Kind>{Kind::next_element} : std::vector<Kind>{};
    case Statement::fill:
        return {Kind::row_object, Kind::origin_line};
    case Statement::value:
    case Statement::row_out_of_range:
    case Statement::element_out_of_range:
        return {Kind::value};
    case Statement::delete_block:
        return replay.trace().ending == Ending::torn_down && !first_release_done
                   ? std::vector<Kind>{Kind::first_release}
                   : std::vector<Kind>{};
    case Statement::row_unwound:
        return {Kind::still_given_back};
    default:
        return {};
    }
}

} // namespace

std::string fingerprint(const Replay& replay)
{
    constexpr std::uint64_t offset = 0xcbf29ce484222325;
    constexpr std::uint64_t prime = 0x100000001b3;
    const auto mix = [](std::uint64_t hash, char c) { return (hash ^ static_cast<unsigned char>(c)) * prime; };
    std::uint64_t hash = offset;
    for (const Step& step : replay.steps()) {
        if (step.printed) {
            hash = mix(std::accumulate(step.text.begin(), step.text.end(), hash, mix), '\n');
        }
    }
    // The hash's first digits, its leading zeros among them.
    constexpr std::size_t all = 16;
    constexpr std::size_t kept = 8;
    const std::string hex = address_text(hash);
    return (std::string(all - hex.size(), '0') + hex).substr(0, kept);
}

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
    }
    return {};
}

namespace {

// The choices in an order a draw of their own picks, so that the right
// one's place tells nothing; the same trace, the same order.
void shuffle(Question& question, Draw& draw)
{
    for (std::size_t k = question.choices.size(); k > 1; --k) {
        std::swap(question.choices[k - 1], question.choices[draw.below(k)]);
    }
}

} // namespace

std::vector<Question> questions(const Replay& replay)
{
    const Lines lines(replay);
    Draw draw(replay);
    Draw order(replay, "the order of the choices");
    const std::size_t steps = replay.steps().size();
    // A kind asked again at one in three of its steps, fewer in a long run,
    // so that it comes back a few times wherever the learner is.
    std::map<Kind, std::uint64_t> places;
    for (std::size_t k = 0; k < steps; ++k) {
        for (const Kind kind : kinds_at(replay, k, true)) {
            ++places[kind];
        }
    }
    constexpr std::size_t spacing = 5;
    constexpr std::uint64_t again_per_kind = 4;
    std::set<Kind> asked;
    std::optional<std::size_t> last;
    std::vector<Question> out;
    for (std::size_t k = 0; k < steps; ++k) {
        const std::vector<Kind> kinds = kinds_at(replay, k, asked.contains(Kind::first_release));
        if (kinds.empty()) {
            continue;
        }
        const auto fresh =
            std::find_if(kinds.begin(), kinds.end(), [&](const auto& kind) { return !asked.contains(kind); });
        std::optional<Kind> kind;
        if (fresh != kinds.end()) {
            kind = *fresh;
        } else if (last && k >= *last + spacing) {
            const Kind again = kinds[draw.below(kinds.size())];
            const std::uint64_t out_of = std::max<std::uint64_t>(3, places[again] / again_per_kind);
            if (draw.chance(1, out_of)) {
                kind = again;
            }
        }
        if (!kind) {
            continue;
        }
        asked.insert(*kind);
        last = k;
        if (*kind == Kind::next_element) {
            out.push_back(next_element(replay, k));
        } else if (*kind == Kind::row_object) {
            out.push_back(row_object(replay, lines, k));
        } else if (*kind == Kind::origin_line) {
            out.push_back(origin_line(replay, lines, k));
        } else if (*kind == Kind::value) {
            out.push_back(value(replay, lines, k, draw));
        } else if (*kind == Kind::first_release) {
            out.push_back(first_release(replay, k));
        } else {
            out.push_back(still_given_back(replay, k, draw));
        }
        shuffle(out.back(), order);
    }
    return out;
}

} // namespace layout
