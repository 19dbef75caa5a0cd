#ifndef LAYOUT_HTML_HPP
#define LAYOUT_HTML_HPP

#include "replay.hpp"
#include "trace.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace layout {

// The largest array a page draws: beyond it a picture is too small to read,
// and the page too large to step through smoothly.
constexpr std::size_t max_page_rows = 64;
constexpr std::size_t max_page_columns = 64;

class PageTooLarge : public Refusal {
public:
    using Refusal::Refusal;
};

// One self-contained HTML page that replays the trace line by line: the trace,
// the picture of its memory as an inline SVG, and a caption for each line.
// Throws PageTooLarge past max_page_rows x max_page_columns.
std::string to_html(const Replay& replay);

// Throws PageTooLarge for a trace past that size: checked before a replay of
// it is built.
void refuse_past_page_size(const Trace& trace);

// The page's fixed markup, with a {{slot}} for each part the tool writes,
// and its style sheet and script, kept in files of their own; and the SHA-256
// digest of the style and the script in base64, as the page's
// Content-Security-Policy names them: the build computes both.
namespace assets {
extern const std::string_view markup;
extern const std::string_view style;
extern const std::string_view style_sha256;
extern const std::string_view script;
extern const std::string_view script_sha256;
} // namespace assets

} // namespace layout

#endif
