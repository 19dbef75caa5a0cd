/*
 * Hashes a whole in-memory message with SHA-256 and returns the result as base64 text.
 * sha256_base64 pads a copy of the input to a multiple of 64 bytes, then passes the blocks in
 * order to compress, which folds each one into the same eight-word hash. The final words are
 * written out high byte first as 32 bytes, and base64 turns those into 44 characters ending in one
 * '='. Nothing is kept between calls.
 */
#include "digest.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace layout {

// The rotation amounts, shifts and sizes below are those of the standard.
// NOLINTBEGIN(cppcoreguidelines-avoid-magic-numbers,readability-magic-numbers)
namespace {

// FIPS 180-4: the first 32 bits of the fractional parts of the cube roots of
// the first 64 primes, and of the square roots of the first 8.
constexpr std::array<std::uint32_t, 64> round_constants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
constexpr std::array<std::uint32_t, 8> initial_hash = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr std::size_t block_size = 64;
constexpr std::size_t length_size = 8;
constexpr unsigned char padding_start = 0x80;
constexpr unsigned byte_bits = 8;
constexpr std::uint32_t byte_mask = 0xff;

// n must stay between 1 and 31, since 0 would shift by the full 32 bits, which is undefined; the
// calls below use 2 to 25.
constexpr std::uint32_t rotr(std::uint32_t x, unsigned n)
{
    return (x >> n) | (x << (32U - n));
}

// Reads exactly 64 bytes from block and updates hash in place, so each result depends on all the
// blocks before it.
void compress(std::array<std::uint32_t, 8>& hash, const unsigned char* block)
{
    std::array<std::uint32_t, 64> w{};
    for (std::size_t t = 0; t < 16; ++t) {
        w.at(t) = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            // Words are read high byte first whatever the host's byte order: 61 62 63 80 becomes
            // 0x61626380.
            w.at(t) = (w.at(t) << byte_bits) | block[4 * t + b]; // NOLINT(*-pointer-arithmetic)
        }
    }
    for (std::size_t t = 16; t < 64; ++t) {
        const std::uint32_t s0 = rotr(w.at(t - 15), 7) ^ rotr(w.at(t - 15), 18) ^ (w.at(t - 15) >> 3U);
        const std::uint32_t s1 = rotr(w.at(t - 2), 17) ^ rotr(w.at(t - 2), 19) ^ (w.at(t - 2) >> 10U);
        w.at(t) = w.at(t - 16) + s0 + w.at(t - 7) + s1;
    }
    // These are copies; hash keeps its old values because the rounds' result is added to them at
    // the end.
    auto [a, b, c, d, e, f, g, h] = hash;
    for (std::size_t t = 0; t < 64; ++t) {
        const std::uint32_t t1 =
            h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + round_constants.at(t) + w.at(t);
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The shift runs from h down so that each variable takes its neighbour's value before that
        // is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> next = {a, b, c, d, e, f, g, h};
    for (std::size_t i = 0; i < hash.size(); ++i) {
        hash.at(i) += next.at(i);
    }
}

std::string base64(const std::string& bytes)
{
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr std::uint32_t six_bits = 0x3f;
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i); // bytes in this group
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            group <<= byte_bits;
            if (k < n) {
                // Without the cast, a byte above 0x7f could be sign-extended where char is signed
                // and spoil the higher bits of the group.
                group |= static_cast<unsigned char>(bytes[i + k]);
            }
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // n bytes fill n + 1 characters and the rest is '='. The single byte 'M' (0x4d) gives
            // group 0x4d0000, hence indexes 19 and 16, and "TQ==".
            out += k <= n ? alphabet[(group >> (18 - 6 * k)) & six_bits] : '=';
        }
    }
    return out;
}

} // namespace

std::string sha256_base64(std::string_view bytes)
{
    std::string message(bytes);
    // Taken before padding, because the trailer must hold the length of the input alone.
    const std::uint64_t bit_length = static_cast<std::uint64_t>(message.size()) * byte_bits;
    message += static_cast<char>(padding_start);
    // Stops at 56 bytes past a block boundary, leaving room for the length. A 3-byte input ends as
    // one block; a 56-byte input has no room left after the marker and grows to two.
    while (message.size() % block_size != block_size - length_size) {
        message += '\0';
    }
    for (std::size_t k = length_size; k-- > 0;) {
        message += static_cast<char>((bit_length >> (byte_bits * k)) & byte_mask);
    }

    std::array<std::uint32_t, 8> hash = initial_hash;
    for (std::size_t at = 0; at < message.size(); at += block_size) {
        compress(hash, reinterpret_cast<const unsigned char*>(message.data() + at)); // NOLINT(*-reinterpret-cast)
    }
    std::string digest;
    for (const std::uint32_t word : hash) {
        for (std::size_t k = 4; k-- > 0;) {
            digest += static_cast<char>((word >> (byte_bits * k)) & byte_mask);
        }
    }
    return base64(digest);
}

// NOLINTEND(cppcoreguidelines-avoid-magic-numbers,readability-magic-numbers)

} // namespace layout
