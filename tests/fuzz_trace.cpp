// libFuzzer target: any bytes at all are either a trace or a refusal, and an
// accepted trace can always be replayed, drawn, summed up and put on a page.
#include "dot.hpp"
#include "html.hpp"
#include "replay.hpp"
#include "trace.hpp"
#include "wording.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // libFuzzer hands over bytes; the parser reads them as characters.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const layout::Trace trace = layout::parse(text);
        const layout::Replay replay(trace);
        static_cast<void>(layout::to_dot(replay));
        static_cast<void>(layout::summary(trace));
        static_cast<void>(layout::to_html(replay));
    } catch (const layout::Refusal&) {
        // Refusing is a fine answer; crashing or hanging is not.
    }
    return 0;
}
