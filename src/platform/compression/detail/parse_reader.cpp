/*
 * Walks Huffman-coded deflate blocks symbol by symbol and reports only the position and length of
 * what each symbol yields. BitSource hands out bits to CodeReader, which turns them into symbols
 * once build has set up its counts. For each block read_parse sets both readers, from the fixed
 * lengths or through read_dynamic_codes, then loops until the end-of-block symbol. Running out of
 * input is a sticky flag on the shared BitSource, so callers may test it after several reads.
 */
#include "platform/compression/detail/parse_reader.hpp"

#include <array>
#include <cstddef>

#include "platform/compression/detail/deflate_format.hpp"

namespace tovra::platform::compression::detail {
namespace {

// Bits read least significant first; reading past the end sets `overrun`.
class BitSource {
  public:
    BitSource(std::string_view data, std::uint64_t bit) : data_(data), bit_(bit) {}

    std::uint32_t take(unsigned count) {
        std::uint32_t value = 0;
        for (unsigned index = 0; index < count; ++index) {
            value |= take_bit() << index;
        }
        return value;
    }
    // Past the end the position stays put and the result is zero, so a loop over bits still
    // finishes; `overrun` is never cleared.
    std::uint32_t take_bit() {
        if (bit_ >= std::uint64_t{data_.size()} * 8) {
            overrun = true;
            return 0;
        }
        // Bit 10, for example, is bit 2 of byte 1.
        const auto byte = static_cast<unsigned char>(data_[bit_ >> 3]);
        const std::uint32_t value = (byte >> (bit_ & 7)) & 1U;
        ++bit_;
        return value;
    }
    bool overrun = false;

  private:
    std::string_view data_;
    std::uint64_t bit_;
};

// A canonical code read a bit at a time: the count of codes per length and the symbols in code
// order.
class CodeReader {
  public:
    // False for lengths that over-subscribe the code.
    bool build(const std::uint8_t* lengths, std::size_t count) {
        // The same reader is built again for later blocks, so old counts must go; old entries in
        // `symbols_` do no harm, as the counts bound what read looks up.
        per_length_.fill(0);
        for (std::size_t symbol = 0; symbol < count; ++symbol) {
            ++per_length_[lengths[symbol]];
        }
        int room = 1;
        // `room` is the number of codes still free at each length. Lengths 1, 2, 2 give 1, then 0;
        // three codes of length 1 give 2 - 3 = -1 and fail. Room left over is accepted, and read
        // answers -1 for the missing codes.
        for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
            room = room * 2 - per_length_[length];
            if (room < 0) {
                return false;
            }
        }
        std::array<std::uint16_t, kMaxCodeBits + 2> offsets{};
        for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
            offsets[length + 1] = static_cast<std::uint16_t>(offsets[length] + per_length_[length]);
        }
        for (std::size_t symbol = 0; symbol < count; ++symbol) {
            if (lengths[symbol] != 0) {
                symbols_[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
            }
        }
        return true;
    }

    // The next symbol, or -1 for a code that is not there.
    int read(BitSource& source) const {
        int code = 0;
        int first = 0;
        int index = 0;
        // `first` is the first code of the current length and `index` its place in `symbols_`.
        // With symbols 0, 1, 2 of lengths 2, 1, 2 the order is 1, 0, 2; bits 1, 1 miss at length
        // 1, then give code 3, first 2, index 1, hence entry 2, symbol 2.
        for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
            code |= static_cast<int>(source.take_bit());
            const int count = per_length_[length];
            if (code - first < count) {
                return symbols_[static_cast<std::size_t>(index + code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
            if (source.overrun) {
                return -1;
            }
        }
        return -1;
    }

  private:
    std::array<std::uint16_t, kMaxCodeBits + 1> per_length_{};
    std::array<std::uint16_t, 320> symbols_{};
};

bool read_dynamic_codes(BitSource& source, CodeReader& literals, CodeReader& distances) {
    const std::size_t literal_count = source.take(5) + 257;
    const std::size_t distance_count = source.take(5) + 1;
    const std::size_t listed = source.take(4) + 4;
    std::array<std::uint8_t, kCodeLengthCount> length_lengths{};
    for (std::size_t rank = 0; rank < listed; ++rank) {
        length_lengths[kCodeLengthOrder[rank]] = static_cast<std::uint8_t>(source.take(3));
    }
    CodeReader length_code;
    // The counts are checked before any length is stored, because five bits can ask for 288
    // literal or 32 distance lengths, more than `lengths` is sized for.
    if (literal_count > kLiteralLengthCount || distance_count > kDistanceCount ||
        !length_code.build(length_lengths.data(), kCodeLengthCount)) {
        return false;
    }
    // Both alphabets share one array because a repeat may run from the literal lengths into the
    // distance lengths; they are split at `literal_count` at the end.
    std::array<std::uint8_t, kLiteralLengthCount + kDistanceCount> lengths{};
    std::size_t filled = 0;
    while (filled < literal_count + distance_count) {
        const int symbol = length_code.read(source);
        if (symbol < 0 || source.overrun) {
            return false;
        }
        if (symbol < 16) {
            lengths[filled++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        std::size_t times = 0;
        if (symbol == static_cast<int>(kRepeatPrevious)) {
            if (filled == 0) {
                return false;
            }
            repeated = lengths[filled - 1];
            times = 3 + source.take(2);
        } else if (symbol == static_cast<int>(kRepeatShortZeros)) {
            times = 3 + source.take(3);
        } else {
            times = 11 + source.take(7);
        }
        // A repeat may end exactly at the total but not beyond it, which also keeps the writes
        // inside the array.
        if (filled + times > literal_count + distance_count) {
            return false;
        }
        for (; times > 0; --times) {
            lengths[filled++] = repeated;
        }
    }
    return !source.overrun && literals.build(lengths.data(), literal_count) &&
           distances.build(lengths.data() + literal_count, distance_count);
}

}  // namespace

unsigned block_type_at(std::string_view deflate, std::uint64_t bit) {
    // Skips the final-block flag, the one bit ahead of the type.
    BitSource source(deflate, bit + 1);
    const std::uint32_t type = source.take(2);
    return source.overrun ? 3 : type;
}

bool read_parse(std::string_view deflate, std::uint64_t bit, std::uint64_t position,
                std::uint64_t end_position,
                const std::function<void(std::uint64_t, std::uint32_t)>& symbol) {
    BitSource source(deflate, bit);
    CodeReader literals;
    CodeReader distances;
    std::array<std::uint8_t, 288> fixed_lengths{};
    std::copy(kFixedLiteralLengths.begin(), kFixedLiteralLengths.end(), fixed_lengths.begin());
    std::array<std::uint8_t, kDistanceCount> fixed_distance_lengths{};
    fixed_distance_lengths.fill(kFixedDistanceLength);
    // The end is tested only between blocks: a block that runs past `end_position` ends the loop
    // and fails the last check. An empty stretch succeeds without reading a bit.
    while (position < end_position) {
        const bool last = source.take_bit() != 0;
        const std::uint32_t type = source.take(2);
        if (type == 1) {
            // Built anew each time, since a block with its own codes overwrites the same readers.
            literals.build(fixed_lengths.data(), fixed_lengths.size());
            distances.build(fixed_distance_lengths.data(), kDistanceCount);
        } else if (type != 2 || !read_dynamic_codes(source, literals, distances)) {
            return false;
        }
        for (;;) {
            const int value = literals.read(source);
            if (value < 0 || source.overrun) {
                return false;
            }
            if (value < static_cast<int>(kEndOfBlock)) {
                symbol(position, 1);
                ++position;
                continue;
            }
            if (value == static_cast<int>(kEndOfBlock)) {
                break;
            }
            // Symbol 257 becomes index 0; the fixed code also has symbols 286 and 287, which name
            // no length and are refused here.
            const std::size_t code = static_cast<std::size_t>(value) - kLiteralCount - 1;
            if (code >= kLengthCodeCount) {
                return false;
            }
            const std::uint32_t length = kLengthBase[code] + source.take(kLengthExtra[code]);
            // The distance is decoded only to get past its code and extra bits; its value is
            // neither checked nor reported.
            const int distance_symbol = distances.read(source);
            if (distance_symbol < 0 || distance_symbol >= static_cast<int>(kDistanceCount)) {
                return false;
            }
            (void)source.take(kDistanceExtra[static_cast<std::size_t>(distance_symbol)]);
            // Reported at once, so a caller may already have received symbols when the result
            // turns out false.
            symbol(position, length);
            position += length;
        }
        // No block follows the final one, so the end can no longer be reached.
        if (last && position < end_position) {
            return false;
        }
    }
    return position == end_position && !source.overrun;
}

}  // namespace tovra::platform::compression::detail
