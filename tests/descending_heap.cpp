// Linked into a build of the program whose operator new hands out storage
// from the top of one arena down, so that each allocation lies below the one
// before: the order other allocators may give, which the layout tool must
// draw as well as glibc's rising one.
#include <array>
#include <cstddef>
#include <new>

namespace {

constexpr std::size_t arena_size = 1U << 20U;
alignas(std::max_align_t) std::array<std::byte, arena_size> arena;
std::size_t top = arena_size;

} // namespace

void* operator new(std::size_t size)
{
    // Rounded to the strictest alignment, as malloc's blocks are.
    constexpr std::size_t align = alignof(std::max_align_t);
    const std::size_t rounded = (size + align - 1) / align * align;
    if (rounded > top || rounded < size) {
        throw std::bad_alloc();
    }
    top -= rounded == 0 ? align : rounded;
    return &arena.at(top);
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

// Nothing is ever handed out twice: a block given back stays unused.
void operator delete(void* /*block*/) noexcept {}
void operator delete[](void* /*block*/) noexcept {}
void operator delete(void* /*block*/, std::size_t /*size*/) noexcept {}
void operator delete[](void* /*block*/, std::size_t /*size*/) noexcept {}
