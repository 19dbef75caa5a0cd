/*
 * Replaces the global allocation functions with ones built on malloc and free that share one set
 * of counters. Array, sized and nothrow forms all forward to the plain operator new or operator
 * delete, so each request or release is counted once. A test arms a failure or clears the release
 * list first, runs its code, then reads the counters.
 */
#include "alloc_fault.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

long countdown = 0;
long live = 0;

// operator delete must not allocate, so releases go into a fixed table.
constexpr std::size_t release_capacity = 64;
std::array<const void*, release_capacity> released{};
// Keeps rising past release_capacity, so readers must clamp it before using it as a length.
std::size_t released_count = 0;

} // namespace

void alloc_fault::fail_at(long n) noexcept
{
    countdown = n;
}

long alloc_fault::live_blocks() noexcept
{
    return live;
}

std::vector<const void*> alloc_fault::take_released()
{
    const auto count = static_cast<std::ptrdiff_t>(std::min(released_count, release_capacity));
    std::vector<const void*> blocks(released.begin(), released.begin() + count);
    // Cleared only after the copy, whose own allocation counts towards an armed failure and may
    // throw.
    released_count = 0;
    return blocks;
}

void alloc_fault::forget_released() noexcept
{
    released_count = 0;
}

void* operator new(std::size_t size)
{
    // After fail_at(3) two calls leave 2 and 1, the third reaches 0 and throws, and later calls
    // succeed.
    if (countdown > 0 && --countdown == 0) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for exhaustion.
    void* block = std::malloc(size == 0 ? 1 : size); // NOLINT(cppcoreguidelines-no-malloc)
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    ++live;
    return block;
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t& /*unused*/) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, tag);
}

void operator delete(void* block) noexcept
{
    if (block != nullptr) {
        --live;
        if (released_count < release_capacity) {
            released.at(released_count) = block;
        }
        ++released_count;
        std::free(block); // NOLINT(cppcoreguidelines-no-malloc)
    }
}

void operator delete[](void* block) noexcept
{
    ::operator delete(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, std::size_t /*size*/) noexcept
{
    ::operator delete(block);
}

void operator delete(void* block, const std::nothrow_t& /*unused*/) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, const std::nothrow_t& /*unused*/) noexcept
{
    ::operator delete(block);
}
