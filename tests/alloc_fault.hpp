#ifndef ALLOC_FAULT_HPP
#define ALLOC_FAULT_HPP

#include <vector>

// A replacement of the global operator new for tests: it counts the blocks
// handed out and can be made to fail one chosen allocation.
namespace alloc_fault {

// The n-th allocation from now on throws std::bad_alloc; 0 makes none fail.
void fail_at(long n) noexcept;

// Blocks handed out by operator new and not given back yet.
long live_blocks() noexcept;

// The blocks given back since the last take or forget, oldest first; the
// first 64 only.
std::vector<const void*> take_released();
void forget_released() noexcept;

} // namespace alloc_fault

#endif
