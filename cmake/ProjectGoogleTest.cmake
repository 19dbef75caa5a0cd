# GoogleTest: the installed package, or, for a target it was not built for
# (32-bit Linux, Windows), built here from the system's googletest sources.
set(ARRAYS_GOOGLETEST_SOURCE "" CACHE PATH "Build GoogleTest from these sources, not the installed package")

if(ARRAYS_GOOGLETEST_SOURCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory("${ARRAYS_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    # Its own code is not ours to hold to our warning set.
    set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF CXX_CLANG_TIDY "")
    # Nor to the sanitizers, as the installed package is not: under them it
    # builds in two and a half times as long.
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(gtest PRIVATE -fno-sanitize=all)
        target_compile_options(gtest_main PRIVATE -fno-sanitize=all)
    endif()
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# A GoogleTest program's cases as CTest tests: one each where a process is
# cheap; under an emulator (qemu, Wine), where starting the program takes
# longer than most of its cases, the whole program as one test, which names
# every case that fails.
function(arrays_add_gtest_cases target)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES TIMEOUT 300)
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
    endif()
endfunction()
