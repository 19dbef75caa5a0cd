#ifndef LAYOUT_DIGEST_HPP
#define LAYOUT_DIGEST_HPP

#include <string>
#include <string_view>

namespace layout {

// The SHA-256 digest of the bytes, in base64: the form a Content-Security-Policy
// hash source takes, 'sha256-<this>'.
std::string sha256_base64(std::string_view bytes);

} // namespace layout

#endif
