#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compression/detail/deflate_format.hpp"
#include "platform/compression/detail/huffman.hpp"

namespace tovra::platform::compression::detail {

// Bits written least significant first. The first `phase` bits of the first byte are left zero,
// so that output meant to continue a stream in the middle of a byte lines up with it.
class BitSink {
  public:
    explicit BitSink(unsigned phase = 0) : used_(phase) {}

    void put(std::uint32_t value, unsigned count) {
        pending_ |= std::uint64_t{value} << used_;
        used_ += count;
        if (used_ >= 32) {
            const std::uint32_t word = static_cast<std::uint32_t>(pending_);
            const char out[4] = {static_cast<char>(word), static_cast<char>(word >> 8),
                                 static_cast<char>(word >> 16), static_cast<char>(word >> 24)};
            bytes_.append(out, 4);
            pending_ >>= 32;
            used_ -= 32;
        }
    }
    // Moves every whole byte into `bytes()`.
    void settle() {
        while (used_ >= 8) {
            bytes_.push_back(static_cast<char>(pending_));
            pending_ >>= 8;
            used_ -= 8;
        }
    }
    // Fills the last byte with zero bits.
    void align() {
        settle();
        if (used_ > 0) {
            bytes_.push_back(static_cast<char>(pending_));
            pending_ = 0;
            used_ = 0;
        }
    }
    void append(std::string_view bytes) { bytes_.append(bytes); }  // only when aligned

    // Whole bytes not yet dropped, and the bits after them.
    const std::string& bytes() const { return bytes_; }
    std::uint64_t pending_bits() const { return pending_; }
    unsigned pending_count() const { return used_; }
    std::uint64_t dropped() const { return dropped_; }
    void drop_bytes() {
        dropped_ += bytes_.size();
        bytes_.clear();
    }
    std::uint64_t bit_count() const { return (dropped_ + bytes_.size()) * 8 + used_; }

  private:
    std::string bytes_;
    std::uint64_t pending_ = 0;
    unsigned used_ = 0;
    std::uint64_t dropped_ = 0;
};

// zlib's level-1 encoder (greedy matching, no lazy evaluation) over a document held whole, block
// by block. It may start at any block boundary of zlib's own stream once the positions that zlib
// had inserted into its hash chains over the 32 KB before it are `remember`ed, in order.
class LevelOneEncoder {
  public:
    // `document` must stay alive and be shorter than 4 GB - 2 bytes.
    LevelOneEncoder(std::string_view document, std::uint64_t start, unsigned bit_phase);

    // Inserts a position before `start` into the hash chains, as zlib did when it passed there.
    void remember(std::uint64_t position);

    // Encodes the next block into `sink()`; true when it was the final one.
    bool encode_block();

    std::uint64_t position() const { return position_; }
    BitSink& sink() { return sink_; }

    // Whether zlib had inserted the string at `position` when it passed there, where a symbol of
    // `length` bytes (1 for a literal) began at `symbol` in a document of `size` bytes.
    static bool inserts(std::uint64_t size, std::uint64_t symbol, std::uint32_t length,
                        std::uint64_t position);

  private:
    std::uint32_t hash_at(std::uint64_t position) const;
    void insert(std::uint64_t position);
    void follow_window();
    std::uint32_t longest_match(std::uint64_t candidate, std::uint32_t lookahead,
                                std::uint64_t& match_start) const;
    void flush_block(bool last);
    void write_symbols(const CodeTree& literals, const CodeTree& distances);

    const unsigned char* data_;
    std::uint64_t size_;
    std::uint64_t position_;
    std::uint64_t window_base_ = 0;  // the document position at the start of zlib's buffer
    std::uint64_t block_start_;
    // Chain entries are positions plus one; zero is no entry.
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> previous_;
    // The block's symbols: a distance (0 for a literal) and a literal or a length minus 3.
    std::vector<std::uint16_t> distances_;
    std::vector<std::uint8_t> values_;
    std::array<std::uint32_t, kLiteralLengthCount> literal_counts_{};
    std::array<std::uint32_t, kDistanceCount> distance_counts_{};
    std::vector<LengthRun> runs_;
    BitSink sink_;
};

}  // namespace tovra::platform::compression::detail
