# embed_bytes(FILE NAME VARIABLE): C++ that defines NAME, a constexpr
# std::array<char, N> holding FILE's bytes as they stand. An array, not a
# string literal: compilers need take no literal longer than 65,536
# characters, and clang's -Woverlength-strings refuses one.
function(embed_bytes file name variable)
    file(READ "${file}" bytes HEX)
    string(LENGTH "${bytes}" digits)
    math(EXPR length "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," characters "${bytes}")
    set(${variable} "constexpr std::array<char, ${length}> ${name}{${characters}};\n" PARENT_SCOPE)
endfunction()
