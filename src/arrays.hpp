#ifndef ARRAYS_HPP
#define ARRAYS_HPP

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

// The trace shows addresses as bare hexadecimal integers, so they go through
// an integer wide enough for any pointer rather than through %x or %p.
inline std::uintptr_t address_of(const void* p) noexcept
{
    return reinterpret_cast<std::uintptr_t>(p); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// Not every compiler refuses new T[n] for a negative n: some pass the
// wrapped-around size to the allocator and fail with a different exception.
inline std::size_t block_length(int count)
{
    if (count < 0) {
        throw std::bad_array_new_length();
    }
    return static_cast<std::size_t>(count);
}

// Kept out of line and cold so that the checked accessors stay one compare
// and one branch that is never taken.
[[noreturn, gnu::cold, gnu::noinline]] inline void index_out_of_range()
{
    std::cout << "Out of index range" << std::endl;
    std::exit(EXIT_FAILURE);
}

// Valid indices run from 0 to count - 1; seen as unsigned, a negative index is
// larger than any count, so one compare checks both ends.
inline bool index_in_range(int index, int count) noexcept
{
    return static_cast<unsigned int>(index) < static_cast<unsigned int>(count);
}

class Array1D {
public:
    explicit Array1D(int n) : data(new int[block_length(n)]()), size(n)
    {
        for (int k = 0; k < size; ++k) {
            std::printf("[1]            %" PRIxPTR "\n", address_of(data + k));
        }
    }

    Array1D(const Array1D&) = delete;
    Array1D& operator=(const Array1D&) = delete;

    ~Array1D()
    {
        std::cout << "Array1" << std::endl;
        if (data != nullptr) {
            delete[] data;
        }
    }

    int& operator[](int i)
    {
        if (!index_in_range(i, size)) {
            index_out_of_range();
        }
        return data[i];
    }

private:
    int* data;
    int size;
};

class Array2D {
public:
    Array2D(int n, int m) : rows(new Array1D*[block_length(n)]()), size(n)
    {
        std::printf("[2]   %" PRIxPTR "\n", address_of(rows));
        try {
            for (int r = 0; r < size; ++r) {
                rows[r] = new Array1D(m);
                std::printf("[2]   %" PRIxPTR "\n", address_of(rows[r]));
            }
        } catch (...) {
            // No destructor runs for a half-built object: give back what was built.
            release();
            throw;
        }
    }

    Array2D(const Array2D&) = delete;
    Array2D& operator=(const Array2D&) = delete;

    ~Array2D()
    {
        std::cout << "Array2" << std::endl;
        release();
    }

    Array1D& operator[](int i)
    {
        if (!index_in_range(i, size)) {
            index_out_of_range();
        }
        return *rows[i];
    }

private:
    // The table starts all null, so this also serves a table filled only in part.
    void release() noexcept
    {
        if (rows != nullptr) {
            for (int r = 0; r < size; ++r) {
                if (rows[r] != nullptr) {
                    delete rows[r];
                }
            }
            delete[] rows;
        }
    }

    Array1D** rows;
    int size;
};

#endif
