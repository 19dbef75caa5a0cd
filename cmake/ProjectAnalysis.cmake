# Static checks as build targets: cppcheck over the compilation database, and
# clang-format in check mode over every source. clang-tidy runs with each
# compile when CMAKE_CXX_CLANG_TIDY is set.
find_program(CPPCHECK cppcheck REQUIRED)
find_program(CLANG_FORMAT clang-format REQUIRED)

add_custom_target(cppcheck
    COMMAND "${CPPCHECK}" "--project=${CMAKE_BINARY_DIR}/compile_commands.json"
            --enable=warning,style,performance,portability --std=c++20 --library=googletest
            --inline-suppr --suppress=missingIncludeSystem --error-exitcode=1 --quiet
            # Tables of test cases are read through GetParam(), which cppcheck does not follow.
            "--suppress=unusedStructMember:${PROJECT_SOURCE_DIR}/tests/*"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    USES_TERMINAL
    COMMENT "cppcheck")

file(GLOB_RECURSE formatted_sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/*.[ch]pp" "${PROJECT_SOURCE_DIR}/tests/*.[ch]pp"
    "${PROJECT_SOURCE_DIR}/bench/*.[ch]pp" "${PROJECT_SOURCE_DIR}/tools/*.[ch]pp")
add_custom_target(format_check
    COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${formatted_sources}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    USES_TERMINAL
    COMMENT "clang-format check")
