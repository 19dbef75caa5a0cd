# Bounds for every test: a runaway that prints without end must fail fast and
# leave little on disk. Test commands start through ARRAYS_TEST_LAUNCHER, and
# test executables (GoogleTest's discovered tests among them) through
# arrays_bound_test_executable(). Time limits are in the test presets.
#
# The largest trace the tests print (64 x 64) is about 250 KB; no test writes
# a file anywhere near this size.
set(ARRAYS_TEST_MAX_FILE_BYTES 8388608 CACHE STRING "Largest file a test may write, in bytes")
set(ARRAYS_TEST_TEMP_DIR "${CMAKE_BINARY_DIR}/test-tmp")

if(CMAKE_HOST_UNIX)
    set(ARRAYS_TEST_LAUNCHER sh "${CMAKE_CURRENT_LIST_DIR}/bounded_run.sh" "${ARRAYS_TEST_TEMP_DIR}"
                             ${ARRAYS_TEST_MAX_FILE_BYTES})
else()
    set(ARRAYS_TEST_LAUNCHER "")
endif()

# Runs the target's tests through the launcher, then the emulator, if any.
function(arrays_bound_test_executable target)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${ARRAYS_TEST_LAUNCHER}
                                                                  ${CMAKE_CROSSCOMPILING_EMULATOR})
endfunction()
