# Runs the program under gdb, recording every line it prints and every call
# of the allocator with the call stack at each, then checks that the page
# array_layout makes of that trace shows the same steps, stacks and live heap.
#
# -DGDB=path -DPYTHON=path -DSTDBUF=path   gdb, Python 3 and coreutils' libstdbuf.so
# -DPROGRAM=path -DARGS=a;b               the program and its arguments
# -DFAIL_AT=n                             make its n-th allocation fail (a fault-injection build)
# -DLAYOUT=path                           array_layout
# -DSOURCE_ROOT=dir                       the tree the program was built from
# -DLOG=path                              where the records, the trace and the page are kept
cmake_minimum_required(VERSION 3.25)
string(REPLACE "\\;" ";" ARGS "${ARGS}")
# A run of R rows of C elements prints 2RC + 2R + 3 lines at most and calls
# the allocator 4R + 2 times: past twice that, it is a runaway.
set(dimensions ${ARGS})
if(NOT dimensions)
    set(dimensions 4 2)
endif()
list(GET dimensions 0 rows)
list(GET dimensions 1 columns)
math(EXPR max_records "2 * (3 * ${rows} * ${columns} + 7 * ${rows} + 5)")
set(gdb_script "${CMAKE_CURRENT_LIST_DIR}/gdb/record_run.py")
set(environment -ex "set environment _STDBUF_O=0" -ex "set environment LD_PRELOAD=${STDBUF}")
if(DEFINED FAIL_AT)
    list(APPEND environment -ex "set environment ARRAY_DEMO_FAIL_AT=${FAIL_AT}")
endif()
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "RECORDS=${LOG}.records" "SOURCE_ROOT=${SOURCE_ROOT}" "MAX_RECORDS=${max_records}"
            "${GDB}" -batch -nx ${environment} -x "${gdb_script}" --args "${PROGRAM}" ${ARGS}
    RESULT_VARIABLE rc
    OUTPUT_FILE "${LOG}.gdb.log"
    ERROR_FILE "${LOG}.gdb.log")
if(NOT rc EQUAL 0 OR NOT EXISTS "${LOG}.records")
    file(READ "${LOG}.gdb.log" log)
    message(FATAL_ERROR "gdb could not record the run (${rc}):\n${log}")
endif()

# The trace is what the program printed under gdb, so that its addresses are
# the ones gdb saw.
execute_process(
    COMMAND "${PYTHON}" -c "import json, sys; sys.stdout.write(''.join(r['text'] + '\\n' for r in map(json.loads, open(sys.argv[1])) if 'text' in r))"
            "${LOG}.records"
    OUTPUT_FILE "${LOG}.trace"
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the trace could not be taken from gdb's records (${rc})")
endif()
execute_process(COMMAND "${LAYOUT}" --html "${LOG}.trace" OUTPUT_FILE "${LOG}.html" ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "array_layout --html refused the trace gdb saw (${rc}): ${err}")
endif()
execute_process(COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/gdb/compare_page.py" "${LOG}.records" "${LOG}.html"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the page's steps differ from gdb's")
endif()
