#include "platform/compression/inflate.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "platform/compression/detail/deflate_format.hpp"

namespace tovra::platform::compression {
namespace detail::inflating {

// A decoding table entry: the bits the symbol takes, its code and the extra bits after it
// (bits 0-7), the code's own length (bits 8-11), what the symbol is (bits 12-15) and its value
// (bits 16-31: a literal byte, or the base of a length or distance).
enum Kind : std::uint32_t {
    kLiteral = 0,
    kLength = 1,
    kEnd = 2,
    kLong = 3,     // a code longer than the table's index: decoded bit by bit
    kInvalid = 4,  // a bit pattern that names no symbol
};

// What a symbol means, before the length of its code is added (with_code).
constexpr std::uint32_t entry(std::uint32_t kind, std::uint32_t value, std::uint32_t extra) {
    return (value << 16) | (kind << 12) | extra;
}
constexpr std::uint32_t with_code(std::uint32_t meaning, unsigned length) {
    return meaning + length + (length << 8);
}
constexpr unsigned total_bits(std::uint32_t e) {
    return e & 0xFFU;
}
constexpr unsigned code_bits(std::uint32_t e) {
    return (e >> 8) & 15U;
}
constexpr std::uint32_t kind_of(std::uint32_t e) {
    return (e >> 12) & 15U;
}
constexpr std::uint32_t value_of(std::uint32_t e) {
    return e >> 16;
}
constexpr std::uint32_t kNoSymbol = with_code(entry(kInvalid, 0, 0), 1);

constexpr unsigned kLiteralTableBits = 11;
constexpr unsigned kDistanceTableBits = 9;
constexpr unsigned kCodeLengthTableBits = 7;  // every code-length code fits

// What each symbol of an alphabet decodes to, its code length apart.
constexpr std::array<std::uint32_t, 288> kLiteralSymbols = [] {
    std::array<std::uint32_t, 288> symbols{};
    for (std::uint32_t s = 0; s < 256; ++s) {
        symbols[s] = entry(kLiteral, s, 0);
    }
    symbols[256] = entry(kEnd, 0, 0);
    for (std::uint32_t c = 0; c < kLengthCodeCount; ++c) {
        symbols[257 + c] = entry(kLength, kLengthBase[c], kLengthExtra[c]);
    }
    symbols[286] = symbols[287] = entry(kInvalid, 0, 0);  // only the fixed code has them
    return symbols;
}();
constexpr std::array<std::uint32_t, 32> kDistanceSymbols = [] {
    std::array<std::uint32_t, 32> symbols{};
    for (std::uint32_t c = 0; c < kDistanceCount; ++c) {
        symbols[c] = entry(kLength, kDistanceBase[c], kDistanceExtra[c]);
    }
    symbols[30] = symbols[31] = entry(kInvalid, 0, 0);  // only the fixed code has them
    return symbols;
}();
constexpr std::array<std::uint32_t, 19> kCodeLengthSymbols = [] {
    std::array<std::uint32_t, 19> symbols{};
    for (std::uint32_t s = 0; s < 19; ++s) {
        symbols[s] = entry(kLiteral, s, kCodeLengthExtra[s]);
    }
    return symbols;
}();

// A canonical Huffman code: a table indexed by the next `bits` bits of input for the codes that
// fit, and the codes in canonical order for the longer ones.
template <unsigned Bits, std::size_t Symbols>
struct Code {
    std::array<std::uint32_t, std::size_t{1} << Bits> table;
    std::array<std::uint16_t, 16> count;
    std::array<std::uint16_t, Symbols> sorted;
    const std::uint32_t* meaning = nullptr;
};
using LiteralCode = Code<kLiteralTableBits, 288>;
using DistanceCode = Code<kDistanceTableBits, 32>;
using CodeLengthCode = Code<kCodeLengthTableBits, 19>;

enum class CodeUse { code_lengths, literals, distances };

std::uint32_t reversed(std::uint32_t code, unsigned length) {
    std::uint32_t out = 0;
    for (unsigned i = 0; i < length; ++i) {
        out = (out << 1) | ((code >> i) & 1U);
    }
    return out;
}

// Builds the code of `lengths`, as zlib judges a set of lengths: over-subscribed sets fail, and
// incomplete ones too, except a set whose codes are all one bit long among literals and
// distances (its missing code names no symbol); a distance code may have no codes at all.
template <unsigned Bits, std::size_t Symbols>
bool build(Code<Bits, Symbols>& code, const std::uint8_t* lengths, std::size_t n, CodeUse use,
           const std::uint32_t* meaning) {
    code.meaning = meaning;
    code.count.fill(0);
    for (std::size_t s = 0; s < n; ++s) {
        ++code.count[lengths[s]];
    }
    code.count[0] = 0;
    unsigned longest = 0;
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
        if (code.count[length] != 0) {
            longest = length;
        }
    }
    code.table.fill(kNoSymbol);
    if (longest == 0) {
        return use == CodeUse::distances;
    }
    int left = 1;
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
        left = (left << 1) - code.count[length];
        if (left < 0) {
            return false;
        }
    }
    if (left > 0 && (use == CodeUse::code_lengths || longest != 1)) {
        return false;
    }
    // Where each length's symbols begin in canonical order, and each length's first code.
    std::array<std::uint16_t, 16> offset{};
    std::array<std::uint32_t, 16> next{};
    std::uint32_t first = 0;
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
        offset[length] = static_cast<std::uint16_t>(offset[length - 1] + code.count[length - 1]);
        first = (first + code.count[length - 1]) << 1;
        next[length] = first;
    }
    for (std::size_t s = 0; s < n; ++s) {
        const unsigned length = lengths[s];
        if (length == 0) {
            continue;
        }
        code.sorted[offset[length]++] = static_cast<std::uint16_t>(s);
        const std::uint32_t pattern = reversed(next[length]++, length);
        if (length <= Bits) {
            const std::uint32_t e = with_code(meaning[s], length);
            for (std::uint32_t i = pattern; i < (std::uint32_t{1} << Bits); i += 1U << length) {
                code.table[i] = e;
            }
        } else {
            code.table[pattern & ((1U << Bits) - 1)] = with_code(entry(kLong, 0, 0), Bits);
        }
    }
    return true;
}

// Reads deflate data a bit at a time from a 64-bit buffer. Past the end of the input it reads
// zero bytes, which it counts: the data stops short when any of them is consumed.
class BitReader {
  public:
    explicit BitReader(std::string_view data)
        : begin_(reinterpret_cast<const unsigned char*>(data.data())),
          next_(begin_),
          end_(begin_ + data.size()) {}

    // At least 56 bits in the buffer.
    void refill() {
        if (end_ - next_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, next_, 8);
            if constexpr (std::endian::native == std::endian::big) {
                word = __builtin_bswap64(word);
            }
            buffer_ |= word << count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            if (next_ < end_) {
                buffer_ |= std::uint64_t{*next_++} << count_;
            } else {
                ++overrun_;
            }
            count_ += 8;
        }
    }
    bool fast() const { return end_ - next_ >= 16; }
    std::uint64_t peek() const { return buffer_; }
    std::uint32_t peek(unsigned bits) const {
        return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << bits) - 1));
    }
    void drop(unsigned bits) {
        buffer_ >>= bits;
        count_ -= bits;
    }
    // The extra bits behind the code of entry `e`, the code and they consumed.
    std::uint32_t extra(std::uint32_t e) {
        const unsigned total = total_bits(e);
        const auto value = static_cast<std::uint32_t>(
            (buffer_ & ((std::uint64_t{1} << total) - 1)) >> code_bits(e));
        drop(total);
        return value;
    }
    std::uint32_t take(unsigned bits) {
        const std::uint32_t value = peek(bits);
        drop(bits);
        return value;
    }
    // Drops the bits up to the next byte boundary.
    void align() { drop(count_ & 7U); }
    unsigned buffered() const { return count_; }
    // More zero bytes read past the end than the buffer can hold: the data has certainly
    // stopped short.
    bool overran() const { return overrun_ > 8; }
    // Bits consumed from the start of the data, virtual zero bytes included.
    std::uint64_t consumed_bits() const {
        return (static_cast<std::uint64_t>(next_ - begin_) + overrun_) * 8 - count_;
    }
    std::uint64_t size_bits() const { return static_cast<std::uint64_t>(end_ - begin_) * 8; }
    // Hands the bytes still buffered whole to a stored block, then reads from the input itself:
    // copies `length` bytes to `out`; false when the input has fewer.
    bool copy_bytes(unsigned char* out, std::size_t length) {
        while (length > 0 && count_ >= 8) {
            *out++ = static_cast<unsigned char>(buffer_);
            drop(8);
            --length;
        }
        if (length == 0) {
            return true;
        }
        // The buffer is empty (the block began at a byte boundary); what it holds beyond its
        // count is the start of the bytes at next_, which are read below instead.
        buffer_ = 0;
        if (overrun_ > 0 || static_cast<std::size_t>(end_ - next_) < length) {
            return false;
        }
        std::memcpy(out, next_, length);
        next_ += length;
        return true;
    }

  private:
    const unsigned char* begin_;
    const unsigned char* next_;
    const unsigned char* end_;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
    std::uint64_t overrun_ = 0;
};

// Decodes a code longer than the table's index, bit by bit (at most 15 bits in the buffer).
template <unsigned Bits, std::size_t Symbols>
std::uint32_t decode_long(const Code<Bits, Symbols>& code, std::uint64_t bits) {
    std::int32_t pattern = 0;
    std::int32_t first = 0;
    std::int32_t index = 0;
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
        pattern |= static_cast<std::int32_t>((bits >> (length - 1)) & 1U);
        const std::int32_t count = code.count[length];
        if (pattern - count < first) {
            return with_code(
                code.meaning[code.sorted[static_cast<std::size_t>(index + pattern - first)]],
                length);
        }
        index += count;
        first = (first + count) << 1;
        pattern <<= 1;
    }
    return kNoSymbol;
}

// The entry of the next symbol; the reader must hold at least 15 bits.
template <unsigned Bits, std::size_t Symbols>
inline std::uint32_t next_symbol(const Code<Bits, Symbols>& code, const BitReader& reader) {
    const std::uint32_t e = code.table[reader.peek(Bits)];
    return kind_of(e) == kLong ? decode_long(code, reader.peek()) : e;
}

const LiteralCode& fixed_literals() {
    static const LiteralCode code = [] {
        LiteralCode built{};
        (void)build(built, kFixedLiteralLengths.data(), 288, CodeUse::literals,
                    kLiteralSymbols.data());
        return built;
    }();
    return code;
}

const DistanceCode& fixed_distances() {
    static const DistanceCode code = [] {
        DistanceCode built{};
        std::array<std::uint8_t, 32> lengths{};
        lengths.fill(kFixedDistanceLength);
        (void)build(built, lengths.data(), 32, CodeUse::distances, kDistanceSymbols.data());
        return built;
    }();
    return code;
}

// Reads the codes of a dynamic block.
bool read_dynamic_codes(BitReader& reader, LiteralCode& literals, DistanceCode& distances) {
    reader.refill();
    const unsigned literal_count = reader.take(5) + 257;
    const unsigned distance_count = reader.take(5) + 1;
    const unsigned length_count = reader.take(4) + 4;
    if (literal_count > kLiteralLengthCount || distance_count > kDistanceCount) {
        return false;
    }
    std::array<std::uint8_t, kCodeLengthCount> code_lengths{};
    for (unsigned i = 0; i < length_count; ++i) {
        reader.refill();
        code_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(reader.take(3));
    }
    CodeLengthCode length_code{};
    if (!build(length_code, code_lengths.data(), kCodeLengthCount, CodeUse::code_lengths,
               kCodeLengthSymbols.data())) {
        return false;
    }
    std::array<std::uint8_t, kLiteralLengthCount + kDistanceCount> lengths{};
    const unsigned total = literal_count + distance_count;
    unsigned have = 0;
    while (have < total) {
        reader.refill();
        if (reader.overran()) {
            return false;
        }
        const std::uint32_t e = length_code.table[reader.peek(kCodeLengthTableBits)];
        reader.drop(code_bits(e));
        const std::uint32_t symbol = value_of(e);
        if (symbol < kRepeatPrevious) {
            lengths[have++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        unsigned times = 0;
        if (symbol == kRepeatPrevious) {
            if (have == 0) {
                return false;
            }
            repeated = lengths[have - 1];
            times = 3 + reader.take(2);
        } else if (symbol == kRepeatShortZeros) {
            times = 3 + reader.take(3);
        } else {
            times = 11 + reader.take(7);
        }
        if (have + times > total) {
            return false;
        }
        std::memset(lengths.data() + have, repeated, times);
        have += times;
    }
    if (lengths[kEndOfBlock] == 0) {
        return false;
    }
    return build(literals, lengths.data(), literal_count, CodeUse::literals,
                 kLiteralSymbols.data()) &&
           build(distances, lengths.data() + literal_count, distance_count, CodeUse::distances,
                 kDistanceSymbols.data());
}

enum class BlockEnd { ended, no_room, damaged };

// Copies a match of `length` bytes from `distance` back. With `spare`, up to 15 bytes beyond the
// match may be written (they are written over later or lie past the document).
inline void copy_match(unsigned char* out, std::uint32_t distance, std::uint32_t length,
                       bool spare) {
    const unsigned char* from = out - distance;
    if (spare && distance >= 16) {
        unsigned char* const stop = out + length;
        do {
            unsigned char word[16];
            std::memcpy(word, from, 16);
            std::memcpy(out, word, 16);
            from += 16;
            out += 16;
        } while (out < stop);
    } else if (spare && distance >= 8) {
        unsigned char* const stop = out + length;
        do {
            std::uint64_t word;
            std::memcpy(&word, from, 8);
            std::memcpy(out, &word, 8);
            from += 8;
            out += 8;
        } while (out < stop);
    } else if (distance == 1) {
        std::memset(out, *from, length);
    } else {
        for (std::uint32_t i = 0; i < length; ++i) {
            out[i] = from[i];
        }
    }
}

// Decodes the symbols of one Huffman-coded block.
template <class Literals, class Distances>
BlockEnd decode_block(BitReader& shared_reader, const Literals& literals,
                      const Distances& distances, unsigned char* const begin,
                      unsigned char*& shared_out, unsigned char* const end) {
    // Room for the longest match and the spare bytes of a copy in words.
    constexpr std::ptrdiff_t kFastRoom = kMaxMatch + 16;
    // Local copies, which the bytes written cannot alias: they stay in registers.
    BitReader reader = shared_reader;
    unsigned char* out = shared_out;
    const auto leave = [&](BlockEnd how) {
        shared_reader = reader;
        shared_out = out;
        return how;
    };
    for (;;) {
        std::uint32_t e;
        if (reader.fast() && end - out >= kFastRoom) {
            reader.refill();
            e = next_symbol(literals, reader);
            if (kind_of(e) == kLiteral) {
                reader.drop(total_bits(e));
                *out++ = static_cast<unsigned char>(value_of(e));
                // At least 41 bits are left: one more literal needs no refill.
                e = next_symbol(literals, reader);
                if (kind_of(e) == kLiteral) {
                    reader.drop(total_bits(e));
                    *out++ = static_cast<unsigned char>(value_of(e));
                    continue;
                }
                reader.refill();  // keeps the bits `e` was read from
            }
        } else {
            reader.refill();
            if (reader.overran()) {
                return leave(BlockEnd::damaged);
            }
            e = next_symbol(literals, reader);
            if (kind_of(e) == kLiteral) {
                if (out == end) {
                    return leave(BlockEnd::no_room);
                }
                reader.drop(total_bits(e));
                *out++ = static_cast<unsigned char>(value_of(e));
                continue;
            }
        }
        // 56 bits or more in the buffer: a length code with its extra bits (20 at most) and a
        // distance code with its extra bits (28 at most).
        if (kind_of(e) != kLength) {
            reader.drop(total_bits(e));
            return leave(kind_of(e) == kEnd ? BlockEnd::ended : BlockEnd::damaged);
        }
        const std::uint32_t length = value_of(e) + reader.extra(e);
        const std::uint32_t d = next_symbol(distances, reader);
        if (kind_of(d) != kLength) {
            return leave(BlockEnd::damaged);
        }
        const std::uint32_t distance = value_of(d) + reader.extra(d);
        if (distance > static_cast<std::size_t>(out - begin)) {
            return leave(BlockEnd::damaged);
        }
        const bool spare = end - out >= kFastRoom;
        if (!spare && static_cast<std::size_t>(end - out) < length) {
            return leave(reader.overran() ? BlockEnd::damaged : BlockEnd::no_room);
        }
        copy_match(out, distance, length, spare);
        out += length;
    }
}

}  // namespace detail::inflating

InflateResult inflate_raw(std::string_view deflate, char* out_chars, std::size_t room,
                          InflationObserver* observer, std::size_t step) {
    using namespace detail::inflating;
    BitReader reader(deflate);
    auto* const begin = reinterpret_cast<unsigned char*>(out_chars);
    unsigned char* out = begin;
    unsigned char* const end = begin + room;
    std::uint64_t told = 0;
    LiteralCode literals;
    DistanceCode distances;
    InflateResult result;
    for (bool first = true;; first = false) {
        reader.refill();
        if (!first && observer != nullptr) {
            observer->block_started(reader.consumed_bits(),
                                    static_cast<std::uint64_t>(out - begin));
        }
        const bool last = reader.take(1) != 0;
        const unsigned type = reader.take(2);
        BlockEnd ended = BlockEnd::damaged;
        if (type == 0) {
            reader.align();
            reader.refill();
            const std::uint32_t length = reader.take(16);
            const std::uint32_t complement = reader.take(16);
            if (length != (~complement & 0xFFFFU)) {
                ended = BlockEnd::damaged;
            } else if (static_cast<std::size_t>(end - out) < length) {
                ended = reader.overran() || reader.consumed_bits() > reader.size_bits()
                            ? BlockEnd::damaged
                            : BlockEnd::no_room;
            } else if (reader.copy_bytes(out, length)) {
                out += length;
                ended = BlockEnd::ended;
            }
        } else if (type == 1) {
            ended = decode_block(reader, fixed_literals(), fixed_distances(), begin, out, end);
        } else if (type == 2) {
            if (read_dynamic_codes(reader, literals, distances)) {
                ended = decode_block(reader, literals, distances, begin, out, end);
            }
        }
        if (reader.consumed_bits() > reader.size_bits()) {
            ended = BlockEnd::damaged;  // the data stopped short
        }
        if (ended != BlockEnd::ended) {
            result.status =
                ended == BlockEnd::no_room ? InflateStatus::no_room : InflateStatus::damaged;
            return result;
        }
        const auto size = static_cast<std::uint64_t>(out - begin);
        if (observer != nullptr && step > 0 && size / step > told) {
            told = size / step;
            observer->inflated(told * step);
        }
        if (last) {
            result.status = InflateStatus::ended;
            result.size = static_cast<std::size_t>(size);
            result.consumed = static_cast<std::size_t>((reader.consumed_bits() + 7) / 8);
            return result;
        }
    }
}

}  // namespace tovra::platform::compression
