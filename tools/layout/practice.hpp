#ifndef LAYOUT_PRACTICE_HPP
#define LAYOUT_PRACTICE_HPP

#include "replay.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace layout {

// A question the page asks in practice mode before it shows a step, with
// answers that the trace and the program fix. A choice's value names what
// it stands for: "p12" a piece of the picture, "l4" the line of step 4,
// "c0" a choice that is words alone.
struct Question {
    struct Choice {
        std::string label;
        std::string value;
        std::string because{}; // for a wrong choice: the choice, then why it is wrong
    };
    // What it asks: the next element's address, which row object a line
    // prints, which line first printed an address, the value read, what is
    // given back first, what is still given back; where the next block goes,
    // which of a row object and its block comes first, what a slot holds
    // before its row is built, which pointer a delete leaves dangling,
    // whether a built-in array would lie in one piece.
    enum class Kind {
        next_element,
        row_object,
        origin_line,
        value,
        first_release,
        still_given_back,
        gap,
        order,
        slot,
        dangling,
        one_piece
    };
    std::size_t step{}; // the step whose effect it hides, counted from 0
    Kind kind{};
    std::string ask{};
    std::vector<Choice> choices{};
    std::vector<std::string> right{}; // the values accepted: any cell of a block stands for its block
    std::string why{};                // a sentence from this run's numbers
    // The words on a piece or a line clicked that is none of the choices,
    // where the question takes clicks: "{answer}" stands for what was clicked.
    std::string other{};
    // What the page holds back while the question is open, as page::hold
    // names it: each would give the answer away.
    std::vector<std::string> hold{};
};

// A short fingerprint of the trace, for a teacher to tell runs apart: the
// first 8 hex digits of FNV-1a over its lines.
std::string fingerprint(const Replay& replay);

// A kind as the page names it: "next-element", "row-object", "origin-line",
// "value", "first-release", "still-given-back", "gap", "order", "slot",
// "dangling", "one-piece".
std::string_view kind_name(Question::Kind kind);

// Each kind where it first can be asked, and again only where it asks
// something new: no two questions have the same words, numbers aside. The
// same trace always gives the same questions. At most one in four asks for
// an address by arithmetic. In the order of their steps, each one's choices
// shuffled by a draw seeded from the trace.
std::vector<Question> questions(const Replay& replay);

} // namespace layout

#endif
