# Runs a program, feeds its trace to array_layout, and checks what it says; or,
# with -DDOT, renders the picture such a run left behind.
#
# -DPROGRAM=path -DEMULATOR=...  the program, and what target programs run under
# -DARGS=a;b                     its arguments
# -DEXIT_CODE=n                  the status it must end with
# -DLAYOUT=path                  array_layout
# -DLOG=path                     where the trace and the pictures are kept
# -DSUMMARY=text                 what `array_layout --check` must print; the
#                                DOT and a page of at most 5 MB must follow
# -DREFUSED=regex                or: how `array_layout --check` must refuse the trace
# -DDOT=path                     Graphviz dot: render LOG.dot into LOG.svg instead
cmake_minimum_required(VERSION 3.25)

function(fail)
    string(JOIN "" message ${ARGN})
    message(FATAL_ERROR "${message}")
endfunction()

if(DEFINED DOT)
    # A warning from dot (a missing font, say) is the machine's business, not a fault.
    execute_process(COMMAND "${DOT}" -Tsvg "${LOG}.dot" -o "${LOG}.svg" RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        fail("dot could not render the picture (${rc}):\n${err}")
    endif()
    file(READ "${LOG}.svg" svg)
    if(NOT svg MATCHES "<svg")
        fail("dot wrote no SVG")
    endif()
    return()
endif()

# Through a file, so that the trace keeps its line ends.
string(REPLACE "\\;" ";" ARGS "${ARGS}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${ARGS} OUTPUT_FILE "${LOG}.trace" ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc STREQUAL EXIT_CODE)
    fail("the program ended with '${rc}', expected ${EXIT_CODE}")
endif()

# The summary, reading the trace from standard input; or its refusal.
execute_process(
    COMMAND ${EMULATOR} "${LAYOUT}" --check
    INPUT_FILE "${LOG}.trace"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE summary
    ERROR_VARIABLE err)
if(DEFINED REFUSED)
    if(NOT rc EQUAL 1 OR NOT summary STREQUAL "" OR NOT err MATCHES "${REFUSED}")
        fail("array_layout --check exited with ${rc}, said '${summary}' and '${err}', expected a refusal")
    endif()
    return()
endif()
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    fail("array_layout --check exited with ${rc}:\n${err}")
endif()
if(NOT summary STREQUAL "${SUMMARY}\n")
    fail("array_layout --check said '${summary}', expected '${SUMMARY}'")
endif()

# The picture, reading the trace from the file named.
execute_process(
    COMMAND ${EMULATOR} "${LAYOUT}" "${LOG}.trace"
    RESULT_VARIABLE rc
    OUTPUT_FILE "${LOG}.dot"
    ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    fail("array_layout exited with ${rc}:\n${err}")
endif()
file(READ "${LOG}.dot" dot)
if(NOT dot MATCHES "^digraph layout {\n.*\n}\r?\n$")
    fail("array_layout wrote no whole DOT graph:\n${dot}")
endif()

# The page, from standard input again: whole, and small enough to step through.
execute_process(
    COMMAND ${EMULATOR} "${LAYOUT}" --html
    INPUT_FILE "${LOG}.trace"
    RESULT_VARIABLE rc
    OUTPUT_FILE "${LOG}.html"
    ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    fail("array_layout --html exited with ${rc}:\n${err}")
endif()
file(SIZE "${LOG}.html" page_bytes)
if(page_bytes GREATER 5242880)
    fail("the page has ${page_bytes} bytes, more than 5 MB")
endif()
file(READ "${LOG}.html" page)
if(NOT page MATCHES "^<!DOCTYPE html>\r?\n.*</html>\r?\n$")
    fail("array_layout --html wrote no whole page")
endif()
