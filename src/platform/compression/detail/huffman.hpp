#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/compression/detail/deflate_format.hpp"

namespace tovra::platform::compression::detail {

// The code of one alphabet in one block: a length per symbol (0 for unused ones) and the codes,
// bit-reversed so that they are written least significant bit first.
struct CodeTree {
    std::array<std::uint8_t, kLiteralLengthCount + 2> lengths{};
    std::array<std::uint16_t, kLiteralLengthCount + 2> codes{};
    int max_code = -1;  // the highest symbol with a code
};

// What a block costs in bits: with its own codes (`optimal`, the code descriptions included once
// every alphabet is built) and with the fixed codes (`fixed`), extra bits included in both.
struct BlockCost {
    std::int64_t optimal = 0;
    std::int64_t fixed = 0;
};

// Builds the code of one alphabet from the symbol counts of a block as zlib does, so that equal
// counts give equal lengths: an alphabet with fewer than two used symbols gets stand-ins of count
// one, the two least frequent subtrees merge first (ties go to the shallower one), and lengths
// over `max_bits` are pushed back to the limit by zlib's rule of moving leaves from the deepest
// level up. `fixed_lengths` (may be empty) prices the block with the fixed code; the symbols from
// `first_extra` on carry `extra_bits`.
void build_code(std::span<const std::uint32_t> counts, std::span<const std::uint8_t> fixed_lengths,
                std::span<const std::uint8_t> extra_bits, std::size_t first_extra,
                unsigned max_bits, CodeTree& tree, BlockCost& cost);

// The canonical codes of lengths already set in `tree` for symbols 0 to `count` - 1.
void assign_codes(CodeTree& tree, std::size_t count);

// One symbol of a code-length description and its extra bits.
struct LengthRun {
    std::uint8_t symbol = 0;
    std::uint8_t extra_bits = 0;
    std::uint8_t extra_value = 0;
};

// The description of the lengths of symbols 0 to `max_code`, runs and repeats as zlib writes them
// (runs never cross from one alphabet into the next).
void append_length_runs(std::span<const std::uint8_t> lengths, int max_code,
                        std::vector<LengthRun>& runs);

}  // namespace tovra::platform::compression::detail
