#include "native/cache/detail/records/compression.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

namespace tovra::native::cache::detail::records {
namespace {

// zlib counts in unsigned int; longer buffers go in slices of this size.
constexpr std::size_t kSlice = UINT_MAX;

// A zlib stream kept for the life of its thread and reset for every document. Starting a
// compressor allocates and clears about 300 KB, which costs many times more than compressing a
// small document; a reset stream gives exactly the output of a fresh one.
template <int (*Start)(z_streamp), int (*Reset)(z_streamp), int (*End)(z_streamp)>
class ReusedStream {
  public:
    ReusedStream() = default;
    ReusedStream(const ReusedStream&) = delete;
    ReusedStream& operator=(const ReusedStream&) = delete;
    ~ReusedStream() { stop(); }

    // The stream, ready for a new document; null when zlib cannot start one.
    z_stream* fresh() {
        if (started_ && Reset(&stream_) != Z_OK) {
            stop();
        }
        if (!started_) {
            stream_ = z_stream{};
            started_ = Start(&stream_) == Z_OK;
        }
        // A reset keeps the buffer positions, which may point into an abandoned document.
        stream_.next_in = nullptr;
        stream_.avail_in = 0;
        stream_.next_out = nullptr;
        stream_.avail_out = 0;
        return started_ ? &stream_ : nullptr;
    }

  private:
    void stop() {
        if (started_) {
            End(&stream_);
            started_ = false;
        }
    }

    z_stream stream_{};
    bool started_ = false;
};

// The parameters of every stored stream: level 1, a 15-bit window, memory level 8. A negative
// window size gives the bare deflate data, without the zlib header and checksum.
constexpr int kLevel = 1;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;

int start_deflate(z_streamp stream) {
    return deflateInit2(stream, kLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
}
int start_bare_deflate(z_streamp stream) {
    return deflateInit2(stream, kLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
}
int start_bare_inflate(z_streamp stream) {
    return inflateInit2(stream, -kWindowBits);
}

z_stream* fresh_deflater() {
    thread_local ReusedStream<start_deflate, deflateReset, deflateEnd> deflater;
    return deflater.fresh();
}

z_stream* fresh_bare_deflater() {
    thread_local ReusedStream<start_bare_deflate, deflateReset, deflateEnd> deflater;
    return deflater.fresh();
}

z_stream* fresh_bare_inflater() {
    thread_local ReusedStream<start_bare_inflate, inflateReset, inflateEnd> inflater;
    return inflater.fresh();
}

// The two bytes that open every stream of these parameters, as zlib writes them; empty when zlib
// cannot compress at all.
std::string_view stream_header() {
    static const std::string header = [] {
        std::string stream;
        return append_compressed({}, stream) && stream.size() >= 2 ? stream.substr(0, 2)
                                                                   : std::string();
    }();
    return header;
}

// Buffers of this size and more are mapped on their own (see GrowingBytes).
constexpr std::size_t kMappedBytes = std::size_t{1} << 20;

constexpr std::size_t kStreamHeaderBytes = 2;
constexpr std::size_t kStreamTrailerBytes = 4;
// Compressed text is compared in slices of this size.
constexpr std::size_t kCompareSlice = std::size_t{1} << 16;

// Hands zlib the next slice of the input once it has consumed the previous one.
void feed(z_stream& stream, const char*& next, std::size_t& left) {
    if (stream.avail_in == 0 && left > 0) {
        const std::size_t slice = std::min(left, kSlice);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
        stream.avail_in = static_cast<uInt>(slice);
        next += slice;
        left -= slice;
    }
}

// Points zlib at the free part of the output buffer.
void aim(z_stream& stream, std::string& out, std::size_t used) {
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    stream.avail_out = static_cast<uInt>(std::min(out.size() - used, kSlice));
}

}  // namespace

bool append_compressed(std::string_view document, std::string& out) {
    z_stream* deflater = fresh_deflater();
    if (deflater == nullptr) {
        return false;
    }
    z_stream& stream = *deflater;
    const std::size_t start = out.size();
    out.resize(start + deflateBound(&stream, document.size()));
    const char* next = document.data();
    std::size_t left = document.size();
    for (;;) {
        feed(stream, next, left);
        const std::size_t used = start + stream.total_out;
        if (used == out.size()) {
            out.resize(out.size() * 2);
        }
        aim(stream, out, used);
        const int status = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            return false;
        }
    }
    out.resize(start + stream.total_out);
    return true;
}

GrowingBytes::GrowingBytes(GrowingBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

GrowingBytes& GrowingBytes::operator=(GrowingBytes&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

GrowingBytes::~GrowingBytes() {
    release();
}

void GrowingBytes::release() noexcept {
    if (mapped_) {
        munmap(data_, capacity_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    capacity_ = 0;
    mapped_ = false;
}

bool GrowingBytes::reserve(std::size_t capacity) {
    if (capacity <= capacity_) {
        return true;
    }
    if (capacity < kMappedBytes) {
        void* grown = std::realloc(data_, capacity);
        if (grown == nullptr) {
            return false;
        }
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
        return true;
    }
    void* grown = mapped_ ? mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                          : mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) {
        return false;
    }
    if (!mapped_) {
        if (data_ != nullptr) {
            std::memcpy(grown, data_, capacity_);  // all of the old buffer, which is small
        }
        std::free(data_);
    }
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
    mapped_ = true;
    (void)madvise(data_, capacity_, MADV_HUGEPAGE);  // a hint; without it pages are small
    return true;
}

std::optional<GrowingBytes> inflate_unframed(std::string_view stream, std::uint64_t maximum_bytes) {
    if (stream.size() < kStreamHeaderBytes + kStreamTrailerBytes) {
        return std::nullopt;
    }
    z_stream* inflater = fresh_bare_inflater();
    if (inflater == nullptr) {
        return std::nullopt;
    }
    z_stream& inflating = *inflater;
    constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();
    // One byte beyond the limit is enough to know that the limit is exceeded.
    const std::uint64_t capacity = maximum_bytes == kUnbounded ? kUnbounded : maximum_bytes + 1;
    const std::uint64_t first_guess =
        std::clamp<std::uint64_t>(std::uint64_t{stream.size()} * 8, 4096, std::uint64_t{1} << 26);
    GrowingBytes out;
    if (!out.reserve(static_cast<std::size_t>(std::min(capacity, first_guess)))) {
        return std::nullopt;
    }
    const std::string_view data = stream.substr(kStreamHeaderBytes);
    const char* next = data.data();
    std::size_t left = data.size();
    for (;;) {
        feed(inflating, next, left);
        const std::size_t used = inflating.total_out;
        if (used == out.capacity()) {
            const auto grown = std::min<std::uint64_t>(capacity, std::uint64_t{used} * 2);
            if (!out.reserve(static_cast<std::size_t>(grown))) {
                return std::nullopt;
            }
        }
        inflating.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        inflating.avail_out = static_cast<uInt>(std::min(out.capacity() - used, kSlice));
        const int status = inflate(&inflating, Z_NO_FLUSH);
        if (inflating.total_out > maximum_bytes) {
            return std::nullopt;
        }
        if (status == Z_STREAM_END) {
            break;
        }
        // No progress with room to write means the input ended inside the deflate data.
        const bool starved = status == Z_BUF_ERROR && inflating.avail_out != 0;
        if (starved || (status != Z_OK && status != Z_BUF_ERROR)) {
            return std::nullopt;
        }
    }
    if (inflating.avail_in + left != kStreamTrailerBytes) {
        return std::nullopt;  // a cut trailer, or bytes after the end of the stream
    }
    out.set_size(inflating.total_out);
    return out;
}

bool deflates_to(std::string_view document, std::string_view stream,
                 const std::atomic<bool>& stop) {
    const std::string_view header = stream_header();
    if (header.empty() || stream.size() < kStreamHeaderBytes + kStreamTrailerBytes ||
        !stream.starts_with(header)) {
        return false;
    }
    const std::string_view expected =
        stream.substr(kStreamHeaderBytes, stream.size() - kStreamHeaderBytes - kStreamTrailerBytes);
    z_stream* deflater = fresh_bare_deflater();
    if (deflater == nullptr) {
        return false;
    }
    z_stream& deflating = *deflater;
    std::string slice(kCompareSlice, '\0');
    std::size_t compared = 0;
    const char* next = document.data();
    std::size_t left = document.size();
    for (;;) {
        if (stop.load(std::memory_order_relaxed)) {
            return false;
        }
        feed(deflating, next, left);
        deflating.next_out = reinterpret_cast<Bytef*>(slice.data());
        deflating.avail_out = static_cast<uInt>(slice.size());
        const int status = deflate(&deflating, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END) {
            return false;
        }
        const std::size_t produced = slice.size() - deflating.avail_out;
        if (expected.size() - compared < produced ||
            std::memcmp(expected.data() + compared, slice.data(), produced) != 0) {
            return false;
        }
        compared += produced;
        if (status == Z_STREAM_END) {
            return compared == expected.size();
        }
    }
}

bool has_checksum_of(std::string_view document, std::string_view stream) {
    if (stream.size() < kStreamTrailerBytes) {
        return false;
    }
    uLong checksum = adler32(0, nullptr, 0);
    for (std::size_t at = 0; at < document.size(); at += kSlice) {
        const std::size_t slice = std::min(document.size() - at, kSlice);
        checksum = adler32(checksum, reinterpret_cast<const Bytef*>(document.data() + at),
                           static_cast<uInt>(slice));
    }
    const auto* trailer =
        reinterpret_cast<const unsigned char*>(stream.data() + stream.size() - kStreamTrailerBytes);
    const uLong stored = (uLong{trailer[0]} << 24) | (uLong{trailer[1]} << 16) |
                         (uLong{trailer[2]} << 8) | uLong{trailer[3]};
    return stored == checksum;
}

}  // namespace tovra::native::cache::detail::records
