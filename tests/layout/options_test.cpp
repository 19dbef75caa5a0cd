// The tool's command line.

#include "case_name.hpp"
#include "options.hpp"
#include "traces.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace layout_tests {
namespace {

// Runs the command-line parser on lists of arguments and checks that each is either accepted with
// the expected options or refused with the expected message. One parameterised test serves both
// outcomes: options holds a value for a list to be accepted and is empty for one to be refused,
// when problem is compared instead. A new case needs only another row in the table at the end.
struct CommandLine {
    const char* name;
    std::vector<std::string_view> args;
    std::optional<layout::Options> options; // or nothing, and then:
    // Compared as a whole, so any rewording of a message has to be made here too.
    std::string problem;
};

void PrintTo(const CommandLine& c, std::ostream* os)
{
    print_case(c, os);
}

class Arguments : public testing::TestWithParam<CommandLine> {};

TEST_P(Arguments, AreTakenOrRefusedWithTheProblemNamed)
{
    const auto& want = GetParam();
    try {
        const layout::Options got = layout::parse_options(want.args);
        // Stops the test if a refusal was expected, because the lines below dereference
        // want.options.
        ASSERT_TRUE(want.options) << "accepted";
        EXPECT_EQ(got.help, want.options->help);
        EXPECT_EQ(got.output, want.options->output);
        EXPECT_EQ(got.path, want.options->path);
    } catch (const layout::UsageError& error) {
        // Only a UsageError counts as a refusal; another exception type escapes and fails the
        // test.
        EXPECT_FALSE(want.options) << error.what();
        EXPECT_EQ(std::string(error.what()), want.problem);
    }
}

using layout::Options;
using layout::Output;
// Help drops an output chosen before it: --html --help expects dot and no path. For --html then
// --check the message still names --check first, and an empty argument after t.txt is reported as
// empty, not as a second file.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arguments,
    testing::Values(
        CommandLine{"none", {}, Options{}, ""},
        CommandLine{"file", {"t.txt"}, Options{false, Output::dot, "t.txt"}, ""},
        CommandLine{"stdin", {"-"}, Options{false, Output::dot, "-"}, ""},
        CommandLine{"check", {"--check", "t.txt"}, Options{false, Output::check, "t.txt"}, ""},
        CommandLine{"html_after_file", {"t.txt", "--html"}, Options{false, Output::html, "t.txt"}, ""},
        CommandLine{"help", {"--html", "--help"}, Options{true, Output::dot, std::nullopt}, ""},
        CommandLine{"short_help", {"-h"}, Options{true, Output::dot, std::nullopt}, ""},
        CommandLine{"unknown_option", {"--svg"}, std::nullopt, "unknown option --svg"},
        CommandLine{"two_outputs", {"--html", "--check"}, std::nullopt, "--check and --html cannot be combined"},
        CommandLine{"same_output_twice", {"--check", "--check"}, std::nullopt, "--check is given twice"},
        CommandLine{"two_files", {"a.txt", "b.txt"}, std::nullopt, "more than one input file"},
        CommandLine{"empty_argument", {""}, std::nullopt, "an empty argument where a trace file's name belongs"},
        CommandLine{
            "empty_after_file", {"t.txt", ""}, std::nullopt, "an empty argument where a trace file's name belongs"}),
    case_name<CommandLine>);

} // namespace
} // namespace layout_tests
