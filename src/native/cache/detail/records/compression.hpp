#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compression/level_one.hpp"

namespace tovra::native::cache::detail::records {

// Documents of this many bytes or more are stored compressed, behind the marker.
inline constexpr std::size_t kCompressionThreshold = 512;
inline constexpr std::string_view kCompressionMarker{"tovra-zlib-v1\0", 14};

// Appends the document as one complete zlib stream (deflate level 1, 15-bit window, memory level
// 8, default strategy: the stream Python's zlib.compress(document, 1) gives). False when the
// compressor fails; `out` then holds a partial stream.
bool append_compressed(std::string_view document, std::string& out);

// Bytes that grow without being filled in advance, so that inflating a document touches only the
// memory it writes. Small buffers come from the heap; from a megabyte on the buffer is mapped on
// its own, grows by remapping (no bytes are copied) and asks for large pages, which make a
// document of tens of megabytes cost a few dozen page faults instead of thousands.
class GrowingBytes {
  public:
    GrowingBytes() = default;
    GrowingBytes(GrowingBytes&& other) noexcept;
    GrowingBytes& operator=(GrowingBytes&& other) noexcept;
    GrowingBytes(const GrowingBytes&) = delete;
    GrowingBytes& operator=(const GrowingBytes&) = delete;
    ~GrowingBytes();

    // Room for `capacity` bytes in all; false when the memory cannot be had.
    bool reserve(std::size_t capacity);
    char* data() { return data_; }
    std::size_t capacity() const { return capacity_; }
    void set_size(std::size_t size) { size_ = size; }
    std::string_view view() const { return {data_, size_}; }

  private:
    void release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
};

// The inflation of one stored zlib stream into its document, read as deflate data between the
// stream's two header bytes and its four trailer bytes, neither of which is looked at here. It
// fails when the deflate data is damaged or truncated, when anything but the four trailer bytes
// follows it, or when it inflates to more than `maximum_bytes` (no bound for the largest value);
// at most `maximum_bytes` + 1 bytes are ever produced, so a small stream cannot expand without
// limit. The header and the checksum are checked by comparing the whole stream with the document
// compressed again (`deflates_to`, `has_checksum_of`), which a stored stream must pass anyway.
//
// One thread runs the inflation; others may follow the document as it grows (`follow`, or as an
// `InflatingDocument`) or wait for its end (`wait_for_end`) meanwhile. The document is inflated
// into room reserved for the most that the stream can give, so its bytes do not move.
class StreamInflation final : public platform::compression::InflatingDocument {
  public:
    // `stream` (behind the compression marker) must outlive the inflation.
    StreamInflation(std::string_view stream, std::uint64_t maximum_bytes);

    // Inflates the whole stream, then lets every waiting reader go on. Called once.
    void run() noexcept;

    // Has the system back the pages that the document is about to be inflated into, a few
    // megabytes ahead of the inflation, so that the inflating thread meets no page faults; returns
    // when the inflation ends. Does nothing but wait where the document is small enough to be
    // inflated into a buffer that may move.
    void prepare_room();

    // Waits for the end of the inflation; true when it gave a document.
    bool wait_for_end();
    // The document, once `wait_for_end` answered true.
    std::string_view document() const;
    // Where the deflate blocks of the stream begin (bits counted from behind the header), once
    // `wait_for_end` answered true.
    std::span<const platform::compression::BlockStart> blocks() const { return blocks_; }
    GrowingBytes take();

    // Hands `use` the document in pieces as it is inflated, in order and each piece once, the
    // last with `true` (possibly empty), while the bytes are held in place. False when the
    // inflation fails or `use` answers false.
    bool follow(const std::function<bool(std::string_view, bool)>& use);

    platform::compression::InflationNews wait_for_news(
        std::size_t known_blocks, std::uint64_t known_ready,
        std::vector<platform::compression::BlockStart>& blocks) override;
    bool with_bytes(const std::function<bool(const char*)>& read) override;

  private:
    class Progress;

    bool inflate_all();
    void note_block(std::uint64_t bit, std::uint64_t position);
    bool grow(std::size_t capacity);
    void publish(std::size_t ready);

    std::string_view stream_;
    std::uint64_t maximum_bytes_;
    GrowingBytes out_;
    std::vector<platform::compression::BlockStart> blocks_;  // appended under progress_mutex_
    // Blocks found beyond the bytes published so far (the inflating thread's own).
    std::vector<platform::compression::BlockStart> held_blocks_;
    std::shared_mutex bytes_mutex_;  // held to move the bytes, shared to read them
    std::mutex progress_mutex_;
    std::condition_variable progress_;
    std::size_t ready_ = 0;  // bytes inflated so far
    bool room_fixed_ = false;  // the document's room is mapped for good
    bool ended_ = false;
    bool succeeded_ = false;
};

// The document of one zlib stream, inflated on the calling thread (see StreamInflation).
std::optional<GrowingBytes> inflate_unframed(std::string_view stream, std::uint64_t maximum_bytes);

// Whether compressing the document as `append_compressed` does gives exactly `stream`. The
// compressed text is compared as it comes out, a slice at a time, so no copy of the stream is
// built and a difference ends the work at once; so does `stop` turning true (the answer is then
// false). The header and the deflate data are compared here, the Adler-32 trailer by
// `has_checksum_of`, which may run beside it.
bool deflates_to(std::string_view document, std::string_view stream, const std::atomic<bool>& stop);
// The same for a document that is still being inflated: zlib compresses it as it grows. With
// `parallel` (large streams), where this process's zlib is a release that our own level-1
// encoder matches, the stream is checked instead in parts on the worker pool, block by block,
// each part as soon as its blocks are inflated, and only a stream that this check does not
// accept is compressed again with zlib once it is whole, so the answer is always zlib's.
bool deflates_to(StreamInflation& inflation, std::string_view stream, const std::atomic<bool>& stop,
                 bool parallel);

// Whether the stream ends with the Adler-32 checksum of the document, as zlib writes it.
bool has_checksum_of(std::string_view document, std::string_view stream);
// The same, the checksum summed while the document is being inflated.
bool has_checksum_of(StreamInflation& inflation, std::string_view stream);

}  // namespace tovra::native::cache::detail::records
