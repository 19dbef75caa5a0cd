// Where each step comes from in the program's source, and the code that runs there.

#include "program.hpp"
#include "traces.hpp"
#include "wording.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace layout_tests {
namespace {

// The file's text with `lines` put in before the first line that holds `before`.
std::string with_lines_before(std::string_view text, std::string_view before, const std::string& lines)
{
    // rfind steps back from the match to the newline that ends the previous line. A match on the
    // first line gives npos, and npos + 1 wraps to 0, so the text still goes in at the very start.
    const auto at = text.rfind('\n', text.find(before));
    // The search takes the first match, so the anchor has to be specific enough. The check has to
    // be the non-fatal kind, because ASSERT macros only work in functions that return void.
    EXPECT_NE(text.find(before), std::string_view::npos) << before;
    std::string out(text);
    // The inserted text begins at the start of a line, so it must end with its own newline or it
    // would run into the anchor's line.
    out.insert(at + 1, lines);
    return out;
}

// Each trace is replayed, and at every step the highlighted text of every stack frame is compared
// with a table keyed by statement. The table is rebuilt for each run, since some stacks depend on
// how the run ended.
TEST(ProgramSource, MarksOnlyTheCodeThatRunsAtEachStep)
{
    // Index 1 is the file holding main, which the brace and return checks below read by line
    // number.
    const auto sources = layout::program_sources();
    const std::string declaring = "Array2D a(MAX_X, MAX_Y)";
    struct Case {
        const char* name;
        Lines lines;
    };
    // With one row, a[1] is already out of range. With four rows of one element, a[1] is accepted
    // and the second [1] is refused. The last run fails while allocating.
    for (const Case& run :
         {Case{"4x2", trace_lines(4, 2, base64)}, Case{"1x2, row refused", trace_lines(1, 2, base64)},
          Case{"4x1, element refused", trace_lines(4, 1, base64)}, Case{"failed", two_rows_then_failure()}}) {
        const Replay replay(layout::parse(joined(run.lines)));
        const bool failed = replay.trace().ending == layout::Ending::allocation_failed;
        // Where release() was called from, and what main waits in meanwhile.
        const std::vector<std::string> releasing = {"release()", failed ? declaring : "}"};
        // Stacks are listed innermost first, so the callers are appended. For delete_row in a run
        // that did not fail this gives "delete rows[r]", "release()", "}".
        const auto then = [](std::vector<std::string> inner, const std::vector<std::string>& outer) {
            inner.insert(inner.end(), outer.begin(), outer.end());
            return inner;
        };
        // Chosen from the wording of the run's name, so renaming the "row refused" case changes
        // what is expected here. The other runs get "a[1][1]", which matters only where an element
        // is refused.
        const std::string reading = std::string(run.name).find("row refused") != std::string::npos ? "a[1]" : "a[1][1]";
        // Every statement a trace can reach needs an entry, because at() throws for a missing one.
        // The empty list for process_ended demands that no frame is shown.
        const std::map<Statement, std::vector<std::string>> expected{
            {Statement::new_table, {"new Array1D*[block_length(n)]()", declaring}},
            {Statement::table, {R"(std::printf("[2]   %" PRIxPTR "\n", address_of(rows));)", declaring}},
            {Statement::new_row, {"new Array1D(m)", declaring}},
            {Statement::row_unwound, {"new Array1D(m)", declaring}},
            {Statement::new_block, {"new int[block_length(n)]()", "new Array1D(m)", declaring}},
            {Statement::element,
             {R"(std::printf("[1]            %" PRIxPTR "\n", address_of(data + k));)", "new Array1D(m)", declaring}},
            {Statement::row_object, {R"(std::printf("[2]   %" PRIxPTR "\n", address_of(rows[r]));)", declaring}},
            {Statement::store, {"rows[r] = new Array1D(m);", declaring}},
            {Statement::write, {"a[i][j] = 1;"}},
            {Statement::fill,
             {R"(std::printf("main   %" PRIxPTR " %" PRIxPTR "\n", address_of(&a[i][j]), address_of(&a[i]));)"}},
            {Statement::value, {"std::cout << a[1][1] << std::endl;"}},
            {Statement::array_destroyed, {R"(std::cout << "Array2" << std::endl;)", "}"}},
            {Statement::row_destroyed, then({R"(std::cout << "Array1" << std::endl;)", "delete rows[r]"}, releasing)},
            {Statement::delete_block, then({"delete[] data", "delete rows[r]"}, releasing)},
            {Statement::delete_row, then({"delete rows[r]"}, releasing)},
            {Statement::delete_table, then({"delete[] rows"}, releasing)},
            {Statement::rethrown, {"throw;", declaring}},
            {Statement::handled, {R"(std::cerr << "error: could not allocate the array" << std::endl;)"}},
            {Statement::array_ended, {"}"}},
            {Statement::main_returned, {failed ? "return EXIT_FAILURE;" : "return 0;"}},
            {Statement::row_out_of_range,
             {R"(std::cout << "Out of index range" << std::endl;)", "index_out_of_range()", reading}},
            {Statement::element_out_of_range,
             {R"(std::cout << "Out of index range" << std::endl;)", "index_out_of_range()", reading}},
            {Statement::exit_called, {"std::exit(EXIT_FAILURE);", "index_out_of_range()", reading}},
            {Statement::process_ended, {}},
        };
        const layout::Program program;
        // Declared outside the step loop because it is set at the handled step and read at the
        // later main_returned step.
        std::size_t handler_line = 0;
        for (const layout::Step& step : replay.steps()) {
            const auto frames = program.stack_at(replay, step);
            std::vector<std::string> texts;
            for (const layout::Frame& frame : frames) {
                texts.push_back(running_text(sources, frame));
                // Taken from main's text whichever file the frame is in, so it means something
                // only after the test below has kept frames of src/main.cpp.
                const std::string_view line = line_of(sources[1].text, frame.line);
                if (step.statement == Statement::handled) {
                    handler_line = frame.line;
                }
                // The stack comparison sees only text, so the position is checked as well: after a
                // failed allocation, the return shown must lie below the handler.
                if (failed && step.statement == Statement::main_returned) {
                    EXPECT_GT(frame.line, handler_line) << "main's returns before its handler did not run";
                }
                // Only a lone closing brace in main goes on to the checks below. Columns count
                // from 1, hence the subtraction when the line is cut at the brace.
                if (texts.back() != "}" || frame.file != "src/main.cpp") {
                    continue;
                }
                // A brace of main: the try block's, which the catch beside it
                // follows and which ends the array's scope.
                EXPECT_EQ(line.substr(frame.first_column - 1), "} catch (const std::bad_alloc&) {")
                    << run.name << ": " << step.text;
                // The line above the brace must hold the successful return, which pins the brace
                // to the end of the try block.
                EXPECT_NE(line_of(sources[1].text, frame.line - 1).find("return 0;"), std::string_view::npos);
            }
            // Comparing whole vectors checks the depth and order of the stack along with each
            // text.
            EXPECT_EQ(texts, expected.at(step.statement)) << run.name << ": " << step.text;
            if (step.statement == Statement::main_returned) {
                // Read beside the return it highlights, the caption names it.
                EXPECT_NE(step.caption.find(texts.at(0)), std::string::npos) << step.caption;
            }
        }
    }
}

// The same steps are located in the built-in sources and in edited copies, and must land on the
// same code. Further edits then split, remove or misplace a statement.
TEST(ProgramSource, FindsEachStatementByItsOwnTextWhereverEditsMoveIt)
{
    const auto built_in = layout::program_sources();
    // Fatal, because both elements are indexed from here on.
    ASSERT_EQ(built_in.size(), 2U);
    // Lines moved, and braces in comments, strings and characters inside the
    // functions, which would end them early if they were counted.
    std::string arrays(built_in[0].text);
    // The first string has an escaped quote before its brace, so a scan that ended the string
    // there would count the brace. The lone slash of the division must not be taken for the start
    // of a comment. The real braces added are balanced.
    arrays = with_lines_before(arrays, "for (int k = 0;",
                               "        static_cast<void>(\"a \\\"} b\"); // }\n        {// a block\n        }\n"
                               "        if (sizeof(\"}\") > 0) { // a brace after a string\n        }\n"
                               "        if (sizeof(int) / 2 > 0) { // and after a division\n        }\n");
    arrays = with_lines_before(arrays, "try {", "        // }\n");
    arrays = with_lines_before(arrays, "std::cout << \"Array1\"",
                               "        static_cast<void>('}');\n        static_cast<void>(\"ab}\");\n");
    arrays = with_lines_before(arrays, "explicit Array1D(int n)", "    // Moved down by a line.\n");
    std::string main(built_in[1].text);
    main = with_lines_before(main, "Array2D a(", "        // Moved down by two lines.\n        //\n");
    main = with_lines_before(main, "std::printf(\"main", "                static_cast<void>(\"}\");\n");
    // A return before the one that ends a run, which never runs.
    main = with_lines_before(main, "Array2D a(", "        if (argc < 0) { return 0; }\n");
    // A body's brace on its function's own line.
    const std::string signature = "char** argv)\n{";
    ASSERT_NE(main.find(signature), std::string::npos);
    // Joining the two lines takes out one newline, so the body also moves up by one against the
    // lines inserted into it.
    main.replace(main.find(signature), signature.size(), "char** argv) {");
    // The paths and their order stay as built in, so frames from either program can be matched to
    // their text by path.
    const std::vector<layout::SourceFile> moved{{built_in[0].path, arrays}, {built_in[1].path, main}};
    const layout::Program built_in_program;
    const layout::Program moved_program(moved);
    // The path must be one of the given files', since the search result is dereferenced directly.
    const auto text_of = [](std::span<const layout::SourceFile> files, std::string_view path) {
        return std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.path == path; })->text;
    };

    for (const Lines& lines :
         {trace_lines(4, 2, base64), trace_lines(1, 2, base64), trace_lines(4, 1, base64), two_rows_then_failure()}) {
        const layout::Replay replay(layout::parse(joined(lines)));
        for (const layout::Step& step : replay.steps()) {
            const auto before = built_in_program.stack_at(replay, step);
            const auto after = moved_program.stack_at(replay, step);
            // Fatal, because the loop below uses one index for both stacks.
            ASSERT_EQ(before.size(), after.size()) << step.text;
            for (std::size_t f = 0; f < before.size(); ++f) {
                EXPECT_EQ(after[f].function, before[f].function);
                // Line numbers are expected to differ between the two sources, so the text at
                // those lines is compared instead.
                EXPECT_EQ(line_of(text_of(moved, after[f].file), after[f].line),
                          line_of(text_of(built_in, before[f].file), before[f].line))
                    << step.text << ": " << before[f].function;
                // The number of lines spanned must survive the move: a one-line statement gives 0
                // on both sides.
                EXPECT_EQ(after[f].last_line - after[f].line, before[f].last_line - before[f].line);
                EXPECT_EQ(running_text(moved, after[f]), running_text(built_in, before[f]))
                    << step.text << ": " << before[f].function;
            }
        }
    }

    // A statement over two lines is highlighted whole.
    const layout::Replay replay(layout::parse(joined(trace_lines(4, 2, base64))));
    std::string two_lines(built_in[0].text);
    const auto call = two_lines.find("\\n\", address_of(data + k));");
    ASSERT_NE(call, std::string::npos);
    // 27 is the length of the text searched for above, so exactly that text is replaced, now with
    // a line break after the comma.
    two_lines.replace(call, 27, "\\n\",\n                        address_of(data + k));");
    const std::vector<layout::SourceFile> wrapped{{built_in[0].path, two_lines}, built_in[1]};
    // Step 2 prints an element's address, so its innermost frame, at index 0, is the statement
    // just split.
    const auto frames = layout::Program(wrapped).stack_at(replay, step_at(replay, "2"));
    EXPECT_EQ(frames[0].last_line, frames[0].line + 1);
    // The newline stays in the running text, but the second line's indentation does not.
    EXPECT_EQ(running_text(wrapped, frames[0]),
              "std::printf(\"[1]            %\" PRIxPTR \"\\n\",\naddress_of(data + k));");

    // A statement the trace comes from and the source no longer has is an error, not a wrong line.
    std::string without(built_in[0].text);
    // The replacement is also 8 characters long, so no line or column shifts and the missing text
    // is the only difference.
    without.replace(without.find("\"Array2\""), 8, "\"Array_\"");
    const std::vector<layout::SourceFile> missing{{built_in[0].path, without}, built_in[1]};
    // Built outside the throw checks, so construction must succeed even though a statement is
    // missing; the refusal comes from stack_at.
    const layout::Program without_array2(missing);
    EXPECT_THROW(static_cast<void>(without_array2.stack_at(replay, step_at(replay, "23"))), layout::Refusal);
    // The step before still resolves: a missing statement affects only the steps that need it.
    EXPECT_NO_THROW(static_cast<void>(without_array2.stack_at(replay, step_at(replay, "22"))));

    // So is one moved out of its function into a later one: it is looked
    // for only within the function the trace says printed it.
    std::string moved_out(built_in[0].text);
    // Includes the indentation and the newline, so erasing it removes the whole line and it can be
    // put back elsewhere unchanged.
    const std::string print = "        std::cout << \"Array2\" << std::endl;\n";
    ASSERT_NE(moved_out.find(print), std::string::npos);
    moved_out.erase(moved_out.find(print), print.size());
    // The text is still in the file, so a search of the whole file would find it and the refusal
    // below would not happen.
    moved_out = with_lines_before(moved_out, "if (rows != nullptr) {", print);
    const std::vector<layout::SourceFile> elsewhere{{built_in[0].path, moved_out}, built_in[1]};
    EXPECT_THROW(static_cast<void>(layout::Program(elsewhere).stack_at(replay, step_at(replay, "23"))),
                 layout::Refusal);
}

} // namespace
} // namespace layout_tests
