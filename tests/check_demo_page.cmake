# The demo workflow's script leaves this run's page or none: never an
# earlier run's, never an empty or half-written one.
#   cmake -DDEMO=program -DLAYOUT=program [-DEMULATOR=program] -DDIR=folder
#         -DEXPECT=page|none -DSCRIPT=run_demo.cmake -P check_demo_page.cmake
cmake_minimum_required(VERSION 3.25)
set(page "${DIR}/run.html")
file(MAKE_DIRECTORY "${DIR}")
file(WRITE "${page}" "an earlier run's page")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DDEMO=${DEMO}" "-DLAYOUT=${LAYOUT}" "-DEMULATOR=${EMULATOR}"
                        "-DTRACE=${DIR}/run.trace" "-DPAGE=${page}" -P "${SCRIPT}"
                OUTPUT_QUIET ERROR_VARIABLE said RESULT_VARIABLE status)
if(EXISTS "${page}.part")
    message(FATAL_ERROR "a half-written page is left: ${page}.part")
endif()
if(EXPECT STREQUAL "page")
    file(READ "${page}" text LIMIT 64)
    if(NOT status EQUAL 0 OR NOT text MATCHES "^<!DOCTYPE html>")
        message(FATAL_ERROR "expected this run's page, got status ${status} and \"${text}\": ${said}")
    endif()
elseif(status EQUAL 0 OR EXISTS "${page}")
    message(FATAL_ERROR "expected a failure and no page, got status ${status}, page there: ${said}")
elseif(NOT said MATCHES "no page was|exited with status")
    message(FATAL_ERROR "the failure does not say why there is no page: ${said}")
endif()
