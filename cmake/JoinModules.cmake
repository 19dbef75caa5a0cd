# join_modules(OUTPUT file MODULES first.js second.js ...): the page's script
# modules joined, in the order given, into the one classic script a page
# inlines: each module's import lines dropped and its exports made plain
# declarations, all in one function scope, so that the page keeps one
# Content-Security-Policy digest. Each module imports what it uses from the
# modules given before or after it; a name declared twice fails in the
# browser, and ESLint reads the modules as modules.
function(join_modules)
    cmake_parse_arguments(PARSE_ARGV 0 join "" "OUTPUT" "MODULES")
    set(joined "'use strict';\n// Made by the build from the modules in assets/page: edit those.\n(() => {\n")
    foreach(module IN LISTS join_MODULES)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${module}")
        file(READ "${module}" text)
        string(PREPEND text "\n")
        # An import ends at its semicolon, on its line or a later one.
        string(REGEX REPLACE "\nimport [^;]*;" "" text "${text}")
        string(REGEX REPLACE "\nexport (const|let|function|class) " "\n\\1 " text "${text}")
        if(text MATCHES "\n[ ]*(import|export)[ {*]")
            message(FATAL_ERROR "${module}: an import or export the build cannot join: export only declarations")
        endif()
        get_filename_component(name "${module}" NAME)
        string(APPEND joined "\n// ${name}${text}")
    endforeach()
    string(APPEND joined "})();\n")
    file(WRITE "${join_OUTPUT}" "${joined}")
endfunction()
