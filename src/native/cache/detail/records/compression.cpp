#include "native/cache/detail/records/compression.hpp"

#include <algorithm>
#include <climits>
#include <limits>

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

int start_deflate(z_streamp stream) {
    return deflateInit2(stream, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
}
int start_inflate(z_streamp stream) {
    return inflateInit(stream);
}

z_stream* fresh_deflater() {
    thread_local ReusedStream<start_deflate, deflateReset, deflateEnd> deflater;
    return deflater.fresh();
}

z_stream* fresh_inflater() {
    thread_local ReusedStream<start_inflate, inflateReset, inflateEnd> inflater;
    return inflater.fresh();
}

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

std::optional<std::string> inflate_document(std::string_view input, std::uint64_t maximum_bytes) {
    z_stream* inflater = fresh_inflater();
    if (inflater == nullptr) {
        return std::nullopt;
    }
    z_stream& stream = *inflater;
    constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();
    // One byte beyond the limit is enough to know that the limit is exceeded.
    const std::uint64_t capacity = maximum_bytes == kUnbounded ? kUnbounded : maximum_bytes + 1;
    const std::uint64_t first_guess =
        std::clamp<std::uint64_t>(std::uint64_t{input.size()} * 4, 4096, std::uint64_t{1} << 24);
    std::string out(static_cast<std::size_t>(std::min(capacity, first_guess)), '\0');
    const char* next = input.data();
    std::size_t left = input.size();
    for (;;) {
        feed(stream, next, left);
        const std::size_t used = stream.total_out;
        if (used == out.size()) {
            out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(capacity, out.size() * 2)));
        }
        aim(stream, out, used);
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (stream.total_out > maximum_bytes) {
            return std::nullopt;
        }
        if (status == Z_STREAM_END) {
            break;
        }
        // No progress with room to write means the input ended inside the stream.
        const bool starved = status == Z_BUF_ERROR && stream.avail_out != 0;
        if (starved || (status != Z_OK && status != Z_BUF_ERROR)) {
            return std::nullopt;
        }
    }
    if (stream.avail_in != 0 || left != 0) {
        return std::nullopt;  // bytes after the end of the stream
    }
    out.resize(stream.total_out);
    return out;
}

}  // namespace tovra::native::cache::detail::records
