#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// What a check that follows an inflation learns each time it asks (see InflatingDocument).
struct InflationNews {
    std::uint64_t ready = 0;  // bytes of the document inflated so far; its size once ended
    bool ended = false;       // the inflation is over
    bool failed = false;      // ended without giving a document
};

// A document still being inflated from raw deflate data, as the check below follows it.
class InflatingDocument {
  public:
    // Waits until more than `known_ready` bytes are inflated or the inflation has ended, then
    // appends the block starts found after the first `known_blocks` to `blocks` (in order, the
    // first at bit 0 and position 0) and answers the news.
    virtual InflationNews wait_for_news(std::size_t known_blocks, std::uint64_t known_ready,
                                        std::vector<BlockStart>& blocks) = 0;
    // Answers `read` of the first byte of the document while its bytes are held in place.
    virtual bool with_bytes(const std::function<bool(const char*)>& read) = 0;

  protected:
    ~InflatingDocument() = default;
};

// `is_level_one_deflate` for a document that is still being inflated from `deflate`: parts are
// planned and checked as soon as their blocks, and enough bytes after them, are inflated, by
// `lanes` tasks on the worker pool (the calling thread's nested work), so that most of the check
// is done when the inflation ends. Each part is checked exactly as `is_level_one_deflate` checks
// it; a part whose bytes are not all there yet is checked against the bytes inflated so far, which
// the encoder reads no differently as long as at least its buffer's worth follows the part. The
// same answers: false whenever the inflation fails, the blocks do not fit, a part differs or
// `stop` turns true.
bool is_level_one_deflate_while_inflating(InflatingDocument& document, std::string_view deflate,
                                          std::size_t lanes, const std::atomic<bool>& stop);

}  // namespace tovra::platform::compression
