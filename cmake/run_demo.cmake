# The demonstration as the demo workflow shows it: runs array_demo, prints its
# trace, then writes the page of that run with array_layout and names it last.
#   cmake -DDEMO=array_demo -DLAYOUT=array_layout -DTRACE=file -DPAGE=file
#         [-DEMULATOR=program] -P run_demo.cmake
cmake_minimum_required(VERSION 3.25)
# The page is this run's or none: an earlier run's left in place, or an
# empty one, would pass for it.
file(REMOVE "${PAGE}")
execute_process(COMMAND ${EMULATOR} "${DEMO}" OUTPUT_FILE "${TRACE}" RESULT_VARIABLE status)
# The trace as the program printed it: a run that ends "Out of index range" is one too.
file(READ "${TRACE}" trace)
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo_append "${trace}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "array_demo exited with status ${status}")
endif()
execute_process(COMMAND ${EMULATOR} "${LAYOUT}" --html "${TRACE}" OUTPUT_FILE "${PAGE}.part" RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
    file(REMOVE "${PAGE}.part")
    message(FATAL_ERROR "array_layout could not write the page of this run (status ${status}): no page was written")
endif()
file(RENAME "${PAGE}.part" "${PAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "The page of this run, to open in a browser: ${PAGE}")
