/*
 * Compresses a document held in memory into deflate blocks, making the choices zlib makes at level
 * 1. Each pass of encode_block moves the modelled zlib window, looks for an earlier copy through
 * the hash chains and records one literal or match with its symbol counts. When the symbol buffer
 * fills or the document ends, flush_block turns the counts into codes, prices the three block
 * forms and writes one to the sink. A caller that starts mid-document must pass the earlier
 * positions to remember, in ascending order, before the first encode_block.
 */
#include "platform/compression/detail/encoder.hpp"

#include <algorithm>
#include <cstring>

namespace tovra::platform::compression::detail {
namespace {

constexpr std::uint64_t kBufferBytes = 2 * std::uint64_t{kWindowBytes};

// Built once, on first use. All 288 lengths take part although symbols stop at 285: with 152 codes
// of 8 bits the 9-bit codes start at (48 + 152) * 2 = 400, and leaving out the last two would
// shift them.
const CodeTree& fixed_literals() {
    static const CodeTree tree = [] {
        CodeTree built;
        std::copy(kFixedLiteralLengths.begin(), kFixedLiteralLengths.end(), built.lengths.begin());
        assign_codes(built, kFixedLiteralLengths.size());
        built.max_code = static_cast<int>(kFixedLiteralLengths.size()) - 1;
        return built;
    }();
    return tree;
}

const CodeTree& fixed_distances() {
    static const CodeTree tree = [] {
        CodeTree built;
        std::fill_n(built.lengths.begin(), kDistanceCount, kFixedDistanceLength);
        assign_codes(built, kDistanceCount);
        built.max_code = static_cast<int>(kDistanceCount) - 1;
        return built;
    }();
    return tree;
}

// The same lengths as a plain table, which flush_block hands to build_code to price the fixed
// form.
constexpr std::array<std::uint8_t, kDistanceCount> kFixedDistanceLengths = [] {
    std::array<std::uint8_t, kDistanceCount> lengths{};
    lengths.fill(kFixedDistanceLength);
    return lengths;
}();

// The number of equal bytes at the start of `left` and `right`, at most `limit`.
std::uint32_t common_prefix(const unsigned char* left, const unsigned char* right,
                            std::uint32_t limit) {
    std::uint32_t length = 0;
    // Eight bytes are read only while they fit under `limit`; up to seven remaining bytes are
    // compared singly below.
    while (length + 8 <= limit) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, left + length, 8);
        std::memcpy(&b, right + length, 8);
        // On a little-endian machine the lowest set bit lies in the first differing byte: a first
        // difference at byte 2 gives 16 to 23 trailing zeros, and dividing by 8 gives 2.
        if (const std::uint64_t differ = a ^ b; differ != 0) {
            return length + static_cast<std::uint32_t>(std::countr_zero(differ) / 8);
        }
        length += 8;
    }
    while (length < limit && left[length] == right[length]) {
        ++length;
    }
    return length;
}

}  // namespace

LevelOneEncoder::LevelOneEncoder(std::string_view document, std::uint64_t start,
                                 unsigned bit_phase)
    : data_(reinterpret_cast<const unsigned char*>(document.data())),
      size_(document.size()),
      position_(start),
      block_start_(start),
      head_(kHashSize, 0),
      previous_(kWindowBytes, 0),
      sink_(bit_phase) {
    distances_.reserve(kBlockSymbols);
    values_.reserve(kBlockSymbols);
    literal_counts_[kEndOfBlock] = 1;
    // Brings the window base to where zlib has it at `start`. In a large document with `start`
    // 100000, the slides due at 65275 and 98043 have both happened, so the base becomes 65536.
    follow_window();
}

bool LevelOneEncoder::inserts(std::uint64_t size, std::uint64_t symbol, std::uint32_t length,
                              std::uint64_t position) {
    // Subtracting instead of adding keeps a huge `length` from wrapping round. The rules below
    // must mirror the insertions in encode_block, or a resumed encoder would find other matches.
    if (symbol >= size || length > size - symbol) {
        return false;  // not a symbol of this document
    }
    if (position == symbol) {
        return size - symbol >= kMinMatch;
    }
    // The inside of a short match, when at least a string's length follows the match.
    return length >= kMinMatch && length <= kInsertLimit && position > symbol &&
           position < symbol + length && size - (symbol + length) >= kMinMatch;
}

// Reads three bytes, so the caller must have checked that they exist. The mask drops the top three
// bits of the first byte, so different strings can share a chain and longest_match has to compare
// the bytes.
std::uint32_t LevelOneEncoder::hash_at(std::uint64_t position) const {
    const unsigned char* at = data_ + position;
    return ((std::uint32_t{at[0]} << (2 * kHashShift)) ^ (std::uint32_t{at[1]} << kHashShift) ^
            at[2]) &
           kHashMask;
}

// The old head must be saved as this position's link before it is overwritten. Links sit in a ring
// of 32768 slots, so a position's link is lost once the position 32768 later is inserted.
void LevelOneEncoder::insert(std::uint64_t position) {
    const std::uint32_t hash = hash_at(position);
    previous_[position & kWindowMask] = head_[hash];
    head_[hash] = static_cast<std::uint32_t>(position + 1);
}

void LevelOneEncoder::remember(std::uint64_t position) {
    if (position < size_ && size_ - position >= kMinMatch) {
        insert(position);
    }
}

// zlib slides its 64 KB buffer by 32 KB when it refills it with less than a match and its
// minimum lookahead left, once the position is far enough in; where that happens decides which
// strings still count as inside the window. It depends only on the position and the document size.
void LevelOneEncoder::follow_window() {
    for (;;) {
        const std::uint64_t far_enough = window_base_ + kBufferBytes - kMinLookahead;
        std::uint64_t slides_at = 0;
        if (size_ >= window_base_ + kBufferBytes) {
            slides_at = far_enough + 1;  // refilled when less than the lookahead is left
        } else {
            const std::uint64_t near_end = size_ >= kMinLookahead - 1 ? size_ - (kMinLookahead - 1) : 0;
            slides_at = std::max(far_enough, near_end);
        }
        if (position_ < slides_at) {
            return;
        }
        window_base_ += kWindowBytes;
    }
}

// Follows the chain from `candidate` towards older positions. It returns 2 and leaves
// `match_start` alone when nothing of three bytes or more is found; on equal lengths the nearer
// candidate stays, because only a longer one replaces it.
std::uint32_t LevelOneEncoder::longest_match(std::uint64_t candidate, std::uint32_t lookahead,
                                             std::uint64_t& match_start) const {
    std::uint32_t best = kMinMatch - 1;
    std::uint32_t chain = kChainLength;
    const std::uint32_t nice = std::min(kNiceLength, lookahead);
    const std::uint32_t limit = std::min(kMaxMatch, lookahead);
    // Chain entries at or below this position are out of the window (stored plus one).
    const std::uint64_t oldest =
        std::max(window_base_, position_ > kMaxDistance ? position_ - kMaxDistance : 0) + 1;
    const unsigned char* scan = data_ + position_;
    for (;;) {
        const unsigned char* match = data_ + candidate;
        // A candidate can only win if it also agrees at index `best`, so that byte is tested
        // first. `best` stays below `nice`, which is at most the lookahead, so the read remains
        // inside the document.
        if (match[best] == scan[best] && match[best - 1] == scan[best - 1] &&
            match[0] == scan[0] && match[1] == scan[1]) {
            const std::uint32_t length = common_prefix(scan, match, limit);
            if (length > best) {
                best = length;
                match_start = candidate;
                if (length >= nice) {
                    break;
                }
            }
        }
        // An entry of zero ends the chain, as `oldest` is at least 1. At position 40000 with base
        // 0, `oldest` is 7495, so a link to position 7494 is refused, though encode_block accepts
        // a head at that same distance of 32506.
        const std::uint32_t next = previous_[candidate & kWindowMask];
        if (next <= oldest || --chain == 0) {
            break;
        }
        candidate = next - 1;
    }
    return best;
}

bool LevelOneEncoder::encode_block() {
    for (;;) {
        follow_window();
        // If the symbol buffer fills exactly at the end of the document, the earlier call has
        // returned false and this one writes a final block holding just the end-of-block symbol.
        // An empty document takes this path at once.
        if (position_ == size_) {
            flush_block(true);
            return true;
        }
        const std::uint64_t left = size_ - position_;
        const std::uint32_t lookahead =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kBufferBytes));
        std::uint32_t head = 0;
        // The old head is read before this position replaces it; otherwise the position would find
        // itself as its own candidate.
        if (lookahead >= kMinMatch) {
            const std::uint32_t hash = hash_at(position_);
            head = head_[hash];
            previous_[position_ & kWindowMask] = head;
            head_[hash] = static_cast<std::uint32_t>(position_ + 1);
        }
        std::uint32_t length = 0;
        std::uint64_t match_start = 0;
        // Head entries are plus one: the head must lie after the start of zlib's buffer (whose
        // first position reads as no entry) and at most the longest distance back.
        if (head > window_base_ + 1 && position_ - (head - 1) <= kMaxDistance) {
            length = longest_match(head - 1, lookahead, match_start);
        }
        if (length >= kMinMatch) {
            const auto distance = static_cast<std::uint32_t>(position_ - match_start);
            distances_.push_back(static_cast<std::uint16_t>(distance));
            values_.push_back(static_cast<std::uint8_t>(length - kMinMatch));
            ++literal_counts_[kLiteralCount + 1 + kLengthCodeOf[length - kMinMatch]];
            ++distance_counts_[distance_code(distance)];
            // The insides of longer matches stay out of the chains, so later searches cannot start
            // a match there. The second test leaves each inserted position three bytes to hash.
            if (length <= kInsertLimit && lookahead - length >= kMinMatch) {
                for (std::uint32_t step = 1; step < length; ++step) {
                    insert(position_ + step);
                }
            }
            position_ += length;
        } else {
            const unsigned char literal = data_[position_];
            distances_.push_back(0);
            values_.push_back(literal);
            ++literal_counts_[literal];
            ++position_;
        }
        if (distances_.size() == kBlockSymbols) {
            flush_block(false);
            return false;
        }
    }
}

void LevelOneEncoder::flush_block(bool last) {
    const std::uint64_t stored_length = position_ - block_start_;
    // A block that began before zlib's buffer start cannot be stored: its bytes are gone.
    const bool bytes_at_hand = block_start_ >= window_base_;
    CodeTree literals;
    CodeTree distances;
    CodeTree lengths;
    BlockCost cost;
    build_code(literal_counts_, std::span(kFixedLiteralLengths).first(kLiteralLengthCount),
               kLengthExtra, kLiteralCount + 1, kMaxCodeBits, literals, cost);
    build_code(distance_counts_, kFixedDistanceLengths, kDistanceExtra, 0, kMaxCodeBits, distances,
               cost);
    // The two alphabets are run-length coded in separate calls, so no run crosses from literal
    // lengths into distance lengths. The counts of the run symbols then give the third code, the
    // one that sends the other two.
    runs_.clear();
    append_length_runs(literals.lengths, literals.max_code, runs_);
    append_length_runs(distances.lengths, distances.max_code, runs_);
    std::array<std::uint32_t, kCodeLengthCount> run_counts{};
    for (const LengthRun& run : runs_) {
        ++run_counts[run.symbol];
    }
    build_code(run_counts, {}, kCodeLengthExtra, 0, kMaxCodeLengthBits, lengths, cost);
    // Finds the last nonzero entry in transmission order. The end-of-block symbol always has a
    // length and the first of a run is sent as itself, so some symbol from 1 to 15 is in use and
    // the search stops at index 3 or later.
    std::size_t listed = kCodeLengthCount - 1;
    for (; listed >= 3; --listed) {
        if (lengths.lengths[kCodeLengthOrder[listed]] != 0) {
            break;
        }
    }
    // Adds the dynamic header: three bits per listed length and the three count fields. The sums
    // below add 3 bits for the block header and 7 to round up to whole bytes.
    cost.optimal += 3 * static_cast<std::int64_t>(listed + 1) + 5 + 5 + 4;
    std::uint64_t own_bytes = static_cast<std::uint64_t>(cost.optimal + 3 + 7) >> 3;
    const std::uint64_t fixed_bytes = static_cast<std::uint64_t>(cost.fixed + 3 + 7) >> 3;
    if (fixed_bytes <= own_bytes) {
        own_bytes = fixed_bytes;
    }
    const std::uint32_t last_bit = last ? 1 : 0;
    // The 4 is for the length and its complement. The length fits 16 bits: a symbol costs at most
    // 31 bits in fixed form, so 16383 of them keep `own_bytes` below 65536, and `stored_length` is
    // smaller still.
    if (stored_length + 4 <= own_bytes && bytes_at_hand) {
        sink_.put(last_bit, 3);
        // A stored block's length field starts on a byte boundary, and the sink accepts whole
        // bytes only when aligned.
        sink_.align();
        const auto length16 = static_cast<std::uint16_t>(stored_length);
        const auto complement16 = static_cast<std::uint16_t>(~length16);
        const char header[4] = {static_cast<char>(length16 & 0xff), static_cast<char>(length16 >> 8),
                                static_cast<char>(complement16 & 0xff),
                                static_cast<char>(complement16 >> 8)};
        sink_.append({header, 4});
        sink_.append({reinterpret_cast<const char*>(data_ + block_start_),
                      static_cast<std::size_t>(stored_length)});
    } else if (fixed_bytes == own_bytes) {
        sink_.put((1U << 1) | last_bit, 3);
        write_symbols(fixed_literals(), fixed_distances());
    } else {
        sink_.put((2U << 1) | last_bit, 3);
        // None of the three count fields can go negative: `max_code` is at least 256 for literals
        // and at least 1 for distances, and `listed` is at least 3.
        sink_.put(static_cast<std::uint32_t>(literals.max_code + 1 - 257), 5);
        sink_.put(static_cast<std::uint32_t>(distances.max_code + 1 - 1), 5);
        sink_.put(static_cast<std::uint32_t>(listed + 1 - 4), 4);
        for (std::size_t rank = 0; rank <= listed; ++rank) {
            sink_.put(lengths.lengths[kCodeLengthOrder[rank]], 3);
        }
        for (const LengthRun& run : runs_) {
            sink_.put(lengths.codes[run.symbol], lengths.lengths[run.symbol]);
            if (run.extra_bits != 0) {
                sink_.put(run.extra_value, run.extra_bits);
            }
        }
        write_symbols(literals, distances);
    }
    distances_.clear();
    values_.clear();
    literal_counts_.fill(0);
    literal_counts_[kEndOfBlock] = 1;
    distance_counts_.fill(0);
    block_start_ = position_;
    if (last) {
        sink_.align();
    }
}

// Replays the recorded symbols with the given codes, then ends the block. A match of length 20 at
// distance 100 has value 17 and length code 12, so symbol 269 is written with extra value 1 in 2
// bits, then distance symbol 13 with extra value 3 in 5 bits.
void LevelOneEncoder::write_symbols(const CodeTree& literals, const CodeTree& distances) {
    for (std::size_t index = 0; index < distances_.size(); ++index) {
        const std::uint32_t distance = distances_[index];
        const std::uint32_t value = values_[index];
        if (distance == 0) {
            sink_.put(literals.codes[value], literals.lengths[value]);
            continue;
        }
        const unsigned code = kLengthCodeOf[value];
        const std::size_t symbol = kLiteralCount + 1 + code;
        sink_.put(literals.codes[symbol], literals.lengths[symbol]);
        if (kLengthExtra[code] != 0) {
            sink_.put(value + kMinMatch - kLengthBase[code], kLengthExtra[code]);
        }
        const unsigned distance_symbol = distance_code(distance);
        sink_.put(distances.codes[distance_symbol], distances.lengths[distance_symbol]);
        if (kDistanceExtra[distance_symbol] != 0) {
            sink_.put(distance - kDistanceBase[distance_symbol], kDistanceExtra[distance_symbol]);
        }
    }
    sink_.put(literals.codes[kEndOfBlock], literals.lengths[kEndOfBlock]);
}

}  // namespace tovra::platform::compression::detail
