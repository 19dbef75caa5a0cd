# sha256_base64(FILE VARIABLE): the SHA-256 digest of FILE in base64, the form
# a Content-Security-Policy hash source takes ('sha256-<digest>').
function(sha256_base64 file variable)
    set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
    file(SHA256 "${file}" hex)
    # 32 bytes: ten groups of three bytes, four characters each, then two bytes
    # padded to a group of three with one '='.
    string(APPEND hex "00")
    set(encoded "")
    foreach(offset RANGE 0 60 6)
        string(SUBSTRING "${hex}" ${offset} 6 group)
        math(EXPR bits "0x${group}")
        foreach(shift IN ITEMS 18 12 6 0)
            math(EXPR index "(${bits} >> ${shift}) & 63")
            string(SUBSTRING "${alphabet}" ${index} 1 character)
            string(APPEND encoded "${character}")
        endforeach()
    endforeach()
    string(SUBSTRING "${encoded}" 0 43 encoded)
    set(${variable} "${encoded}=" PARENT_SCOPE)
endfunction()
