/*
 * Builds the text of traces and reads back what the tool makes of them, so that the tests can
 * state their expectations briefly. A trace starts as a list of lines, is joined into one text and
 * parsed by the caller; the result is then replayed and turned into a page, a picture or a list of
 * steps. Other helpers find steps by label, cut pieces out of the output, or look for wording that
 * is wrong in any run. The functions share no changing state; the only statics are two constant
 * regular expressions.
 */
#include "traces.hpp"

#include "case_name.hpp"
#include "dot.hpp"
#include "html.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

namespace layout_tests {

// A trace's page and DOT picture, from one replay each, as the tool makes them.
std::string page_of(const layout::Trace& trace)
{
    layout::refuse_past_page_size(trace);
    return layout::to_html(layout::Replay(trace));
}

std::string dot_of(const layout::Trace& trace)
{
    return layout::to_dot(layout::Replay(trace));
}

// Lower case without prefix or leading zeros, the one form of address the parser accepts: 255
// gives "ff".
std::string hex(std::uint64_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// A trace as the program prints it for an n x m array, with made-up addresses
// starting at `base`; arrays without an element [1][1] end in the index message.
Lines trace_lines(std::size_t n, std::size_t m, std::uint64_t base, bool blocks_descend)
{
    auto row = [&](std::size_t r) { return base + 0x1000 + 0x40 * r; };
    // Blocks start 0x100 apart and ints are 4 bytes, so m must not exceed 64 or neighbouring
    // blocks overlap. Element [1][1] is at base + 0x8104, or at base + 0x7f04 when blocks descend.
    auto element = [&](std::size_t r, std::size_t j) {
        return (blocks_descend ? base + 0x8000 - 0x100 * r : base + 0x8000 + 0x100 * r) + 4 * j;
    };
    Lines lines{"[2]   " + hex(base)};
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t j = 0; j < m; ++j) {
            lines.push_back("[1]            " + hex(element(r, j)));
        }
        lines.push_back("[2]   " + hex(row(r)));
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            lines.push_back("main   " + hex(element(i, j)) + " " + hex(row(i)));
        }
    }
    // Both sizes must exceed 1 for [1][1] to exist. A 4 x 2 trace then ends in the value, one
    // Array2 and four Array1.
    if (n > 1 && m > 1) {
        lines.emplace_back("1");
        lines.emplace_back("Array2");
        lines.insert(lines.end(), n, "Array1");
    } else {
        lines.emplace_back("Out of index range");
    }
    return lines;
}

std::string joined(const Lines& lines, const std::string& end)
{
    std::string text;
    for (const auto& line : lines) {
        text += line + end;
    }
    return text;
}

// Removes a single character, so the text must not be empty and must end in "\n", not "\r\n".
std::string without_final_line_end(std::string text)
{
    text.pop_back();
    return text;
}

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Each step's name on the page: printed line N, or N.k for the k-th step
// not printed after line N (0.k before line 1).
std::vector<std::string> labels(const Replay& replay)
{
    std::vector<std::string> found;
    std::size_t line = 0;
    std::size_t after = 0;
    for (const layout::Step& step : replay.steps()) {
        if (step.printed) {
            found.push_back(std::to_string(++line));
            after = 0;
        } else {
            found.push_back(std::to_string(line) + "." + std::to_string(++after));
        }
    }
    return found;
}

std::size_t index_of(const Replay& replay, const std::string& label)
{
    const auto all = labels(replay);
    const auto found = std::find(all.begin(), all.end(), label);
    // An unknown label is reported but does not stop the test: the index returned is then the
    // number of steps, on which at() in step_at throws.
    EXPECT_NE(found, all.end()) << "no step " << label;
    return static_cast<std::size_t>(found - all.begin());
}

const layout::Step& step_at(const Replay& replay, const std::string& label)
{
    return replay.steps().at(index_of(replay, label));
}

void PrintTo(const Run& r, std::ostream* os)
{
    print_case(r, os);
}

Lines two_rows_then_failure()
{
    return {"[2]   1000",
            "[1]            3000",
            "[1]            3004",
            "[2]   2000",
            "[1]            3100",
            "[1]            3104",
            "[2]   2040",
            "Array1",
            "Array1"};
}

// Being released outweighs the other marks, which may still be set.
bool live(unsigned marks)
{
    return (marks & (mark::allocated | mark::shown)) != 0 && (marks & mark::released) == 0;
}

// Every text that stands between `open` and the next `close`.
std::vector<std::string> between(const std::string& text, const std::string& open, const std::string& close)
{
    std::vector<std::string> found;
    // The search goes on one character after the opening mark, not after the closing one, so a
    // nested opening mark is found as well.
    for (auto at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const auto start = at + open.size();
        const auto end = text.find(close, start);
        if (end == std::string::npos) {
            break;
        }
        found.push_back(text.substr(start, end - start));
    }
    return found;
}

std::string_view line_of(std::string_view text, std::size_t number)
{
    std::size_t start = 0;
    for (std::size_t k = 1; k < number; ++k) {
        // The number must be that of an existing line: past the last one, npos + 1 is 0 and the
        // search starts again at the first line.
        start = text.find('\n', start) + 1;
    }
    return text.substr(start, text.find('\n', start) - start);
}

std::string wrong_form(const std::string& text)
{
    // The word list is group 1, so the repeated word is group 2. The \b before the 1 lets "11
    // rows" pass.
    static const std::regex always_wrong(
        R"(\b1 (rows|slots|elements|ints|bytes|writes|frames|lines|steps|blocks|objects)\b|\ba 1\b|'s object's|)"
        R"(\bamong it\b|\b([A-Za-z]+) \2\b)",
        std::regex::icase);
    if (std::smatch found; std::regex_search(text, found, always_wrong)) {
        return found.str();
    }
    // A range of one or two said as one of more: "rows 0 to 0", "slots 0 to 1".
    static const std::regex range(R"(\b(slot|row|line|element)s (\d+) to (\d+)\b)");
    for (auto at = std::sregex_iterator(text.begin(), text.end(), range); at != std::sregex_iterator(); ++at) {
        // "slots 0 to 1" is caught because 1 <= 0 + 1, while "slots 0 to 2" passes.
        if (std::stoul((*at)[3]) <= std::stoul((*at)[2]) + 1) {
            return at->str();
        }
    }
    return "";
}

// The characters a frame marks as running, its lines joined by newlines.
std::string running_text(std::span<const layout::SourceFile> files, const layout::Frame& frame)
{
    // The frame's file must be among `files`, as the result is used without a check.
    const auto file = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.path == frame.file; });
    std::string out;
    for (std::size_t n = frame.line; n <= frame.last_line; ++n) {
        const std::string_view line = line_of(file->text, n);
        // Columns count from 1 and the last is included: columns 5 to 8 give substr(4, 4). Lines
        // after the first lose their indentation.
        const std::size_t start = n == frame.line ? frame.first_column - 1 : line.find_first_not_of(' ');
        const std::size_t end = n == frame.last_line ? frame.last_column : line.size();
        out += (out.empty() ? "" : "\n") + std::string(line.substr(start, end - start));
    }
    return out;
}

} // namespace layout_tests
