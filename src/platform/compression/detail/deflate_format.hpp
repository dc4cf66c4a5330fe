#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// The alphabets of the deflate format (RFC 1951) and the parameters of zlib's level-1 encoder.
namespace tovra::platform::compression::detail {

// Matcher parameters: a 32 KB window over a 64 KB buffer, hashes of 15 bits over three bytes,
// at most four candidates per position, a candidate of 8 bytes or more taken at once, and the
// positions inside a match inserted only when the match is at most 4 bytes long.
inline constexpr std::uint32_t kWindowBytes = 32768;
inline constexpr std::uint32_t kWindowMask = kWindowBytes - 1;
inline constexpr std::uint32_t kMinMatch = 3;
inline constexpr std::uint32_t kMaxMatch = 258;
inline constexpr std::uint32_t kMinLookahead = kMaxMatch + kMinMatch + 1;
inline constexpr std::uint32_t kMaxDistance = kWindowBytes - kMinLookahead;
inline constexpr std::uint32_t kHashSize = 32768;
inline constexpr std::uint32_t kHashMask = kHashSize - 1;
inline constexpr std::uint32_t kHashShift = 5;
inline constexpr std::uint32_t kChainLength = 4;
inline constexpr std::uint32_t kNiceLength = 8;
inline constexpr std::uint32_t kInsertLimit = 4;
// A block ends after this many symbols (a 16 K symbol buffer, one entry short).
inline constexpr std::size_t kBlockSymbols = 16383;

inline constexpr std::size_t kLiteralCount = 256;
inline constexpr std::size_t kEndOfBlock = 256;
inline constexpr std::size_t kLengthCodeCount = 29;
inline constexpr std::size_t kLiteralLengthCount = kLiteralCount + 1 + kLengthCodeCount;  // 286
inline constexpr std::size_t kDistanceCount = 30;
inline constexpr std::size_t kCodeLengthCount = 19;
inline constexpr unsigned kMaxCodeBits = 15;
inline constexpr unsigned kMaxCodeLengthBits = 7;

// Symbols of the code-length alphabet: repeat the previous length 3 to 6 times, zeros 3 to 10
// times, zeros 11 to 138 times.
inline constexpr unsigned kRepeatPrevious = 16;
inline constexpr unsigned kRepeatShortZeros = 17;
inline constexpr unsigned kRepeatLongZeros = 18;

inline constexpr std::array<std::uint16_t, kLengthCodeCount> kLengthBase{
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<std::uint8_t, kLengthCodeCount> kLengthExtra{
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<std::uint16_t, kDistanceCount> kDistanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<std::uint8_t, kDistanceCount> kDistanceExtra{
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr std::array<std::uint8_t, kCodeLengthCount> kCodeLengthExtra{
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// The order in which a dynamic block lists the lengths of the code-length code.
inline constexpr std::array<std::uint8_t, kCodeLengthCount> kCodeLengthOrder{
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The length code (0 to 28, before adding 257) of a match length minus 3. Length 258 has a code
// of its own even though code 27's extra bits could reach it.
inline constexpr std::array<std::uint8_t, 256> kLengthCodeOf = [] {
    std::array<std::uint8_t, 256> codes{};
    for (std::size_t code = 0; code + 1 < kLengthCodeCount; ++code) {
        for (std::size_t k = 0; k < (std::size_t{1} << kLengthExtra[code]); ++k) {
            const std::size_t length = kLengthBase[code] + k;
            if (length <= kMaxMatch) {
                codes[length - kMinMatch] = static_cast<std::uint8_t>(code);
            }
        }
    }
    codes[kMaxMatch - kMinMatch] = kLengthCodeCount - 1;
    return codes;
}();

// The distance code of a distance (1 to 32768).
constexpr unsigned distance_code(std::uint32_t distance) {
    const std::uint32_t offset = distance - 1;
    if (offset < 4) {
        return offset;
    }
    const unsigned top = static_cast<unsigned>(std::bit_width(offset)) - 1;
    return 2 * top + ((offset >> (top - 1)) & 1U);
}

// The code lengths of the fixed codes.
inline constexpr std::array<std::uint8_t, 288> kFixedLiteralLengths = [] {
    std::array<std::uint8_t, 288> lengths{};
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
    return lengths;
}();
inline constexpr std::uint8_t kFixedDistanceLength = 5;

}  // namespace tovra::platform::compression::detail
