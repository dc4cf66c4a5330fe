#include "platform/compression/level_one.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include <zlib.h>

#include "platform/compression/detail/encoder.hpp"
#include "platform/compression/detail/parse_reader.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::platform::compression {
namespace {

using detail::LevelOneEncoder;

// Positions are kept as 32-bit numbers plus one.
constexpr std::uint64_t kLargestDocument = (std::uint64_t{1} << 32) - 2;

// The zlib releases whose level-1 output the differential tests compared with ours.
constexpr std::array<std::string_view, 1> kCheckedReleases{"1.2.13"};

// A part is at least this much of the document; more parts than the pool has workers let the
// pool even out.
constexpr std::uint64_t kSmallestPart = std::uint64_t{1} << 18;
constexpr std::size_t kPartsPerWorker = 4;

// One part of the check: blocks [first, end) of the stream.
struct Part {
    std::size_t first = 0;
    std::size_t end = 0;
};

// Where the window of a part that begins at `position` begins: the matcher's state there is
// rebuilt from the blocks of the 32 KB before it.
std::uint64_t window_start(std::uint64_t position) {
    return position > detail::kWindowBytes ? position - detail::kWindowBytes : 0;
}

// Whether the block at `index` may begin a part: no stored block lies in the 32 KB before it
// (a stored block does not say how zlib matched its bytes, so the matcher's state cannot be rebuilt
// across it).
bool part_may_start(std::span<const BlockStart> blocks, const std::vector<bool>& stored,
                    std::size_t index) {
    const std::uint64_t from = window_start(blocks[index].position);
    for (std::size_t before = index; before-- > 0;) {
        if (stored[before]) {
            return false;
        }
        if (blocks[before].position <= from) {
            break;
        }
    }
    return true;
}

class StreamCheck {
  public:
    StreamCheck(std::string_view document, std::string_view deflate,
                std::span<const BlockStart> blocks)
        : document_(document), deflate_(deflate), blocks_(blocks) {}

    // Whether the block list fits the stream and the document.
    bool blocks_fit() const {
        if (blocks_.empty() || blocks_.front().bit != 0 || blocks_.front().position != 0 ||
            document_.size() > kLargestDocument) {
            return false;
        }
        const std::uint64_t bits = std::uint64_t{deflate_.size()} * 8;
        for (std::size_t index = 0; index < blocks_.size(); ++index) {
            if (blocks_[index].bit >= bits || blocks_[index].position > document_.size()) {
                return false;
            }
            if (index > 0 && (blocks_[index].bit <= blocks_[index - 1].bit ||
                              blocks_[index].position < blocks_[index - 1].position)) {
                return false;
            }
        }
        return true;
    }

    // Parts that start where the stored blocks of the 32 KB before them can be read back into
    // the matcher's state (stored blocks do not say how zlib matched their bytes).
    std::vector<Part> plan(std::size_t workers) const {
        const std::uint64_t share =
            document_.size() / std::max<std::size_t>(1, workers * kPartsPerWorker);
        const std::uint64_t wanted = std::max(kSmallestPart, share);
        std::vector<bool> stored(blocks_.size());
        for (std::size_t index = 0; index < blocks_.size(); ++index) {
            stored[index] = detail::block_type_at(deflate_, blocks_[index].bit) == 0;
        }
        std::vector<Part> parts{{0, 0}};
        for (std::size_t index = 1; index < blocks_.size(); ++index) {
            if (blocks_[index].position - blocks_[parts.back().first].position < wanted ||
                !part_may_start(blocks_, stored, index)) {
                continue;
            }
            parts.back().end = index;
            parts.push_back({index, 0});
        }
        parts.back().end = blocks_.size();
        return parts;
    }

    // Whether the part's blocks are exactly what the encoder writes from the state that the
    // stored blocks before them give.
    bool check(const Part& part, const std::atomic<bool>& stop) const {
        const BlockStart& start = blocks_[part.first];
        LevelOneEncoder encoder(document_, start.position, static_cast<unsigned>(start.bit & 7));
        if (part.first > 0 && !restore_window(part.first, encoder)) {
            return false;
        }
        const std::uint64_t end_bit = part.end < blocks_.size() ? blocks_[part.end].bit
                                                                : std::uint64_t{deflate_.size()} * 8;
        const std::size_t first_byte = static_cast<std::size_t>(start.bit >> 3);
        detail::BitSink& sink = encoder.sink();
        for (std::size_t block = part.first; block < part.end; ++block) {
            if (stop.load(std::memory_order_relaxed)) {
                return false;
            }
            const bool last = encoder.encode_block();
            const bool stream_ends = block + 1 == blocks_.size();
            const std::uint64_t next_position =
                stream_ends ? document_.size() : blocks_[block + 1].position;
            if (last != stream_ends || encoder.position() != next_position) {
                return false;
            }
            sink.settle();
            if (!same_bytes(sink, first_byte, static_cast<unsigned>(start.bit & 7))) {
                return false;
            }
            sink.drop_bytes();
        }
        // The bits that share a byte with the next part.
        if (start.bit - (start.bit & 7) + sink.bit_count() != end_bit) {
            return false;
        }
        const unsigned tail = sink.pending_count();
        if (tail == 0) {
            return true;
        }
        const auto stored = static_cast<unsigned char>(deflate_[end_bit >> 3]);
        unsigned mask = (1U << tail) - 1;
        if (sink.dropped() == 0) {
            mask &= 0xffU << (start.bit & 7);
        }
        return ((stored ^ static_cast<unsigned>(sink.pending_bits())) & mask) == 0;
    }

  private:
    // Inserts what zlib had inserted over the 32 KB before the block, read from the stored parse.
    bool restore_window(std::size_t block, LevelOneEncoder& encoder) const {
        const std::uint64_t from = window_start(blocks_[block].position);
        std::size_t first = block - 1;
        while (first > 0 && blocks_[first].position > from) {
            --first;
        }
        const std::uint64_t size = document_.size();
        const std::uint64_t until = blocks_[block].position;
        return detail::read_parse(
            deflate_, blocks_[first].bit, blocks_[first].position, until,
            [&](std::uint64_t symbol, std::uint32_t length) {
                const std::uint64_t end = std::min(symbol + length, until);
                for (std::uint64_t at = std::max(symbol, from); at < end; ++at) {
                    if (LevelOneEncoder::inserts(size, symbol, length, at)) {
                        encoder.remember(at);
                    }
                }
            });
    }

    // Compares the whole bytes the sink holds with the stored ones; the first byte of the part
    // only from its first bit on.
    bool same_bytes(const detail::BitSink& sink, std::size_t first_byte, unsigned phase) const {
        const std::string& ours = sink.bytes();
        if (ours.empty()) {
            return true;
        }
        const std::size_t at = first_byte + static_cast<std::size_t>(sink.dropped());
        if (at + ours.size() > deflate_.size()) {
            return false;
        }
        std::size_t from = 0;
        if (sink.dropped() == 0 && phase != 0) {
            const unsigned mask = 0xffU << phase;
            if (((static_cast<unsigned char>(ours[0]) ^ static_cast<unsigned char>(deflate_[at])) &
                 mask) != 0) {
                return false;
            }
            from = 1;
        }
        return std::memcmp(ours.data() + from, deflate_.data() + at + from, ours.size() - from) == 0;
    }

    std::string_view document_;
    std::string_view deflate_;
    std::span<const BlockStart> blocks_;
};

// One part of a check that follows an inflation, with the block starts it reads: from the block
// where its window begins to the block after its own (none after the final part), so that it is
// checked as a stream of these blocks, where `size` is the document's size for the final part and
// else the bytes inflated when it was planned.
struct FollowedPart {
    std::vector<BlockStart> blocks;
    Part part;
    std::uint64_t size = 0;
};

// The parts of a stream still being inflated, planned as its blocks and bytes come in. One lane at
// a time asks the inflation for news; the others wait for the parts that news brings.
class FollowingPlan {
  public:
    FollowingPlan(InflatingDocument& source, std::string_view deflate)
        : source_(source), deflate_(deflate) {}

    // The next part to check; false when none is left or the check has failed.
    bool next(FollowedPart& part, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (failed_ || stop.load(std::memory_order_relaxed)) {
                return false;
            }
            if (!ready_parts_.empty()) {
                part = std::move(ready_parts_.front());
                ready_parts_.pop_front();
                return true;
            }
            if (planned_all_) {
                return false;
            }
            if (asking_) {
                news_.wait(lock);
                continue;
            }
            asking_ = true;
            const std::size_t known_blocks = blocks_.size();
            const std::uint64_t known_ready = ready_;
            lock.unlock();
            std::vector<BlockStart> fresh;
            InflationNews news;
            try {
                news = source_.wait_for_news(known_blocks, known_ready, fresh);
            } catch (const std::exception&) {
                news.ended = news.failed = true;
            }
            lock.lock();
            asking_ = false;
            take_news(fresh, news);
            news_.notify_all();
        }
    }

    void fail() {
        const std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
        news_.notify_all();
    }

    // Whether every part was planned and none failed.
    bool passed() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return planned_all_ && !failed_ && ready_parts_.empty();
    }

  private:
    // A part of at least this many bytes (more parts let the lanes even out and leave less for
    // after the inflation's end). What is left when the inflation ends is all that the check still
    // waits for, so it goes in about kPartsAfterTheEnd parts, side by side on the lanes, none
    // smaller than kSmallestPart: each part first reads back the window before it, which costs
    // about as much as checking a part of a few hundred kilobytes.
    static constexpr std::uint64_t kPartBytes = kSmallestPart * 4;
    static constexpr std::uint64_t kPartsAfterTheEnd = 8;
    // A part is checked before the inflation ends only once this much follows its last block:
    // then the encoder, which reads at most its buffer ahead, sees what it would see in the whole
    // document.
    static constexpr std::uint64_t kFollowing = 4 * std::uint64_t{detail::kWindowBytes};

    void take_news(const std::vector<BlockStart>& fresh, const InflationNews& news) {
        const std::uint64_t bits = std::uint64_t{deflate_.size()} * 8;
        for (const BlockStart& block : fresh) {
            const bool fits =
                block.bit < bits &&
                (blocks_.empty() ? block.bit == 0 && block.position == 0
                                 : block.bit > blocks_.back().bit &&
                                       block.position >= blocks_.back().position);
            if (!fits) {
                failed_ = true;
                return;
            }
            blocks_.push_back(block);
            stored_.push_back(detail::block_type_at(deflate_, block.bit) == 0);
        }
        ready_ = std::max(ready_, news.ready);
        if (news.failed || ready_ > kLargestDocument || (news.ended && blocks_.empty())) {
            failed_ = true;
            return;
        }
        std::uint64_t part_bytes = kPartBytes;
        if (news.ended) {
            const std::uint64_t left = ready_ - std::min(ready_, blocks_[first_].position);
            part_bytes = std::clamp(left / kPartsAfterTheEnd, kSmallestPart, kPartBytes);
            next_cut_ = std::min(next_cut_, first_ + 1);  // the blocks passed over, cut finer
        }
        for (; next_cut_ < blocks_.size(); ++next_cut_) {
            const std::uint64_t position = blocks_[next_cut_].position;
            if (position - blocks_[first_].position < part_bytes ||
                !part_may_start(blocks_, stored_, next_cut_)) {
                continue;
            }
            if (!news.ended && ready_ - position < kFollowing) {
                break;  // asked again once more is inflated
            }
            plan(next_cut_, ready_);
            first_ = next_cut_;
        }
        if (news.ended) {
            if (blocks_.back().position > ready_) {
                failed_ = true;
                return;
            }
            plan(blocks_.size(), ready_);
            planned_all_ = true;
        }
    }

    // Plans blocks [first_, end) as a part, its window's blocks before it.
    void plan(std::size_t end, std::uint64_t size) {
        const std::uint64_t from = window_start(blocks_[first_].position);
        std::size_t window = first_;
        while (window > 0 && blocks_[window].position > from) {
            --window;
        }
        const std::size_t last = std::min(end + 1, blocks_.size());
        FollowedPart part;
        part.blocks.assign(blocks_.begin() + static_cast<std::ptrdiff_t>(window),
                           blocks_.begin() + static_cast<std::ptrdiff_t>(last));
        part.part = Part{first_ - window, end - window};
        part.size = size;
        ready_parts_.push_back(std::move(part));
    }

    InflatingDocument& source_;
    std::string_view deflate_;
    std::mutex mutex_;
    std::condition_variable news_;
    std::vector<BlockStart> blocks_;
    std::vector<bool> stored_;
    std::uint64_t ready_ = 0;
    std::size_t first_ = 0;     // the first block of the part being planned
    std::size_t next_cut_ = 1;  // the next block to look at as the start of the next part
    std::deque<FollowedPart> ready_parts_;
    bool asking_ = false;
    bool planned_all_ = false;
    bool failed_ = false;
};

}  // namespace

std::string deflate_level_one(std::string_view document) {
    if (document.size() > kLargestDocument) {
        return {};
    }
    LevelOneEncoder encoder(document, 0, 0);
    while (!encoder.encode_block()) {
    }
    encoder.sink().settle();
    return encoder.sink().bytes();
}

bool zlib_matches_level_one() {
    const std::string_view running = zlibVersion();
    return std::find(kCheckedReleases.begin(), kCheckedReleases.end(), running) !=
           kCheckedReleases.end();
}

bool is_level_one_deflate(std::string_view document, std::string_view deflate,
                          std::span<const BlockStart> blocks, bool parallel,
                          const std::atomic<bool>& stop) {
    const StreamCheck stream(document, deflate, blocks);
    if (!stream.blocks_fit()) {
        return false;
    }
    const std::vector<Part> parts = stream.plan(parallel ? workers::worker_count() : 1);
    std::atomic<bool> failed{false};
    const auto check_part = [&](std::size_t index) {
        if (failed.load(std::memory_order_relaxed) || stop.load(std::memory_order_relaxed)) {
            return;
        }
        bool passed = false;
        try {
            passed = stream.check(parts[index], stop);
        } catch (const std::exception&) {
            // Out of memory: not shown to match.
        }
        if (!passed) {
            failed.store(true, std::memory_order_relaxed);
        }
    };
    if (parallel && parts.size() > 1) {
        workers::for_each_index(parts.size(), check_part);
    } else {
        for (std::size_t index = 0; index < parts.size(); ++index) {
            check_part(index);
        }
    }
    return !failed.load() && !stop.load();
}

}  // namespace tovra::platform::compression

namespace tovra::platform::compression {

bool is_level_one_deflate_while_inflating(InflatingDocument& document, std::string_view deflate,
                                          std::size_t lanes, const std::atomic<bool>& stop) {
    FollowingPlan plan(document, deflate);
    const auto lane = [&](std::size_t) {
        FollowedPart part;
        while (plan.next(part, stop)) {
            bool passed = false;
            try {
                passed = document.with_bytes([&](const char* bytes) {
                    const StreamCheck stream(std::string_view(bytes, part.size), deflate,
                                             part.blocks);
                    return stream.check(part.part, stop);
                });
            } catch (const std::exception&) {
                // Out of memory: not shown to match.
            }
            if (!passed) {
                plan.fail();
            }
        }
    };
    if (lanes > 1) {
        workers::for_each_index(lanes, lane);
    } else {
        lane(0);
    }
    return plan.passed() && !stop.load();
}

}  // namespace tovra::platform::compression
