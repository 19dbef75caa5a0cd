#include "arrays.hpp"

#include <charconv>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

int MAX_X = 4;
int MAX_Y = 2;

namespace {

// Large enough for any array worth stepping through, small enough that every
// run fits on one page of array_layout --html and prints a bounded trace.
constexpr int max_dimension = 64;
constexpr int usage_status = 2;

constexpr std::string_view usage = "usage: array_demo [ROWS COLUMNS]\n"
                                   "Builds an array of ROWS rows of COLUMNS elements each (4 x 2 when neither is\n"
                                   "given), writes 1 into every element, prints element [1][1], and lets the\n"
                                   "array be destroyed, tracing every piece on standard output.\n"
                                   "ROWS and COLUMNS are whole numbers from 0 to 64: 64 x 64 is the largest\n"
                                   "array that array_layout --html draws, and prints 8,323 lines.\n"
                                   "Status:\n"
                                   "  0  the run completed\n"
                                   "  1  an index was out of range, an allocation failed, or the trace could\n"
                                   "     not be written\n"
                                   "  2  a usage error\n";

int usage_error(const std::string& problem)
{
    std::cerr << "array_demo: " << problem << "\n" << usage;
    return usage_status;
}

// A dimension as the command line gives it, or why it is not one.
std::optional<std::string> read_dimension(std::string_view name, std::string_view text, int& value)
{
    const char* const end = text.data() + text.size();
    const auto read = std::from_chars(text.data(), end, value);
    // from_chars alone would take a leading minus sign.
    if (text.empty() || text.front() == '-' || read.ptr != end) {
        return std::string(name) + " must be a whole number from 0 to " + std::to_string(max_dimension) + ", not '" +
               std::string(text) + "'";
    }
    if (read.ec != std::errc() || value > max_dimension) {
        return std::string(name) + " must be at most " + std::to_string(max_dimension) + ", not " + std::string(text);
    }
    return std::nullopt;
}

// With ROWS and COLUMNS, sets the dimensions and returns nothing; otherwise
// answers --help or a usage error and returns the status to end with. The
// arguments are read where they lie, so that reading them allocates nothing
// and the array's allocations are counted from 1 with or without them.
std::optional<int> take_dimensions(int argc, char** argv, int& rows, int& columns)
{
    const std::span<char*> args(argv + 1, static_cast<std::size_t>(argc - 1));
    if (args.size() == 1 && (std::string_view(args[0]) == "-h" || std::string_view(args[0]) == "--help")) {
        std::cout << usage;
        return EXIT_SUCCESS;
    }
    if (args.empty()) {
        return std::nullopt;
    }
    if (args.size() != 2) {
        return usage_error(
            "expected ROWS and COLUMNS as two numbers, such as 'array_demo 3 5', or none; got " +
            (args.size() == 1 ? "'" + std::string(args[0]) + "'" : std::to_string(args.size()) + " arguments"));
    }
    int given_rows = 0;
    int given_columns = 0;
    if (auto problem = read_dimension("ROWS", args[0], given_rows)) {
        return usage_error(*problem);
    }
    if (auto problem = read_dimension("COLUMNS", args[1], given_columns)) {
        return usage_error(*problem);
    }
    rows = given_rows;
    columns = given_columns;
    return std::nullopt;
}

// Runs however the process ends, by returning from main or by exit() after a
// bad index: output that could not be written is a failure, and said to be.
void check_output_written()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !std::cout) {
        static_cast<void>(std::fputs("array_demo: could not write to standard output\n", stderr));
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

int main(int argc, char** argv)
{
#if defined(SIGPIPE)
    // A reader that has gone away is a failed write, reported as such, not a silent death.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif
    if (std::atexit(check_output_written) != 0) {
        return EXIT_FAILURE;
    }
    try {
        if (const auto status = take_dimensions(argc, argv, MAX_X, MAX_Y)) {
            return *status;
        }
    } catch (const std::bad_alloc&) {
        // Only the words of a usage error take memory here.
        std::cerr << "error: could not allocate the words of the usage message" << std::endl;
        return EXIT_FAILURE;
    }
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
