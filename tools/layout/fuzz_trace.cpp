// libFuzzer target: any bytes at all are either a trace or a TraceError, and
// an accepted trace can always be drawn and summed up.
#include "trace.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data),
                                size); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    try {
        const layout::Trace trace = layout::parse(text);
        static_cast<void>(layout::to_dot(trace));
        static_cast<void>(layout::summary(trace));
    } catch (const layout::TraceError&) {
        // Refusing is a fine answer; crashing or hanging is not.
    }
    return 0;
}
