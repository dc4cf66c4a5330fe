#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tovra::platform::compression {

// Where one block of raw deflate data begins: its first bit, counted from the first byte of the
// data, least significant bit first, and the first byte of the document that it gives.
struct BlockStart {
    std::uint64_t bit = 0;
    std::uint64_t position = 0;
};

// The raw deflate data that zlib writes for `document` at compression level 1 with a 15-bit
// window, memory level 8 and the default strategy, when it is given the whole document and asked
// to finish: the same bytes, made by our own encoder. Documents of 4 GB and more are not encoded
// here (the answer is empty).
std::string deflate_level_one(std::string_view document);

// Whether the zlib of this process is a release whose level-1 output the encoder was checked
// against, byte for byte: only then may its output stand in for zlib's.
bool zlib_matches_level_one();

// Whether `deflate` (raw deflate data, nothing after it) is exactly `deflate_level_one(document)`.
// `blocks` are where the blocks of `deflate` begin, in order, the first at bit 0 and position 0,
// as an inflater reports them. The stream is checked in parts that begin at block starts: each
// part rebuilds the matcher's state from the stored blocks before it, encodes its own blocks again
// and compares their bits with the stored ones, so that all parts agreeing proves the whole stream
// (each part's starting state is what the parts before it were shown to produce). The parts run
// on the worker pool when `parallel`, else in turn on the calling thread; all work stops early
// when one fails or `stop` turns true. False answers include block lists that do not fit the
// stream and documents too large to encode: callers that must not reject a good stream fall back
// to zlib itself on false.
bool is_level_one_deflate(std::string_view document, std::string_view deflate,
                          std::span<const BlockStart> blocks, bool parallel,
                          const std::atomic<bool>& stop);

}  // namespace tovra::platform::compression
