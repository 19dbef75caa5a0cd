#ifndef LAYOUT_PAGE_HPP
#define LAYOUT_PAGE_HPP

#include "trace.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace layout {

// The largest array a page draws: beyond it a picture is too small to read,
// and the page too large to step through smoothly.
constexpr std::size_t max_page_rows = 64;
constexpr std::size_t max_page_columns = 64;

class PageTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One self-contained HTML page that replays the trace line by line: the trace,
// the picture of its memory as an inline SVG, and a caption for each line.
// Throws PageTooLarge past max_page_rows x max_page_columns.
std::string to_html(const Trace& trace);

// Text as it may stand in HTML, in an element or an attribute.
std::string html_escaped(std::string_view text);

// The page's style sheet and script, kept in files of their own.
namespace assets {
extern const std::string_view style;
extern const std::string_view script;
} // namespace assets

} // namespace layout

#endif
