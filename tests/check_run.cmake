# Runs a program and compares its standard output with an expected trace.
#
# In the expected trace {name} stands for an address: the first line naming it
# binds it, every later line must repeat that address, and different names must
# be different addresses. An address is lowercase hexadecimal with no prefix,
# no leading zero and at most ADDRESS_DIGITS digits.
#
# -DPROGRAM=path           the program, run through -DEMULATOR=... when set
# -DARGS=a;b               its arguments
# -DINPUT=path             what its standard input reads (unset: nothing)
# -DLOG=path               where its output is kept, in LOG.out and LOG.err
# -DEXPECTED=file          the expected standard output (unset: none, but THEN)
# -DHEAD=n                 compare with only the first n expected lines ...
# -DTHEN=a;b               ... followed by these lines
# -DOUTPUT=full|gone       standard output to /dev/full, or to a pipe whose
#                          reader has gone; it is not compared then
# -DEXIT_CODE=n            the exit status the program must end with
# -DSTDERR=regex           what standard error must match (unset: it stays empty)
# -DLINE_END=LF|CRLF       the target platform's line end
# -DADDRESS_DIGITS=n       digits of the widest address: two per pointer byte
# -DMEMCHECK=mode          run under valgrind memcheck, which must find no error
#                          and, by mode: all-freed, every block freed at exit;
#                          none-lost, nothing definitely or indirectly lost
cmake_minimum_required(VERSION 3.25)

# A runaway's output can run to megabytes: show the start of it.
function(shown text variable)
    string(LENGTH "${text}" length)
    if(length GREATER 4000)
        string(SUBSTRING "${text}" 0 4000 text)
        string(APPEND text "\n... (${length} characters in all)\n")
    endif()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

function(fail)
    string(JOIN "" message ${ARGN})
    shown("${out}" out)
    shown("${err}" err)
    message(FATAL_ERROR "${message}\n--- standard output was:\n${out}--- standard error was:\n${err}")
endfunction()

if(DEFINED MEMCHECK)
    # nouserintercepts: the test builds bring their own operator new, which
    # must stay in place.
    set(EMULATOR valgrind --tool=memcheck --leak-check=full --soname-synonyms=somalloc=nouserintercepts
        "--log-file=${LOG}.memcheck")
endif()

# The arguments come with their separators escaped, to stay one -D value.
string(REPLACE "\\;" ";" ARGS "${ARGS}")

# Through files: execute_process would turn CRLF into LF on the way.
set(out "")
set(err "")
# Output that goes nowhere cannot be measured, so a run that writes there is
# bounded in time instead: the largest run ends within a few seconds, and a
# runaway is stopped well before the test's own limit. An emulator is slower.
set(unmeasured_seconds 10)
if(EMULATOR)
    set(unmeasured_seconds 50)
endif()
if(OUTPUT STREQUAL "gone")
    # The reader ends at once; the program then fills the pipe and has its
    # next write refused.
    execute_process(
        COMMAND ${EMULATOR} "${PROGRAM}" ${ARGS}
        COMMAND "${CMAKE_COMMAND}" -E true
        RESULTS_VARIABLE statuses
        ERROR_FILE "${LOG}.err"
        TIMEOUT ${unmeasured_seconds})
    list(GET statuses 0 rc)
elseif(OUTPUT STREQUAL "full")
    execute_process(
        COMMAND ${EMULATOR} "${PROGRAM}" ${ARGS}
        RESULT_VARIABLE rc
        OUTPUT_FILE /dev/full
        ERROR_FILE "${LOG}.err"
        TIMEOUT ${unmeasured_seconds})
else()
    if(NOT DEFINED INPUT)
        set(INPUT /dev/null)
    endif()
    execute_process(
        COMMAND ${EMULATOR} "${PROGRAM}" ${ARGS}
        RESULT_VARIABLE rc
        INPUT_FILE "${INPUT}"
        OUTPUT_FILE "${LOG}.out"
        ERROR_FILE "${LOG}.err")
    file(READ "${LOG}.out" out)
endif()
file(READ "${LOG}.err" err)

if(NOT rc STREQUAL EXIT_CODE)
    fail("exit status ${rc}, expected ${EXIT_CODE}")
endif()
if(DEFINED STDERR)
    if(NOT err MATCHES "${STDERR}")
        fail("standard error does not match '${STDERR}'")
    endif()
elseif(NOT err STREQUAL "")
    fail("standard error is not empty")
endif()

if(DEFINED OUTPUT)
    return()
endif()

# file(READ) drops carriage returns, so the line ends are checked on the bytes.
file(READ "${LOG}.out" bytes HEX)
string(REGEX REPLACE "(..)" " \\1" bytes "${bytes}")
if(LINE_END STREQUAL "CRLF")
    string(REPLACE " 0d 0a" " eol" bytes "${bytes}")
else()
    string(REPLACE " 0a" " eol" bytes "${bytes}")
endif()
if(bytes MATCHES " 0[ad]")
    fail("a line that does not end in ${LINE_END}")
endif()
if(NOT bytes STREQUAL "" AND NOT bytes MATCHES " eol$")
    fail("the last line of the output is not ended")
endif()
string(REGEX REPLACE "\n$" "" body "${out}")
string(REPLACE "\n" ";" actual "${body}")

set(expected "")
if(DEFINED EXPECTED)
    file(STRINGS "${EXPECTED}" expected)
endif()
if(DEFINED HEAD)
    if(HEAD EQUAL 0)
        set(expected "")
    else()
        list(SUBLIST expected 0 ${HEAD} expected)
    endif()
endif()
list(APPEND expected ${THEN})

list(LENGTH actual actual_count)
list(LENGTH expected expected_count)
if(NOT actual_count EQUAL expected_count)
    fail("${actual_count} lines, expected ${expected_count}")
endif()

set(number 0)
foreach(want got IN ZIP_LISTS expected actual)
    math(EXPR number "${number} + 1")
    set(rest "${got}")
    # Walk the expected line: literal text must be there as it stands, each
    # {name} takes the address that stands in its place.
    while(want MATCHES "^([^{]*){([a-z0-9_]+)}(.*)$")
        set(literal "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        set(want "${CMAKE_MATCH_3}")
        string(LENGTH "${literal}" literal_length)
        string(SUBSTRING "${rest}" 0 ${literal_length} head)
        if(NOT head STREQUAL literal)
            fail("line ${number} is '${got}', expected '${literal}' at its start or after an address")
        endif()
        string(SUBSTRING "${rest}" ${literal_length} -1 rest)
        if(NOT rest MATCHES "^([1-9a-f][0-9a-f]*)(.*)$")
            fail("line ${number} is '${got}': no address where {${name}} stands")
        endif()
        set(address "${CMAKE_MATCH_1}")
        set(rest "${CMAKE_MATCH_2}")
        string(LENGTH "${address}" digits)
        if(digits GREATER ADDRESS_DIGITS)
            fail("line ${number}: address ${address} has more than ${ADDRESS_DIGITS} digits")
        endif()
        if(DEFINED address_of_${name})
            if(NOT address STREQUAL address_of_${name})
                fail("line ${number}: {${name}} is ${address} here but ${address_of_${name}} before")
            endif()
        elseif(DEFINED name_of_${address})
            fail("line ${number}: {${name}} is ${address}, the address of {${name_of_${address}}}")
        else()
            set(address_of_${name} "${address}")
            set(name_of_${address} "${name}")
        endif()
    endwhile()
    if(NOT rest STREQUAL want)
        fail("line ${number} is '${got}', expected it to end in '${want}'")
    endif()
endforeach()

if(DEFINED MEMCHECK)
    file(READ "${LOG}.memcheck" report)
    if(NOT report MATCHES "ERROR SUMMARY: 0 errors")
        fail("memcheck found errors:\n${report}")
    endif()
    if(report MATCHES "All heap blocks were freed")
        return()
    endif()
    if(MEMCHECK STREQUAL "all-freed")
        fail("memcheck: blocks left at exit:\n${report}")
    endif()
    if(NOT report MATCHES "definitely lost: 0 bytes" OR NOT report MATCHES "indirectly lost: 0 bytes")
        fail("memcheck: blocks lost:\n${report}")
    endif()
endif()
