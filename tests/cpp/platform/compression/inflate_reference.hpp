#pragma once

// Our inflater beside zlib's on the same raw deflate data: what each gives, and where they part.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compression/inflate.hpp"

namespace tovra::platform::compression::testing {

struct Inflation {
    bool ended = false;
    std::string document;
    std::size_t consumed = 0;
    // Where each block begins: its first bit and the document's position there.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks;
};

// zlib's inflation into `room` bytes, stopping at every block to note where it begins.
inline Inflation zlib_inflation(std::string_view deflate, std::size_t room) {
    Inflation result;
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) {
        return result;
    }
    result.blocks.emplace_back(0, 0);
    std::string out(room, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflate.data()));
    stream.avail_in = static_cast<uInt>(deflate.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int status = Z_OK;
    // A call that moves no byte answers Z_BUF_ERROR even where it went past the end of a block
    // (with no room left for output): asked once more, it says whether it can go on.
    for (int stalls = 0; stalls < 2;) {
        status = inflate(&stream, Z_BLOCK);
        if (status == Z_BUF_ERROR) {
            ++stalls;
            continue;
        }
        if (status != Z_OK) {
            break;
        }
        stalls = 0;
        if ((stream.data_type & 128) != 0 && (stream.data_type & 64) == 0) {
            const std::uint64_t bit = std::uint64_t{stream.total_in} * 8 - (stream.data_type & 63);
            if (bit != result.blocks.back().first) {
                result.blocks.emplace_back(bit, stream.total_out);
            }
        }
    }
    result.ended = status == Z_STREAM_END;
    out.resize(stream.total_out);
    result.document = std::move(out);
    result.consumed = stream.total_in;
    inflateEnd(&stream);
    return result;
}

class NotingObserver final : public InflationObserver {
  public:
    explicit NotingObserver(Inflation& into) : into_(into) {}
    void block_started(std::uint64_t bit, std::uint64_t position) override {
        into_.blocks.emplace_back(bit, position);
    }
    void inflated(std::uint64_t bytes) override { told.push_back(bytes); }
    std::vector<std::uint64_t> told;

  private:
    Inflation& into_;
};

// Our inflation into `room` bytes; `status` gets its status.
inline Inflation our_inflation(std::string_view deflate, std::size_t room,
                               InflateStatus* status = nullptr,
                               std::vector<std::uint64_t>* told = nullptr, std::size_t step = 0) {
    Inflation result;
    result.blocks.emplace_back(0, 0);
    NotingObserver observer(result);
    std::string out(room, '\0');
    const InflateResult inflated = inflate_raw(deflate, out.data(), room, &observer, step);
    result.ended = inflated.status == InflateStatus::ended;
    out.resize(result.ended ? inflated.size : 0);
    result.document = std::move(out);
    result.consumed = inflated.consumed;
    if (status != nullptr) {
        *status = inflated.status;
    }
    if (told != nullptr) {
        *told = observer.told;
    }
    return result;
}

// Where the two inflations of `deflate` part (empty when they agree): both fail, or both give the
// same document, end at the same byte and begin their blocks at the same places.
inline std::string parting_from_zlib(std::string_view deflate, std::size_t room) {
    const Inflation theirs = zlib_inflation(deflate, room);
    const Inflation ours = our_inflation(deflate, room);
    if (ours.ended != theirs.ended) {
        return std::string("zlib ") + (theirs.ended ? "ends" : "fails") + ", ours " +
               (ours.ended ? "ends" : "fails");
    }
    if (!ours.ended) {
        return {};
    }
    if (ours.document != theirs.document) {
        return "the documents differ (" + std::to_string(ours.document.size()) + " and " +
               std::to_string(theirs.document.size()) + " bytes)";
    }
    if (ours.consumed != theirs.consumed) {
        return "zlib ends at byte " + std::to_string(theirs.consumed) + ", ours at " +
               std::to_string(ours.consumed);
    }
    if (ours.blocks != theirs.blocks) {
        return "the blocks begin elsewhere (" + std::to_string(ours.blocks.size()) + " and " +
               std::to_string(theirs.blocks.size()) + " blocks)";
    }
    return {};
}

}  // namespace tovra::platform::compression::testing
