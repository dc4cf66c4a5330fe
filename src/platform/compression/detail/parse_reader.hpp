#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tovra::platform::compression::detail {

// Reads which literals and matches a stretch of compressed blocks holds, without producing the
// bytes: `symbol(position, length)` is called for each, in order (length 1 for a literal). The
// blocks are read from bit `bit` of `deflate`, where the block giving document byte `position`
// begins, until the block that ends exactly at `end_position`. False when the data is damaged,
// when a block is stored (its literals and matches are not recorded), or when no block ends there.
bool read_parse(std::string_view deflate, std::uint64_t bit, std::uint64_t position,
                std::uint64_t end_position,
                const std::function<void(std::uint64_t, std::uint32_t)>& symbol);

// The block type (0 stored, 1 fixed codes, 2 own codes, 3 invalid) of the block at `bit`.
unsigned block_type_at(std::string_view deflate, std::uint64_t bit);

}  // namespace tovra::platform::compression::detail
