# Writes the traces the program prints into a seed corpus, one file each.
#   -DSEEDS=dir -DRUNS=name=command,...   a command is a |-separated list
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY "${SEEDS}")
string(REPLACE "," ";" RUNS "${RUNS}")
foreach(run IN LISTS RUNS)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${run}")
    set(name "${CMAKE_MATCH_1}")
    string(REPLACE "|" ";" command "${CMAKE_MATCH_2}")
    # The status is the program's own: 1 after a bad index is a trace too.
    execute_process(COMMAND ${command} OUTPUT_FILE "${SEEDS}/${name}.trace" ERROR_QUIET)
endforeach()
