#include "alloc_fault.hpp"
#include "arrays.hpp"
#include "case_name.hpp"
#include "redirected_stdout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Worked out apart from the code under test, so that a trace printed with a
// truncating conversion shows up as a mismatch.
std::string hex(const void* p)
{
    std::ostringstream text;
    text << std::hex << reinterpret_cast<std::uintptr_t>(p); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    return text.str();
}

std::string element_line(const void* p)
{
    return "[1]            " + hex(p);
}

std::string row_line(const void* p)
{
    return "[2]   " + hex(p);
}

// Windows writes a carriage return before each line end; elsewhere one is a fault.
Lines split_lines(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
#if defined(_WIN32)
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
#endif
        lines.push_back(line);
    }
    return lines;
}

// Lowercase hexadecimal with no leading zero, as the trace prints addresses.
bool is_address(const std::string& text)
{
    return !text.empty() && text.front() != '0' && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Replaces the address that ends each line with {a}, for traces whose
// addresses are gone.
Lines shapes(const Lines& lines)
{
    Lines out(lines.size());
    std::transform(lines.begin(), lines.end(), out.begin(), [](const std::string& line) {
        const auto space = line.rfind(' ');
        if (space == std::string::npos || !is_address(line.substr(space + 1))) {
            return line;
        }
        return line.substr(0, space + 1) + "{a}";
    });
    return out;
}

// Where a test's captured output goes: a file named after the test, in the
// folder the test runner gives (or the system's), so that a test killed for
// printing without end leaves one bounded file, which its next run replaces.
std::string capture_path()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("arrays_test.") + test->test_suite_name() + "." + test->name() + ".stdout";
    std::replace(name.begin(), name.end(), '/', '_');
    const char* folder = std::getenv("TEST_TMPDIR");
    const std::filesystem::path dir = folder != nullptr ? folder : std::filesystem::temp_directory_path();
    return (dir / name).string();
}

std::string read_and_remove(const std::string& path)
{
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(path);
    return text;
}

// Standard output from construction to end of scope, read once. Failure
// messages written meanwhile are captured too: they are passed on, not lost.
class CapturedStdout {
public:
    CapturedStdout() : path(capture_path()), redirected(path) {}
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;
    ~CapturedStdout()
    {
        if (!taken) {
            const std::string text = take();
            if (testing::Test::HasFailure()) {
                static_cast<void>(std::fputs(text.c_str(), stdout));
            }
        }
    }

    Lines lines()
    {
        taken = true;
        return split_lines(take());
    }

private:
    std::string take()
    {
        redirected.restore();
        return read_and_remove(path);
    }

    std::string path;
    RedirectedStdout redirected;
    bool taken = false;
};

// --- Array1D -------------------------------------------------------------

class Array1DSizes : public testing::TestWithParam<int> {};

TEST_P(Array1DSizes, TracesEachElementAtTheAddressIndexingReturnsThenAnnouncesDestruction)
{
    const int n = GetParam();
    Lines expected;
    CapturedStdout out;
    {
        Array1D a(n);
        for (int k = 0; k < n; ++k) {
            expected.push_back(element_line(&a[k]));
        }
    }
    expected.emplace_back("Array1");
    EXPECT_EQ(out.lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, Array1DSizes, testing::Values(0, 1, 2, 5));

TEST(Array1D, ElementAddressesRiseByTheSizeOfAnInt)
{
    CapturedStdout out;
    const Array1D a(2);
    const Lines lines = out.lines();
    ASSERT_EQ(lines.size(), 2U);
    const std::string prefix = "[1]            ";
    const auto first = std::stoull(lines[0].substr(prefix.size()), nullptr, 16);
    const auto second = std::stoull(lines[1].substr(prefix.size()), nullptr, 16);
    EXPECT_EQ(second - first, sizeof(int));
}

TEST(Array1D, ElementsStartAtZeroAndKeepWhatIsWritten)
{
    CapturedStdout out;
    Array1D a(3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a[k], 0) << "element " << k;
    }
    a[0] = 7;
    a[2] = -4;
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(a[2], -4);
}

// --- Array2D -------------------------------------------------------------

struct Shape {
    int rows;
    int columns;
};

void PrintTo(const Shape& s, std::ostream* os)
{
    *os << s.rows << " x " << s.columns;
}

class Array2DShapes : public testing::TestWithParam<Shape> {};

TEST_P(Array2DShapes, TracesTableThenEachRowThenTearsDownRowsInOrder)
{
    const auto [n, m] = GetParam();
    Lines expected;
    CapturedStdout out;
    {
        Array2D a(n, m);
        for (int r = 0; r < n; ++r) {
            for (int k = 0; k < m; ++k) {
                expected.push_back(element_line(&a[r][k]));
            }
            expected.push_back(row_line(&a[r]));
        }
    }
    expected.emplace_back("Array2");
    expected.insert(expected.end(), static_cast<std::size_t>(n), "Array1");

    const Lines lines = out.lines();
    ASSERT_FALSE(lines.empty());
    // The table is private: its line is checked for shape and for not
    // repeating the address of a row or an element.
    EXPECT_TRUE(lines.front().rfind("[2]   ", 0) == 0 && is_address(lines.front().substr(6))) << lines.front();
    const std::string table = lines.front().substr(6);
    for (const auto& line : expected) {
        EXPECT_EQ(line.find(" " + table), std::string::npos) << line;
    }
    EXPECT_EQ(Lines(lines.begin() + 1, lines.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(Dimensions, Array2DShapes,
                         testing::Values(Shape{4, 2}, Shape{0, 3}, Shape{3, 0}, Shape{1, 1}));

TEST(Array2D, ElementsStartAtZeroAndKeepWhatIsWritten)
{
    CapturedStdout out;
    Array2D a(3, 2);
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(a[r][k], 0) << r << "," << k;
            a[r][k] = 10 * r + k;
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(a[r][k], 10 * r + k) << r << "," << k;
        }
    }
}

TEST(Array2D, DestructionGivesBackEveryBlockRowByRowThenTheTable)
{
    CapturedStdout out;
    std::vector<const void*> expected;
    expected.reserve(8);
    const long before = alloc_fault::live_blocks();
    {
        Array2D a(4, 2);
        // The table, four row objects and four element blocks.
        EXPECT_EQ(alloc_fault::live_blocks(), before + 9);
        for (int r = 0; r < 4; ++r) {
            expected.insert(expected.end(), {&a[r][0], &a[r]});
        }
        alloc_fault::forget_released();
    }
    const long after = alloc_fault::live_blocks();
    const auto released = alloc_fault::take_released();
    EXPECT_EQ(after, before);
    ASSERT_EQ(released.size(), 9U);
    // The table's address is private; it is the one released last.
    EXPECT_EQ(std::vector<const void*>(released.begin(), released.end() - 1), expected);
}

// --- Refused counts and failed allocations ---------------------------------

struct Construction {
    const char* name;
    std::function<void()> build;
    Lines printed;
};

void PrintTo(const Construction& c, std::ostream* os)
{
    print_case(c, os);
}

class NegativeCounts : public testing::TestWithParam<Construction> {};

TEST_P(NegativeCounts, ThrowBadArrayNewLengthBeforeAllocatingAnything)
{
    const auto& c = GetParam();
    CapturedStdout out;
    const long before = alloc_fault::live_blocks();
    EXPECT_THROW(c.build(), std::bad_array_new_length);
    EXPECT_EQ(alloc_fault::live_blocks(), before);
    EXPECT_EQ(shapes(out.lines()), c.printed);
}

INSTANTIATE_TEST_SUITE_P(Counts, NegativeCounts,
                         testing::Values(Construction{"elements", [] { const Array1D a{-1}; }, {}},
                                         Construction{"elements_min", [] { const Array1D a{INT_MIN}; }, {}},
                                         Construction{"rows",
                                                      [] {
                                                          const Array2D a{-1, 2};
                                                      },
                                                      {}},
                                         // The table is built and traced before the first row fails.
                                         Construction{"row_length",
                                                      [] {
                                                          const Array2D a{2, -1};
                                                      },
                                                      {"[2]   {a}"}}),
                         case_name<Construction>);

class FailedAllocation : public testing::TestWithParam<int> {};

// Allocations of a 4 x 2 array in order: the table, then for each row its
// object and its element block.
TEST_P(FailedAllocation, DestroysTheRowsBuiltAndGivesBackEveryBlock)
{
    const int failing = GetParam();
    const int built = failing < 2 ? 0 : (failing - 2) / 2;
    Lines expected;
    if (failing > 1) {
        expected.emplace_back("[2]   {a}");
    }
    for (int r = 0; r < built; ++r) {
        expected.insert(expected.end(), {"[1]            {a}", "[1]            {a}", "[2]   {a}"});
    }
    expected.insert(expected.end(), static_cast<std::size_t>(built), "Array1");

    CapturedStdout out;
    const long before = alloc_fault::live_blocks();
    alloc_fault::fail_at(failing);
    EXPECT_THROW(const Array2D a(4, 2), std::bad_alloc);
    alloc_fault::fail_at(0);
    EXPECT_EQ(alloc_fault::live_blocks(), before);
    EXPECT_EQ(shapes(out.lines()), expected);
}

INSTANTIATE_TEST_SUITE_P(EachOfNine, FailedAllocation, testing::Range(1, 10));

// --- Refused indices -------------------------------------------------------

struct BadIndex {
    const char* name;
    std::function<void()> access;
};

void PrintTo(const BadIndex& c, std::ostream* os)
{
    print_case(c, os);
}

class RefusedIndex : public testing::TestWithParam<BadIndex> {};

TEST_P(RefusedIndex, PrintsTheMessageAndEndsTheProcessWithFailure)
{
    const auto& access = GetParam().access;
    // The dying process prints to a file, read here once it has ended.
    const std::string path = capture_path();
    EXPECT_EXIT(
        {
            const RedirectedStdout to_file(path);
            access();
        },
        testing::ExitedWithCode(EXIT_FAILURE), "^$");
    // Nothing may follow the message: no destructor runs on the way out.
    const Lines lines = split_lines(read_and_remove(path));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Out of index range");
}

// Where a case builds an array and writes to it first, the write is to the
// last valid index, which must pass.
INSTANTIATE_TEST_SUITE_P(BothLevels, RefusedIndex,
                         testing::Values(BadIndex{"row_minus_one",
                                                  [] {
                                                      Array2D a(3, 2);
                                                      a[2][1] = 1;
                                                      a[-1];
                                                  }},
                                         BadIndex{"row_count",
                                                  [] {
                                                      Array2D a(3, 2);
                                                      a[2][1] = 1;
                                                      a[3];
                                                  }},
                                         BadIndex{"row_min", [] { Array2D(3, 2)[INT_MIN]; }},
                                         BadIndex{"row_of_empty_table", [] { Array2D(0, 2)[0]; }},
                                         BadIndex{"element_minus_one",
                                                  [] {
                                                      Array2D a(3, 2);
                                                      a[2][1] = 1;
                                                      a[2][-1];
                                                  }},
                                         BadIndex{"element_count",
                                                  [] {
                                                      Array2D a(3, 2);
                                                      a[2][1] = 1;
                                                      a[2][2];
                                                  }},
                                         BadIndex{"element_max", [] { Array1D(2)[INT_MAX]; }},
                                         BadIndex{"element_of_empty_row", [] { Array1D(0)[0]; }}),
                         case_name<BadIndex>);

} // namespace
