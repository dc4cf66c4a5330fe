#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The document inside one zlib stream, read as deflate data between the stream's two header
// bytes and its four trailer bytes, neither of which is looked at here: nothing when the deflate
// data is damaged or truncated, when anything but the four trailer bytes follows it, or when it
// inflates to more than `maximum_bytes` (no bound for the largest value). At most
// `maximum_bytes` + 1 bytes are ever produced, so a small stream cannot expand without limit.
// The header and the checksum are checked by comparing the whole stream with the document
// compressed again (`deflates_to`, `has_checksum_of`), which a stored stream must pass anyway.
std::optional<GrowingBytes> inflate_unframed(std::string_view stream, std::uint64_t maximum_bytes);

// Whether compressing the document as `append_compressed` does gives exactly `stream`. The
// compressed text is compared as it comes out, a slice at a time, so no copy of the stream is
// built and a difference ends the work at once; so does `stop` turning true (the answer is then
// false). The header and the deflate data are compared here, the Adler-32 trailer by
// `has_checksum_of`, which may run beside it.
bool deflates_to(std::string_view document, std::string_view stream, const std::atomic<bool>& stop);

// Whether the stream ends with the Adler-32 checksum of the document, as zlib writes it.
bool has_checksum_of(std::string_view document, std::string_view stream);

}  // namespace tovra::native::cache::detail::records
