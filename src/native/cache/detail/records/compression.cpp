#include "native/cache/detail/records/compression.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include <zlib.h>

#include "platform/compression/inflate.hpp"
#include "platform/interruption/interruption.hpp"
#include "platform/pages/pages.hpp"
#include "platform/workers/worker_pool.hpp"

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

z_stream* fresh_deflater() {
    thread_local ReusedStream<start_deflate, deflateReset, deflateEnd> deflater;
    return deflater.fresh();
}

z_stream* fresh_bare_deflater() {
    thread_local ReusedStream<start_bare_deflate, deflateReset, deflateEnd> deflater;
    return deflater.fresh();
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
// Deflate data gives at most this many bytes per byte: a 258-byte match in two bits.
constexpr std::uint64_t kMostExpansion = 1032;
// Inflated text is made visible to the readers that follow it in slices of this size.
constexpr std::size_t kProgressSlice = std::size_t{1} << 20;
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

uLong add_to_checksum(uLong checksum, std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
        const std::size_t slice = std::min(bytes.size() - at, kSlice);
        checksum = adler32(checksum, reinterpret_cast<const Bytef*>(bytes.data() + at),
                           static_cast<uInt>(slice));
    }
    return checksum;
}

// Documents from this size on are compressed by our own level-1 encoder where it writes exactly
// what this process's zlib writes: several times faster than zlib on records of findings (a
// collection of 49 MB: 0.08 s against 0.45 s), and the checksum is summed beside it.
constexpr std::size_t kOwnEncoderBytes = std::size_t{1} << 16;

// The document as one zlib stream written by our own encoder, appended; false when it cannot
// be (zlib is not a release the encoder matches, or the document is too large for it).
bool append_own_compressed(std::string_view document, std::string& out) {
    // Small documents (the empty one that gives the header among them) go to zlib.
    if (document.size() < kOwnEncoderBytes || !platform::compression::zlib_matches_level_one()) {
        return false;
    }
    const std::string_view header = stream_header();
    if (header.empty()) {
        return false;
    }
    std::string deflated;
    uLong checksum = 0;
    platform::workers::for_each_index(2, [&](std::size_t part) {
        if (part == 0) {
            deflated = platform::compression::deflate_level_one(document);
        } else {
            checksum = add_to_checksum(adler32(0, nullptr, 0), document);
        }
    });
    if (deflated.empty()) {
        return false;
    }
    const unsigned char trailer[kStreamTrailerBytes] = {
        static_cast<unsigned char>(checksum >> 24), static_cast<unsigned char>(checksum >> 16),
        static_cast<unsigned char>(checksum >> 8), static_cast<unsigned char>(checksum)};
    out.reserve(out.size() + header.size() + deflated.size() + sizeof trailer);
    out.append(header).append(deflated).append(reinterpret_cast<const char*>(trailer),
                                               sizeof trailer);
    return true;
}

}  // namespace

bool append_compressed(std::string_view document, std::string& out) {
    if (append_own_compressed(document, out)) {
        return true;
    }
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
        platform::interruption::stop_on_poll();  // slice by slice: texts of megabytes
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
        platform::pages::unmap_lazy(data_, capacity_);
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
    // Room that is never written costs no memory: it is not set aside in advance either.
    void* grown = mapped_ ? platform::pages::grow_lazy(data_, capacity_, capacity)
                          : platform::pages::map_lazy(capacity);
    if (grown == nullptr) {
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
    return true;
}

StreamInflation::StreamInflation(std::string_view stream, std::uint64_t maximum_bytes)
    : stream_(stream), maximum_bytes_(maximum_bytes) {}

void StreamInflation::run() noexcept {
    bool inflated = false;
    try {
        inflated = inflate_all();
    } catch (const std::exception&) {
        // Out of memory: the stream gives no document.
    }
    const std::lock_guard<std::mutex> lock(progress_mutex_);
    ended_ = true;
    succeeded_ = inflated;
    if (inflated) {
        ready_ = out_.view().size();
        blocks_.insert(blocks_.end(), held_blocks_.begin(), held_blocks_.end());
    }
    held_blocks_.clear();
    progress_.notify_all();
}

// Tells a StreamInflation's followers of the blocks and bytes its inflater reaches.
class StreamInflation::Progress final : public platform::compression::InflationObserver {
  public:
    explicit Progress(StreamInflation& inflation) : inflation_(inflation) {}
    void block_started(std::uint64_t bit, std::uint64_t position) override {
        inflation_.note_block(bit, position);
    }
    void inflated(std::uint64_t bytes) override {
        inflation_.publish(static_cast<std::size_t>(bytes));
    }

  private:
    StreamInflation& inflation_;
};

bool StreamInflation::inflate_all() {
    if (stream_.size() < kStreamHeaderBytes + kStreamTrailerBytes) {
        return false;
    }
    constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();
    // One byte beyond the limit is enough to know that the limit is exceeded.
    const std::uint64_t capacity = maximum_bytes_ == kUnbounded ? kUnbounded : maximum_bytes_ + 1;
    const std::uint64_t first_guess =
        std::clamp<std::uint64_t>(std::uint64_t{stream_.size()} * 8, 4096, std::uint64_t{1} << 26);
    // A large document goes into room for the most its stream can give, which is mapped and never
    // moves, so that readers follow the inflation without holding up its growth; where that room
    // cannot be had, or for a small document, it starts from the guess and, should the document
    // need more, is inflated again into twice the room.
    const std::uint64_t most = std::uint64_t{stream_.size()} * kMostExpansion + kMappedBytes;
    const std::uint64_t bound = std::min(capacity, most);
    const bool mapped = first_guess >= kMappedBytes && grow(static_cast<std::size_t>(bound));
    if (!mapped && !grow(static_cast<std::size_t>(std::min(capacity, first_guess)))) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(progress_mutex_);
        blocks_.assign(1, platform::compression::BlockStart{});
        room_fixed_ = mapped;
    }
    progress_.notify_all();
    const std::string_view data = stream_.substr(kStreamHeaderBytes);
    Progress progress(*this);
    for (;;) {
        const platform::compression::InflateResult result = platform::compression::inflate_raw(
            data, out_.data(), out_.capacity(), &progress, kProgressSlice);
        if (result.status == platform::compression::InflateStatus::ended) {
            // Nothing but the checksum may follow the deflate data.
            if (result.size > maximum_bytes_ || data.size() - result.consumed != kStreamTrailerBytes) {
                return false;
            }
            out_.set_size(result.size);
            return true;
        }
        if (result.status == platform::compression::InflateStatus::damaged ||
            out_.capacity() >= bound) {
            return false;
        }
        const auto grown = std::min<std::uint64_t>(bound, std::uint64_t{out_.capacity()} * 2);
        if (!grow(static_cast<std::size_t>(grown))) {
            return false;
        }
    }
}

// Blocks are held back until the bytes they begin at are published (see publish). A block start
// is told again when the document is inflated again into more room. Only the inflating thread
// changes the block lists, so it reads them without the lock.
void StreamInflation::note_block(std::uint64_t bit, std::uint64_t position) {
    const std::uint64_t last = held_blocks_.empty() ? blocks_.back().bit : held_blocks_.back().bit;
    if (bit > last) {
        held_blocks_.push_back({bit, position});
    }
}

bool StreamInflation::grow(std::size_t capacity) {
    const std::unique_lock<std::shared_mutex> lock(bytes_mutex_);
    return out_.reserve(capacity);
}

// The followers learn of the blocks that begin within the bytes published, never of one beyond
// them: the check in parts plans a part only up to a block start that the bytes reach.
void StreamInflation::publish(std::size_t ready) {
    const std::lock_guard<std::mutex> lock(progress_mutex_);
    std::size_t released = 0;
    while (released < held_blocks_.size() && held_blocks_[released].position <= ready) {
        blocks_.push_back(held_blocks_[released++]);
    }
    held_blocks_.erase(held_blocks_.begin(),
                       held_blocks_.begin() + static_cast<std::ptrdiff_t>(released));
    if (ready > ready_) {
        ready_ = ready;
        progress_.notify_all();
    }
}

void StreamInflation::prepare_room() {
    // This far ahead of the bytes inflated so far, in steps of one large page.
    constexpr std::size_t kAhead = std::size_t{8} << 20;
    constexpr std::size_t kStep = platform::pages::kLargePage;
    std::size_t prepared = 0;
    for (;;) {
        std::size_t ready = 0;
        {
            std::unique_lock<std::mutex> lock(progress_mutex_);
            progress_.wait(lock,
                           [&] { return ended_ || (room_fixed_ && ready_ + kAhead > prepared); });
            if (ended_) {
                return;
            }
            ready = ready_;
        }
        // The room is mapped once and never moves (room_fixed_), so its pages may be backed while
        // the inflater writes the ones before them; backing a page changes none of its bytes.
        const std::size_t target = std::min(out_.capacity(), ready + kAhead);
        for (; prepared < target; prepared = std::min(target, prepared + kStep)) {
            const std::size_t length = std::min(target - prepared, kStep);
            if (!platform::pages::back_before_writing(out_.data() + prepared, length)) {
                return;  // not offered here: the inflater meets the faults itself
            }
        }
        if (prepared >= out_.capacity()) {
            return;
        }
    }
}

bool StreamInflation::wait_for_end() {
    std::unique_lock<std::mutex> lock(progress_mutex_);
    progress_.wait(lock, [this] { return ended_; });
    return succeeded_;
}

std::string_view StreamInflation::document() const {
    return out_.view();
}

GrowingBytes StreamInflation::take() {
    return std::move(out_);
}

bool StreamInflation::follow(const std::function<bool(std::string_view, bool)>& use) {
    std::size_t taken = 0;
    for (;;) {
        std::size_t ready = 0;
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock(progress_mutex_);
            progress_.wait(lock, [&] { return ended_ || ready_ > taken; });
            if (ended_ && !succeeded_) {
                return false;
            }
            ready = ready_;
            ended = ended_;
        }
        {
            // The bytes stay where they are while they are read: growing waits for this lock.
            const std::shared_lock<std::shared_mutex> lock(bytes_mutex_);
            if (!use(std::string_view(out_.data() + taken, ready - taken), ended)) {
                return false;
            }
        }
        taken = ready;
        if (ended) {
            return true;
        }
    }
}

platform::compression::InflationNews StreamInflation::wait_for_news(
    std::size_t known_blocks, std::uint64_t known_ready,
    std::vector<platform::compression::BlockStart>& blocks) {
    std::unique_lock<std::mutex> lock(progress_mutex_);
    progress_.wait(lock, [&] { return ended_ || ready_ > known_ready; });
    if (blocks_.size() > known_blocks) {
        blocks.insert(blocks.end(), blocks_.begin() + static_cast<std::ptrdiff_t>(known_blocks),
                      blocks_.end());
    }
    return {ready_, ended_, ended_ && !succeeded_};
}

bool StreamInflation::with_bytes(const std::function<bool(const char*)>& read) {
    const std::shared_lock<std::shared_mutex> lock(bytes_mutex_);
    return read(out_.data());
}

std::optional<GrowingBytes> inflate_unframed(std::string_view stream, std::uint64_t maximum_bytes) {
    StreamInflation inflation(stream, maximum_bytes);
    inflation.run();
    if (!inflation.wait_for_end()) {
        return std::nullopt;
    }
    return inflation.take();
}

namespace {

// Compresses a document handed in pieces again and compares the result with a stored stream's
// deflate data as it comes out.
class DeflateComparison {
  public:
    DeflateComparison(std::string_view stream, const std::atomic<bool>& stop) : stop_(stop) {
        const std::string_view header = stream_header();
        if (header.empty() || stream.size() < kStreamHeaderBytes + kStreamTrailerBytes ||
            !stream.starts_with(header)) {
            return;
        }
        expected_ = stream.substr(kStreamHeaderBytes,
                                  stream.size() - kStreamHeaderBytes - kStreamTrailerBytes);
        deflater_ = fresh_bare_deflater();
    }

    // Compresses the next piece of the document (the last one when `last`) and compares what
    // comes out; false at the first difference. After the last piece, true only when the whole
    // stored deflate data was met.
    bool take(std::string_view piece, bool last) {
        if (deflater_ == nullptr) {
            return false;
        }
        z_stream& deflating = *deflater_;
        const char* next = piece.data();
        std::size_t left = piece.size();
        for (;;) {
            if (stop_.load(std::memory_order_relaxed)) {
                return false;
            }
            feed(deflating, next, left);
            if (!last && deflating.avail_in == 0) {
                return true;  // the piece is taken in; what it gives may come out with the next
            }
            deflating.next_out = reinterpret_cast<Bytef*>(slice_.data());
            deflating.avail_out = static_cast<uInt>(slice_.size());
            const int status = deflate(&deflating, last && left == 0 ? Z_FINISH : Z_NO_FLUSH);
            if (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END) {
                return false;
            }
            const std::size_t produced = slice_.size() - deflating.avail_out;
            if (expected_.size() - compared_ < produced ||
                std::memcmp(expected_.data() + compared_, slice_.data(), produced) != 0) {
                return false;
            }
            compared_ += produced;
            if (status == Z_STREAM_END) {
                return compared_ == expected_.size();
            }
        }
    }

  private:
    const std::atomic<bool>& stop_;
    std::string_view expected_;
    z_stream* deflater_ = nullptr;
    std::string slice_ = std::string(kCompareSlice, '\0');
    std::size_t compared_ = 0;
};

}  // namespace

bool deflates_to(std::string_view document, std::string_view stream,
                 const std::atomic<bool>& stop) {
    return DeflateComparison(stream, stop).take(document, true);
}

bool deflates_to(StreamInflation& inflation, std::string_view stream, const std::atomic<bool>& stop,
                 bool parallel) {
    if (parallel && platform::compression::zlib_matches_level_one()) {
        const std::string_view header = stream_header();
        if (!header.empty() && stream.starts_with(header) &&
            stream.size() >= kStreamHeaderBytes + kStreamTrailerBytes &&
            platform::compression::is_level_one_deflate_while_inflating(
                inflation,
                stream.substr(kStreamHeaderBytes,
                              stream.size() - kStreamHeaderBytes - kStreamTrailerBytes),
                platform::workers::worker_count(), stop)) {
            return true;
        }
        // Not shown to match by our encoder: zlib decides.
        return inflation.wait_for_end() && deflates_to(inflation.document(), stream, stop);
    }
    DeflateComparison comparison(stream, stop);
    return inflation.follow(
        [&](std::string_view piece, bool last) { return comparison.take(piece, last); });
}

namespace {

bool is_trailer_of(uLong checksum, std::string_view stream) {
    if (stream.size() < kStreamTrailerBytes) {
        return false;
    }
    const auto* trailer =
        reinterpret_cast<const unsigned char*>(stream.data() + stream.size() - kStreamTrailerBytes);
    const uLong stored = (uLong{trailer[0]} << 24) | (uLong{trailer[1]} << 16) |
                         (uLong{trailer[2]} << 8) | uLong{trailer[3]};
    return stored == checksum;
}

}  // namespace

bool has_checksum_of(std::string_view document, std::string_view stream) {
    return is_trailer_of(add_to_checksum(adler32(0, nullptr, 0), document), stream);
}

bool has_checksum_of(StreamInflation& inflation, std::string_view stream) {
    uLong checksum = adler32(0, nullptr, 0);
    return inflation.follow([&](std::string_view piece, bool) {
        checksum = add_to_checksum(checksum, piece);
        return true;
    }) && is_trailer_of(checksum, stream);
}

}  // namespace tovra::native::cache::detail::records
