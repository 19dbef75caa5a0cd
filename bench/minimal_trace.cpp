// The floor for the demonstration's instruction count: the same 27 lines of
// the same shape and the same nine allocations, with no classes and no checks.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <iostream>

namespace {

std::uintptr_t address_of(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// Shaped like a row object, so that the allocations have the same sizes.
struct Row {
    int* data; // cppcheck-suppress unusedStructMember
    int size;  // cppcheck-suppress unusedStructMember
};

constexpr int rows = 4;
constexpr int columns = 2;

} // namespace

int main()
{
    auto** table = new Row*[rows];
    std::printf("[2]   %" PRIxPTR "\n", address_of(table));
    for (int r = 0; r < rows; ++r) {
        table[r] = new Row{new int[columns](), columns};
        for (int k = 0; k < columns; ++k) {
            std::printf("[1]            %" PRIxPTR "\n", address_of(table[r]->data + k));
        }
        std::printf("[2]   %" PRIxPTR "\n", address_of(table[r]));
    }
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            table[i]->data[j] = 1;
            std::printf("main   %" PRIxPTR " %" PRIxPTR "\n", address_of(table[i]->data + j), address_of(table[i]));
        }
    }
    std::cout << table[1]->data[1] << std::endl;
    std::cout << "Array2" << std::endl;
    for (int r = 0; r < rows; ++r) {
        std::cout << "Array1" << std::endl;
        delete[] table[r]->data;
        delete table[r];
    }
    delete[] table;
    return 0;
}
