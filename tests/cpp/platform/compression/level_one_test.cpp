#include "platform/compression/level_one.hpp"

#include "platform/compression/detail/parse_reader.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tovra::platform::compression {
namespace {

// zlib's own deflate data for the document: compress2 at level 1, header and checksum cut off.
std::string zlib_deflate(const std::string& document) {
    uLongf size = compressBound(document.size());
    std::string out(size, '\0');
    const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                                 reinterpret_cast<const Bytef*>(document.data()), document.size(), 1);
    EXPECT_EQ(status, Z_OK);
    return out.substr(2, size - 6);
}

struct Inflated {
    std::string document;
    std::vector<BlockStart> blocks;
};

// zlib's inflation of raw deflate data, stopping at every block to note where it begins.
std::optional<Inflated> inflate_blocks(const std::string& deflate) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) {
        return std::nullopt;
    }
    Inflated result;
    result.blocks.push_back({0, 0});
    std::string slice(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflate.data()));
    stream.avail_in = static_cast<uInt>(deflate.size());
    int status = Z_OK;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(slice.data());
        stream.avail_out = static_cast<uInt>(slice.size());
        status = inflate(&stream, Z_BLOCK);
        result.document.append(slice.data(), slice.size() - stream.avail_out);
        if (status != Z_OK) {
            break;
        }
        // At a block boundary (128), unless the block just ended was the final one (64).
        if ((stream.data_type & 128) != 0 && (stream.data_type & 64) == 0) {
            const std::uint64_t bit = std::uint64_t{stream.total_in} * 8 - (stream.data_type & 63);
            if (bit != result.blocks.back().bit) {
                result.blocks.push_back({bit, stream.total_out});
            }
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END || stream.avail_in != 0) {
        return std::nullopt;
    }
    return result;
}

// Documents of several kinds, from a seed.
class Documents {
  public:
    explicit Documents(std::uint32_t seed) : random_(seed) {}

    std::string random_bytes(std::size_t size, unsigned alphabet = 256) {
        std::string out(size, '\0');
        std::uniform_int_distribution<unsigned> pick(0, alphabet - 1);
        for (char& byte : out) {
            byte = static_cast<char>(pick(random_));
        }
        return out;
    }

    // Pieces of fresh text, runs and copies of earlier text at every distance.
    std::string mixed(std::size_t size) {
        std::string out;
        std::uniform_int_distribution<int> kind(0, 9);
        while (out.size() < size) {
            const int choice = kind(random_);
            const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 300)(random_);
            if (choice < 3 || out.size() < 8) {
                out += random_bytes(length, choice == 0 ? 256 : choice == 1 ? 4 : 26);
            } else if (choice == 3) {
                out.append(length, static_cast<char>(random_() & 0xff));
            } else {
                const std::size_t reach = std::min<std::size_t>(out.size(), choice == 4 ? 40000 : 300);
                const std::size_t distance = std::uniform_int_distribution<std::size_t>(1, reach)(random_);
                for (std::size_t k = 0; k < length; ++k) {
                    out.push_back(out[out.size() - distance]);
                }
            }
        }
        out.resize(size);
        return out;
    }

    // A document shaped like the records the cache stores: findings of files, escaped texts.
    std::string json(std::size_t size) {
        static const std::vector<std::string> words{
            "assets", "definitions", "resource", "config", "partition", "schedule", "sensor",
            "io_manager", "materialize", "upstream", "\\u00e9t\\u00e9", "\\\"quoted\\\"", "op",
            "graph", "job", "path/to/module.py", "TFR301", "TPDG007", "unused import", "line"};
        std::string out = "{\"kind\":\"check_output\",\"payload\":{\"files\":[";
        std::uniform_int_distribution<std::size_t> word(0, words.size() - 1);
        std::uniform_int_distribution<int> number(0, 99999);
        for (int file = 0; out.size() < size; ++file) {
            out += file == 0 ? "" : ",";
            out += "{\"findings\":[";
            const int count = number(random_) % 12;
            for (int finding = 0; finding < count; ++finding) {
                out += finding == 0 ? "" : ",";
                out += "{\"code\":\"" + words[word(random_)] + "\",\"column\":" +
                       std::to_string(number(random_) % 120) + ",\"line\":" +
                       std::to_string(number(random_)) + ",\"message\":\"" + words[word(random_)] +
                       " " + words[word(random_)] + " " + std::to_string(number(random_)) + "\"}";
            }
            out += "],\"path\":\"src/" + words[word(random_)] + "/" + std::to_string(file) +
                   ".py\",\"sha256\":\"" + random_bytes(16, 16) + "\"}";
        }
        for (char& byte : out) {
            if (static_cast<unsigned char>(byte) < 16) {
                byte = "0123456789abcdef"[static_cast<unsigned char>(byte)];
            }
        }
        return out + "]},\"schema_version\":4}";
    }

    std::mt19937& random() { return random_; }

  private:
    std::mt19937 random_;
};

// The comparisons with zlib mean something only for the releases the encoder claims to match; on
// another release, run them by hand with that release listed before trusting it.
#define REQUIRE_CHECKED_ZLIB()                                                         \
    if (!zlib_matches_level_one()) {                                                   \
        GTEST_SKIP() << "zlib " << zlibVersion() << " is not a release checked here";  \
    }

// The first literal or match where two streams of the document part, for the failure message.
std::string first_parting(const std::string& ours, const std::string& theirs, std::size_t size) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> parses[2];
    for (int which = 0; which < 2; ++which) {
        (void)detail::read_parse(which == 0 ? ours : theirs, 0, 0, size,
                                 [&](std::uint64_t position, std::uint32_t length) {
                                     parses[which].emplace_back(position, length);
                                 });
    }
    const auto parting = std::mismatch(parses[0].begin(), parses[0].end(), parses[1].begin(),
                                       parses[1].end());
    if (parting.first == parses[0].end() || parting.second == parses[1].end()) {
        return "the same literals and matches";
    }
    return "ours " + std::to_string(parting.first->second) + " bytes at " +
           std::to_string(parting.first->first) + ", zlib's " +
           std::to_string(parting.second->second) + " bytes at " +
           std::to_string(parting.second->first);
}

void expect_same_as_zlib(const std::string& document, const std::string& label) {
    const std::string ours = deflate_level_one(document);
    const std::string theirs = zlib_deflate(document);
    ASSERT_EQ(ours.size(), theirs.size()) << label << " (" << document.size() << " bytes): "
                                          << first_parting(ours, theirs, document.size());
    const auto differ = std::mismatch(ours.begin(), ours.end(), theirs.begin());
    EXPECT_TRUE(differ.first == ours.end())
        << label << " (" << document.size() << " bytes) differs at byte "
        << (differ.first - ours.begin());
}

TEST(LevelOneDeflate, EqualsZlibAroundEveryBoundary) {
    REQUIRE_CHECKED_ZLIB();
    Documents make(1);
    // Window and buffer edges: the 32 KB window, the slides of the 64 KB buffer, the lookahead
    // kept before a refill, and the 16383-symbol blocks (literal-heavy text).
    const std::vector<std::size_t> edges{0,     1,     2,     3,     4,     5,      258,   261,
                                         262,   263,   511,   512,   513,   16382,  16383, 16384,
                                         32506, 32767, 32768, 32769, 65273, 65274,  65275, 65535,
                                         65536, 65537, 65800, 98041, 98304, 131072, 163840};
    for (const std::size_t size : edges) {
        expect_same_as_zlib(make.random_bytes(size, 26), "letters");
        expect_same_as_zlib(make.mixed(size), "mixed");
        expect_same_as_zlib(std::string(size, 'a'), "run");
    }
    // A string repeated from the first position of a window half exactly the longest distance
    // back, where the buffer slides (or not yet) just before the match is looked for.
    for (const std::size_t size : {65300, 65400, 65536, 70000, 131000, 140000}) {
        std::string document = make.random_bytes(size, 200);
        for (const std::size_t at : {std::size_t{65274}, std::size_t{130810}}) {
            if (at + 12 < size) {
                document.replace(at, 12, document.substr(at - 32506, 12));
            }
        }
        expect_same_as_zlib(document, "repeat at the longest distance");
    }
}

TEST(LevelOneDeflate, EqualsZlibOnStoredRunsAndLargeDocuments) {
    REQUIRE_CHECKED_ZLIB();
    Documents make(2);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"incompressible", make.random_bytes(300000)},
        {"incompressible then text", make.random_bytes(70000) + make.mixed(200000)},
        {"long run", std::string(3 << 20, '\0')},
        {"short period", [] {
             std::string text;
             while (text.size() < 2000000) {
                 text += "abcabd";
             }
             return text;
         }()},
        {"json", make.json(6 << 20)},
        {"mixed", make.mixed(3 << 20)},
    };
    for (const auto& [label, document] : cases) {
        expect_same_as_zlib(document, label);
    }
}

TEST(LevelOneDeflate, EqualsZlibOnSeededRandomDocuments) {
    REQUIRE_CHECKED_ZLIB();
    Documents make(3);
    for (int run = 0; run < 120; ++run) {
        const std::size_t size =
            std::uniform_int_distribution<std::size_t>(0, run % 10 == 0 ? 400000 : 40000)(make.random());
        expect_same_as_zlib(make.mixed(size), "seeded run " + std::to_string(run));
    }
}

bool checks(const std::string& document, const std::string& deflate,
            const std::vector<BlockStart>& blocks, bool parallel) {
    const std::atomic<bool> stop{false};
    return is_level_one_deflate(document, deflate, blocks, parallel, stop);
}

TEST(LevelOneStreamCheck, AcceptsEveryZlibStreamInPartsAndWhole) {
    REQUIRE_CHECKED_ZLIB();
    Documents make(4);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"empty", ""},
        {"tiny", "{}"},
        {"json", make.json(5 << 20)},
        {"mixed", make.mixed(2 << 20)},
        {"stored blocks between", make.mixed(700000) + make.random_bytes(300000) + make.mixed(900000)},
        {"run", std::string(4 << 20, 'x')},
    };
    for (const auto& [label, document] : cases) {
        const std::string deflate = zlib_deflate(document);
        const std::optional<Inflated> inflated = inflate_blocks(deflate);
        ASSERT_TRUE(inflated.has_value()) << label;
        ASSERT_EQ(inflated->document, document) << label;
        EXPECT_TRUE(checks(document, deflate, inflated->blocks, true)) << label;
        EXPECT_TRUE(checks(document, deflate, inflated->blocks, false)) << label;
    }
}

// A damaged stream that still inflates may be zlib's own stream of the document it now gives (a
// flipped literal code, say): the check must say what zlib says, yes or no. Against the original
// document it must always fail.
void expect_zlib_verdict(const std::string& damaged, const std::string& original,
                         const std::vector<BlockStart>& original_blocks, const std::string& label) {
    EXPECT_FALSE(checks(original, damaged, original_blocks, true)) << label;
    const std::optional<Inflated> inflated = inflate_blocks(damaged);
    if (!inflated) {
        return;  // never reaches the check
    }
    const bool canonical = zlib_deflate(inflated->document) == damaged;
    EXPECT_EQ(checks(inflated->document, damaged, inflated->blocks, true), canonical) << label;
}

// The bit ranges [from, to) of `data`, one after another.
std::string splice_bits(const std::string& data,
                        const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
    std::string out;
    std::uint64_t written = 0;
    for (const auto& [from, to] : ranges) {
        for (std::uint64_t bit = from; bit < to; ++bit, ++written) {
            if (written % 8 == 0) {
                out.push_back('\0');
            }
            const int value = (static_cast<unsigned char>(data[bit / 8]) >> (bit % 8)) & 1;
            out.back() = static_cast<char>(out.back() | (value << (written % 8)));
        }
    }
    return out;
}

TEST(LevelOneStreamCheck, RejectsFlippedCutAndSwappedStreams) {
    REQUIRE_CHECKED_ZLIB();
    Documents make(5);
    const std::string document = make.json(3 << 20);
    const std::string deflate = zlib_deflate(document);
    const std::optional<Inflated> inflated = inflate_blocks(deflate);
    ASSERT_TRUE(inflated.has_value());
    ASSERT_GT(inflated->blocks.size(), 20U);

    std::uniform_int_distribution<std::size_t> bit(0, deflate.size() * 8 - 1);
    for (int flip = 0; flip < 40; ++flip) {
        std::string damaged = deflate;
        const std::size_t at = flip == 0 ? deflate.size() * 8 - 1 : bit(make.random());
        damaged[at / 8] = static_cast<char>(damaged[at / 8] ^ (1 << (at % 8)));
        expect_zlib_verdict(damaged, document, inflated->blocks, "bit " + std::to_string(at));
    }
    expect_zlib_verdict(deflate.substr(0, deflate.size() - 1), document, inflated->blocks, "cut");
    expect_zlib_verdict(deflate + '\0', document, inflated->blocks, "extra byte");

    // Two neighbouring blocks swapped, bit for bit: the stream still inflates, to another document.
    const auto& blocks = inflated->blocks;
    for (std::size_t first = 1; first + 2 < blocks.size(); first += 3) {
        const std::string swapped = splice_bits(
            deflate, {{0, blocks[first].bit},
                      {blocks[first + 1].bit, blocks[first + 2].bit},
                      {blocks[first].bit, blocks[first + 1].bit},
                      {blocks[first + 2].bit, std::uint64_t{deflate.size()} * 8}});
        expect_zlib_verdict(swapped, document, blocks, "swapped " + std::to_string(first));
    }
    // The right stream with a block list that does not fit it.
    std::vector<BlockStart> shifted = blocks;
    shifted[blocks.size() / 2].bit += 1;
    EXPECT_FALSE(checks(document, deflate, shifted, true));
    const std::vector<BlockStart> fewer(blocks.begin(), blocks.end() - 1);
    EXPECT_FALSE(checks(document, deflate, fewer, true));
    EXPECT_FALSE(checks(document + " ", deflate, blocks, true));
}

// Bytes that are no deflate data, with block lists that say anything, are simply no match.
TEST(LevelOneStreamCheck, ArbitraryBytesAndBlockListsAreNoMatch) {
    Documents make(7);
    for (int run = 0; run < 40; ++run) {
        const std::string document = make.mixed(400000);
        const std::string deflate = make.random_bytes(30000);
        std::vector<BlockStart> blocks{{0, 0}};
        std::uniform_int_distribution<std::uint64_t> step(1, 60000);
        for (int block = 0; block < 6; ++block) {
            blocks.push_back({blocks.back().bit + step(make.random()),
                              blocks.back().position + 8 * step(make.random())});
        }
        EXPECT_FALSE(checks(document, deflate, blocks, true)) << "run " << run;
        EXPECT_FALSE(checks(document, zlib_deflate(document), blocks, run % 2 == 0))
            << "run " << run;
    }
}

TEST(LevelOneStreamCheck, FuzzedStreamsAgreeWithZlib) {
    REQUIRE_CHECKED_ZLIB();
    Documents make(6);
    for (int run = 0; run < 30; ++run) {
        const std::size_t size =
            std::uniform_int_distribution<std::size_t>(300000, 900000)(make.random());
        const std::string document = make.mixed(size);
        const std::string deflate = zlib_deflate(document);
        const std::optional<Inflated> inflated = inflate_blocks(deflate);
        ASSERT_TRUE(inflated.has_value());
        EXPECT_TRUE(checks(document, deflate, inflated->blocks, true)) << "run " << run;
        const std::size_t at =
            std::uniform_int_distribution<std::size_t>(0, deflate.size() * 8 - 1)(make.random());
        std::string damaged = deflate;
        damaged[at / 8] = static_cast<char>(damaged[at / 8] ^ (1 << (at % 8)));
        expect_zlib_verdict(damaged, document, inflated->blocks,
                            "run " + std::to_string(run) + " bit " + std::to_string(at));
    }
}

// A document handed out as an inflater would: a thread writes it into its buffer in slices of the
// given size, each block start becoming known once the slice that reaches it is written. Bytes not
// written yet hold 0xA5, so a check that reads ahead of the inflation sees other bytes. With
// `fail_after`, the inflation stops with a failure after that many bytes.
class FedDocument final : public InflatingDocument {
  public:
    FedDocument(const Inflated& inflated, std::size_t slice,
                std::optional<std::size_t> fail_after = std::nullopt)
        : inflated_(inflated),
          buffer_(std::make_unique<char[]>(inflated.document.size() + 1)),
          slice_(slice),
          fail_after_(fail_after) {
        std::fill_n(buffer_.get(), inflated.document.size() + 1, static_cast<char>(0xA5));
    }

    void feed() {
        const std::string& document = inflated_.document;
        std::size_t written = 0;
        std::size_t known = 0;
        do {
            const std::size_t next = std::min(document.size(), written + slice_);
            if (fail_after_ && next > *fail_after_) {
                break;
            }
            std::copy(document.begin() + static_cast<std::ptrdiff_t>(written),
                      document.begin() + static_cast<std::ptrdiff_t>(next),
                      buffer_.get() + written);
            written = next;
            while (known < inflated_.blocks.size() && inflated_.blocks[known].position <= written) {
                ++known;
            }
            std::unique_lock<std::mutex> lock(mutex_);
            ready_ = written;
            known_ = known;
            changed_.notify_all();
            // Lockstep, so that parts are planned and checked while the inflation goes on: the
            // next slice once this one was seen (or a while passed, when no lane asks any more).
            (void)changed_.wait_for(lock, std::chrono::milliseconds(2),
                                    [&] { return seen_ >= written; });
        } while (written < document.size());
        const std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        failed_ = fail_after_.has_value();
        known_ = failed_ ? known_ : inflated_.blocks.size();
        changed_.notify_all();
    }

    InflationNews wait_for_news(std::size_t known_blocks, std::uint64_t known_ready,
                                std::vector<BlockStart>& blocks) override {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ended_ || ready_ > known_ready; });
        blocks.insert(blocks.end(),
                      inflated_.blocks.begin() + static_cast<std::ptrdiff_t>(known_blocks),
                      inflated_.blocks.begin() + static_cast<std::ptrdiff_t>(known_));
        seen_ = ready_;
        changed_.notify_all();
        return {ready_, ended_, failed_};
    }

    bool with_bytes(const std::function<bool(const char*)>& read) override {
        if (throw_on_read_) {
            throw std::runtime_error("no bytes");
        }
        return read(buffer_.get());
    }

    void throw_on_read() { throw_on_read_ = true; }

  private:
    const Inflated& inflated_;
    std::unique_ptr<char[]> buffer_;
    std::size_t slice_;
    std::optional<std::size_t> fail_after_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t ready_ = 0;
    std::size_t known_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    std::uint64_t seen_ = 0;
    bool throw_on_read_ = false;
};

// The check following the inflation of `deflate` as `document` feeds it.
bool checks_while_inflating(FedDocument& document, const std::string& deflate, std::size_t lanes,
                            const std::atomic<bool>& stop) {
    std::thread inflater([&] { document.feed(); });
    const bool passed = is_level_one_deflate_while_inflating(document, deflate, lanes, stop);
    inflater.join();
    return passed;
}

bool checks_while_inflating(const Inflated& inflated, const std::string& deflate, std::size_t slice,
                            std::size_t lanes) {
    FedDocument document(inflated, slice);
    const std::atomic<bool> stop{false};
    return checks_while_inflating(document, deflate, lanes, stop);
}

TEST(LevelOneStreamCheck, FollowingTheInflationAcceptsZlibStreamsWhateverTheSlices) {
    REQUIRE_CHECKED_ZLIB();
    Documents make(8);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"empty", ""},
        {"small", make.mixed(5000)},
        {"json", make.json(3 << 20)},
        {"stored blocks between",
         make.mixed(1500000) + make.random_bytes(300000) + make.mixed(900000)},
        {"run", std::string(3 << 20, 'x')},
    };
    // Slices smaller than a block, than the reach a part needs after it, and the whole document.
    for (const std::size_t slice :
         {std::size_t{1} << 14, std::size_t{100003}, std::size_t{64} << 20}) {
        for (const auto& [label, document] : cases) {
            const std::string deflate = zlib_deflate(document);
            const std::optional<Inflated> inflated = inflate_blocks(deflate);
            ASSERT_TRUE(inflated.has_value()) << label;
            const std::string where = label + ", slices of " + std::to_string(slice);
            EXPECT_TRUE(checks_while_inflating(*inflated, deflate, slice, 4)) << where;
            if (slice == 100003) {
                EXPECT_TRUE(checks_while_inflating(*inflated, deflate, slice, 1)) << where;
            }
        }
    }
}

TEST(LevelOneStreamCheck, FollowingTheInflationGivesTheWholeCheckVerdict) {
    REQUIRE_CHECKED_ZLIB();
    Documents make(9);
    const std::string document = make.json(3 << 20);
    const std::string deflate = zlib_deflate(document);
    const std::optional<Inflated> original = inflate_blocks(deflate);
    ASSERT_TRUE(original.has_value());
    std::vector<std::pair<std::string, std::string>> damaged{
        {"cut", deflate.substr(0, deflate.size() - 1)},
        {"extra byte", deflate + '\0'},
    };
    std::uniform_int_distribution<std::size_t> bit(0, deflate.size() * 8 - 1);
    for (int flip = 0; flip < 30; ++flip) {
        std::string flipped = deflate;
        // Late flips too: a difference found only after most parts passed.
        const std::size_t at = flip < 5 ? deflate.size() * 8 - 1 - flip * 97 : bit(make.random());
        flipped[at / 8] = static_cast<char>(flipped[at / 8] ^ (1 << (at % 8)));
        damaged.emplace_back("bit " + std::to_string(at), flipped);
    }
    for (const auto& [label, stream] : damaged) {
        const std::optional<Inflated> inflated = inflate_blocks(stream);
        if (!inflated) {
            continue;  // never reaches the check
        }
        const std::atomic<bool> stop{false};
        const bool whole =
            is_level_one_deflate(inflated->document, stream, inflated->blocks, true, stop);
        EXPECT_EQ(checks_while_inflating(*inflated, stream, 100003, 4), whole) << label;
        // The original document's blocks against the damaged stream: never a match.
        EXPECT_FALSE(checks_while_inflating(*original, stream, 100003, 4)) << label;
    }
}

TEST(LevelOneStreamCheck, FollowingAFailingInflationEndsWithNoMatch) {
    REQUIRE_CHECKED_ZLIB();
    Documents make(10);
    const std::string document = make.mixed(3 << 20);
    const std::string deflate = zlib_deflate(document);
    const std::optional<Inflated> inflated = inflate_blocks(deflate);
    ASSERT_TRUE(inflated.has_value());
    const std::atomic<bool> go_on{false};
    // The inflation fails mid-slice, at the start, near the end.
    for (const std::size_t cut : {std::size_t{1500001}, std::size_t{0}, document.size() - 1}) {
        FedDocument failing(*inflated, 65537, cut);
        EXPECT_FALSE(checks_while_inflating(failing, deflate, 4, go_on)) << "cut at " << cut;
    }
    // Reading the bytes fails on a lane.
    FedDocument unreadable(*inflated, 65537);
    unreadable.throw_on_read();
    EXPECT_FALSE(checks_while_inflating(unreadable, deflate, 4, go_on));
    // Stopped from outside.
    FedDocument stopped(*inflated, 65537);
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(checks_while_inflating(stopped, deflate, 4, stop));
    // Block starts that do not fit the stream. (Only the starts where parts begin are read: the
    // parts together check every bit, so a wrong start elsewhere changes nothing.)
    Inflated shifted = *inflated;
    for (std::size_t block = 1; block < shifted.blocks.size(); ++block) {
        shifted.blocks[block].bit += 1;
    }
    FedDocument misplaced(shifted, 65537);
    EXPECT_FALSE(checks_while_inflating(misplaced, deflate, 4, go_on));
    Inflated beyond = *inflated;
    beyond.blocks.push_back({std::uint64_t{deflate.size()} * 8, document.size()});
    FedDocument overlong(beyond, 65537);
    EXPECT_FALSE(checks_while_inflating(overlong, deflate, 4, go_on));
}

}  // namespace
}  // namespace tovra::platform::compression
