#include "arrays.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

// Test builds choose other dimensions; the program itself is always 4 x 2.
#if defined(ARRAY_DEMO_MAX_X)
int MAX_X = ARRAY_DEMO_MAX_X;
#else
int MAX_X = 4;
#endif
#if defined(ARRAY_DEMO_MAX_Y)
int MAX_Y = ARRAY_DEMO_MAX_Y;
#else
int MAX_Y = 2;
#endif

int main()
{
    try {
        Array2D a(MAX_X, MAX_Y);
        for (int i = 0; i < MAX_X; ++i) {
            for (int j = 0; j < MAX_Y; ++j) {
                a[i][j] = 1;
                std::printf("main   %" PRIxPTR " %" PRIxPTR "\n", address_of(&a[i][j]), address_of(&a[i]));
            }
        }
        std::cout << a[1][1] << std::endl;
        return 0;
    } catch (const std::bad_alloc&) {
        std::cerr << "error: could not allocate the array" << std::endl;
        return EXIT_FAILURE;
    }
}
