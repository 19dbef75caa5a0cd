// Linked into a build of the program that fails one allocation on demand:
// ARRAY_DEMO_FAIL_AT=n makes the n-th allocation of the run fail.
#include "alloc_fault.hpp"

#include <cstdlib>

namespace {

constexpr int decimal = 10;

const bool armed = []() noexcept {
    const char* text = std::getenv("ARRAY_DEMO_FAIL_AT");
    if (text == nullptr) {
        return false;
    }
    alloc_fault::fail_at(std::strtol(text, nullptr, decimal));
    return true;
}();

} // namespace
