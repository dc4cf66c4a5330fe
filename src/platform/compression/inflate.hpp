#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovra::platform::compression {

// What an inflation tells whoever follows it, on the inflating thread.
class InflationObserver {
  public:
    // A block other than the first begins at `bit` of the deflate data (least significant bit
    // first) and gives the document from byte `position` on.
    virtual void block_started(std::uint64_t bit, std::uint64_t position) = 0;
    // The first `bytes` of the document are final. Told at ends of blocks, with `bytes` the
    // largest multiple of the step (see inflate_raw) reached so far, whenever that grows.
    virtual void inflated(std::uint64_t bytes) = 0;

  protected:
    ~InflationObserver() = default;
};

enum class InflateStatus {
    ended,    // the final block ended
    no_room,  // the document needs more than `room` bytes
    damaged,  // not deflate data, or it stops short
};

struct InflateResult {
    InflateStatus status = InflateStatus::damaged;
    std::size_t size = 0;      // bytes of the document written (when ended)
    std::size_t consumed = 0;  // bytes of the input up to the one holding the final block's end
};

// Inflates raw deflate data (RFC 1951) into `out`, which has room for `room` bytes; reads nothing
// outside `deflate` and writes nothing outside `out[0, room)`. Accepts exactly the data that
// zlib's inflate accepts and gives the same bytes: damaged data (a bad block type, stored lengths
// that disagree, code length sets that are over-subscribed or incomplete, a missing end-of-block
// code, codes that name no symbol, distances before the start of the document) and data that
// stops before the end of its final block fail. Bytes after the final block are not looked at:
// `consumed` tells where they begin. `observer` (may be null) hears of block starts and of every
// multiple of `step` bytes that the document reaches, at the end of a block.
InflateResult inflate_raw(std::string_view deflate, char* out, std::size_t room,
                          InflationObserver* observer, std::size_t step);

}  // namespace tovra::platform::compression
