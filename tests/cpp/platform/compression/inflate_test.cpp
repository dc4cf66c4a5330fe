/*
 * Holds the inflater against zlib on the same raw deflate bytes, using streams from zlib's own
 * deflate, from deflate_level_one, from random damage and from bits set by hand. documents()
 * supplies the plain texts, and the tests pick from its result by index. parting_from_zlib returns
 * an empty string when both inflaters agree, which is why so many checks compare with "".
 * Agreement alone would also hold if both failed, so tests that know the outcome check it
 * separately. The seeds are fixed, so a failing trial can be run again.
 */
#include "platform/compression/inflate.hpp"

#include "platform/compression/level_one.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "inflate_reference.hpp"

namespace tovra::platform::compression {
namespace {

using testing::our_inflation;
using testing::parting_from_zlib;

// zlib's raw deflate data for `document` with the given parameters.
std::string zlib_raw(const std::string& document, int level, int window, int memory, int strategy) {
    // Zeroed fields leave the allocator pointers null, which tells zlib to use its own.
    z_stream stream{};
    // A negative window size asks for raw deflate, without zlib's header and checksum, which is
    // the form inflate_raw reads.
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -window, memory, strategy), Z_OK);
    // deflateBound needs the initialised stream, as the bound depends on its parameters. With that
    // much room a single Z_FINISH call completes the stream.
    std::string out(deflateBound(&stream, document.size()) + 64, '\0');
    // zlib declares its input pointer non-const by default but does not write through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(document.data()));
    stream.avail_in = static_cast<uInt>(document.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Documents of several shapes: text like the cache's records, runs, noise and their mixture.
std::vector<std::string> documents(std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto noise = [&](std::size_t size, unsigned alphabet) {
        std::string out(size, '\0');
        for (char& byte : out) {
            // The bytes run from 0 to alphabet - 1, so 26 gives control bytes and not letters,
            // while 256 gives every value.
            byte = static_cast<char>(random() % alphabet);
        }
        return out;
    };
    std::string records;
    for (int file = 0; records.size() < 60000; ++file) {
        // The path repeats every 97 records, which gives the compressor matches at a distance
        // besides those between neighbours.
        records += "{\"code\":\"TFR" + std::to_string(300 + random() % 40) +
                   "\",\"line\":" + std::to_string(random() % 5000) + ",\"message\":\"caf\\u00e9 " +
                   noise(random() % 12, 26) + "\",\"path\":\"src/lib/m" +
                   std::to_string(file % 97) + ".py\"},";
    }
    std::string mixed;
    while (mixed.size() < 80000) {
        // Lengths up to 300 go past 258, the longest match deflate can express, so some runs and
        // copies need more than one.
        const std::size_t length = 1 + random() % 300;
        switch (random() % 4) {
            case 0:
                mixed += noise(length, 256);
                break;
            case 1:
                mixed.append(length, static_cast<char>(random()));
                break;
            default:
                if (mixed.size() > 8) {
                    // Distances up to 33000 go slightly past deflate's reach of 32768, so a few
                    // repeats lie too far back for a match.
                    const std::size_t distance =
                        1 + random() % std::min<std::size_t>(mixed.size(), 33000);
                    for (std::size_t k = 0; k < length; ++k) {
                        // The size grows with each byte, so the source moves along with the end.
                        // When the distance is shorter than the length, the copy repeats bytes it
                        // has just written; distance 1 gives a run.
                        mixed.push_back(mixed[mixed.size() - distance]);
                    }
                }
        }
    }
    // The order is relied on: the tests take the records as 2, the mixture as 3 and the
    // three-valued noise as 6. New shapes belong at the end.
    return {"", "a", records, mixed, noise(5000, 256), std::string(70000, 'x'), noise(3000, 3)};
}

TEST(Inflate, AgreesWithZlibOnEveryLevelStrategyWindowAndMemoryLevel) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const std::string& document : documents(7)) {
        for (int level = 0; level <= 9; ++level) {
            for (const int strategy : strategies) {
                // Window bits of 9, 12 and 15 limit match distances to 512 bytes, 4 KiB and 32
                // KiB, and a lower memory level makes zlib close its blocks sooner.
                for (const auto& [window, memory] : {std::pair{15, 8}, {9, 1}, {12, 9}}) {
                    const std::string deflate = zlib_raw(document, level, window, memory, strategy);
                    EXPECT_EQ(parting_from_zlib(deflate, document.size() + 512), "")
                        << document.size() << " bytes, level " << level << ", strategy " << strategy
                        << ", window " << window << ", memory level " << memory;
                    // The comparison above had 512 bytes to spare. Here the room is exactly the
                    // document's size, so the inflater has to finish without any slack.
                    EXPECT_EQ(our_inflation(deflate, document.size()).document, document);
                }
            }
        }
    }
}

TEST(Inflate, AgreesWithZlibOnLevelOneStreamsOfEverySize) {
    const std::vector<std::string> shapes = documents(11);
    std::string large;
    while (large.size() < (std::size_t{3} << 20)) {
        large += shapes[2];
        // The slice length varies with the size so far, so that the repeats do not fall into one
        // fixed period.
        large += shapes[3].substr(0, 20000 + large.size() % 7);
    }
    for (const std::string& document : {shapes[2], shapes[3], large}) {
        // Some sizes sit on both sides of a power of two. substr stops at the end of the document,
        // so for the records, a little over 60000 bytes, the last three sizes all give the whole
        // text.
        for (const std::size_t size : {std::size_t{511}, std::size_t{512}, std::size_t{4097},
                                       std::size_t{65536}, std::size_t{65537}, document.size()}) {
            const std::string part = document.substr(0, size);
            const std::string deflate = deflate_level_one(part);
            EXPECT_EQ(parting_from_zlib(deflate, part.size() + 512), "") << size << " bytes";
        }
    }
}

// A stream handed over with `extra` bytes behind it ends where zlib ends it.
TEST(Inflate, StopsAtTheEndOfTheFinalBlock) {
    const std::string deflate = deflate_level_one(documents(3)[2]);
    for (const std::string tail : {"", "\x01\x02\x03\x04", "garbage after the stream"}) {
        EXPECT_EQ(parting_from_zlib(deflate + tail, 70000), "");
        // Bytes behind the final block must not count as consumed, even if the decoder has already
        // loaded them into its bit buffer.
        EXPECT_EQ(our_inflation(deflate + tail, 70000).consumed, deflate.size());
    }
}

// Every cut, every flipped bit of a small stream of each block type, random damage to larger
// ones: both inflaters fail or give the same document.
TEST(Inflate, DamagedStreamsFailExactlyWhereZlibFails) {
    const std::vector<std::string> shapes = documents(5);
    const std::string small = shapes[2].substr(0, 1500);
    // In order: level one output, stored blocks (level 0), fixed codes, and run-length matches
    // over three byte values. They are kept small because each bit of each stream gets a trial of
    // its own.
    const std::vector<std::string> streams{
        deflate_level_one(small), zlib_raw(small, 0, 15, 8, Z_DEFAULT_STRATEGY),
        zlib_raw(small, 6, 15, 8, Z_FIXED), zlib_raw(shapes[6].substr(0, 800), 9, 15, 8, Z_RLE)};
    for (const std::string& deflate : streams) {
        for (std::size_t cut = 0; cut < deflate.size(); ++cut) {
            const std::string part = deflate.substr(0, cut);
            ASSERT_EQ(parting_from_zlib(part, 4096), "") << "cut at " << cut;
            // Every cut is a true prefix, and the last byte of a stream holds at least one bit it
            // needs, so no cut may end properly.
            ASSERT_FALSE(our_inflation(part, 4096).ended) << "cut at " << cut;
        }
        for (std::size_t bit = 0; bit < deflate.size() * 8; ++bit) {
            std::string flipped = deflate;
            // Bit 10, for example, is bit 2 of byte 1, flipped with mask 4.
            flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
            ASSERT_EQ(parting_from_zlib(flipped, 4096), "") << "bit " << bit;
        }
    }
    std::mt19937 random(17);
    for (const std::string& document : {shapes[2], shapes[3]}) {
        const std::string deflate = deflate_level_one(document);
        for (int trial = 0; trial < 300; ++trial) {
            std::string damaged = deflate;
            // The limit is drawn anew on each pass. The first pass always runs, the second in
            // about two cases of three and the third in one of three after that, so one to three
            // bytes are written.
            for (unsigned k = 0; k <= random() % 3; ++k) {
                damaged[random() % damaged.size()] = static_cast<char>(random());
            }
            // Damage can lengthen the output, hence twice the room. Running out of it counts as a
            // failure on both sides.
            ASSERT_EQ(parting_from_zlib(damaged, document.size() * 2), "") << "trial " << trial;
        }
    }
}

// Short arbitrary inputs reach every failure of block headers and code sets; the opening bytes
// of real streams followed by noise reach the decoding of symbols with codes that are sound.
TEST(Inflate, ArbitraryBytesAgreeWithZlib) {
    std::mt19937 random(23);
    const std::string real = deflate_level_one(documents(29)[2]);
    for (int trial = 0; trial < 40000; ++trial) {
        std::string bytes(random() % 300, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        // Odd trials put up to 79 real bytes in front of the noise. Even ones set the low three
        // bits from trial / 2, which steps through all eight values: trial 10 gives 5, a final
        // block of type 2.
        if (trial % 2 == 1) {
            bytes = real.substr(0, random() % 80) + bytes;
        } else if (!bytes.empty()) {
            // Every block type, final or not, equally often.
            bytes[0] = static_cast<char>((bytes[0] & ~7) | ((trial / 2) & 7));
        }
        ASSERT_EQ(parting_from_zlib(bytes, 4096), "") << "trial " << trial;
    }
}

// Deflate data written a bit at a time, least significant bit first.
class Bits {
  public:
    Bits& put(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            // A multiple of eight means that the last byte is full, or that there is none yet.
            // Unwritten bits of the last byte stay zero and serve as padding.
            if (used_ % 8 == 0) {
                bytes_.push_back('\0');
            }
            bytes_.back() = static_cast<char>(bytes_.back() | (((value >> i) & 1U) << (used_ % 8)));
            ++used_;
        }
        return *this;
    }
    // A Huffman code, most significant bit first.
    Bits& code(std::uint32_t value, unsigned count) {
        // Codes go in the opposite bit order to numbers, so each bit is passed to put() on its
        // own: code(0x30 + 'a', 8) writes 0x91 as 1, 0, 0, 1, 0, 0, 0, 1.
        for (unsigned i = count; i > 0; --i) {
            put((value >> (i - 1)) & 1U, 1);
        }
        return *this;
    }
    std::string bytes() const { return bytes_; }

  private:
    std::string bytes_;
    unsigned used_ = 0;
};

// Fixed codes: literals 0-143 are 0x30 + value in 8 bits; 256-279 are 7 bits from 0; 280-287
// are 0xC0 + (symbol - 280) in 8 bits; distances are their 5-bit numbers.
Bits fixed_block(bool last) {
    // Writes the three header bits alone: the final flag, then type 1, which makes 3 for a last
    // block. The caller adds the symbols and the closing code(0, 7), the end of the block.
    Bits bits;
    bits.put(last ? 1 : 0, 1).put(1, 2);
    return bits;
}

TEST(Inflate, HandMadeStreamsAgreeWithZlib) {
    struct Case {
        const char* name;
        std::string deflate;
        bool ends;
    };
    // code(1, 7) is symbol 257, a copy of length 3, and code(0, 5) is distance 1, so the second
    // case gives "aaaa". With code(1, 5) the distance is 2 while only one byte exists. In the
    // stored cases put(0, 5) fills up the first byte, and 0xFFFB is the complement of length 4.
    const Case cases[] = {
        {"empty fixed block", fixed_block(true).code(0, 7).bytes(), true},
        {"literal then copy of distance 1",
         fixed_block(true).code(0x30 + 'a', 8).code(1, 7).code(0, 5).code(0, 7).bytes(), true},
        {"copy reaching before the document",
         fixed_block(true).code(0x30 + 'a', 8).code(1, 7).code(1, 5).code(0, 7).bytes(), false},
        {"length code 286", fixed_block(true).code(0x30 + 'a', 8).code(0xC6, 8).code(0, 5).bytes(),
         false},
        {"distance code 30",
         fixed_block(true).code(0x30 + 'a', 8).code(1, 7).code(30, 5).code(0, 7).bytes(), false},
        {"block type 3", Bits().put(1, 1).put(3, 2).put(0, 16).bytes(), false},
        {"stored lengths that disagree",
         Bits().put(1, 3).put(0, 5).put(4, 16).put(0, 16).bytes() + "abcd", false},
        {"stored block", Bits().put(1, 3).put(0, 5).put(4, 16).put(0xFFFB, 16).bytes() + "abcd",
         true},
        {"stored block cut short",
         Bits().put(1, 3).put(0, 5).put(4, 16).put(0xFFFB, 16).bytes() + "abc", false},
        {"a block that is not the last, then nothing", fixed_block(false).code(0, 7).bytes(),
         false},
        {"two blocks",
         fixed_block(false).code(0x30 + 'a', 8).code(0, 7).put(1, 1).put(1, 2).code(0, 7).bytes(),
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parting_from_zlib(c.deflate, 4096), "") << c.name;
        // Pins the outcome itself, since the comparison above would also pass if both inflaters
        // were wrong in the same way.
        EXPECT_EQ(our_inflation(c.deflate, 4096).ended, c.ends) << c.name;
    }
}

TEST(Inflate, NeverWritesPastItsRoom) {
    const std::string document = documents(9)[3].substr(0, 20000);
    for (const int level : {0, 1, 9}) {
        const std::string deflate = zlib_raw(document, level, 15, 8, Z_DEFAULT_STRATEGY);
        for (const std::size_t room : {document.size(), document.size() - 1, std::size_t{300},
                                       std::size_t{1}, std::size_t{0}}) {
            // The 64 bytes behind the room are guards: the inflater is told of `room` alone, so a
            // changed guard byte shows a write past it.
            std::string out(room + 64, '\x5a');
            const InflateResult result = inflate_raw(deflate, out.data(), room, nullptr, 0);
            EXPECT_EQ(result.status,
                      room >= document.size() ? InflateStatus::ended : InflateStatus::no_room)
                << "level " << level << ", room " << room;
            EXPECT_EQ(out.substr(room), std::string(64, '\x5a'))
                << "level " << level << ", room " << room;
        }
    }
}

TEST(Inflate, TellsEachStepAtTheEndOfABlock) {
    const std::string document = documents(13)[2];
    const std::string deflate = deflate_level_one(document);
    std::vector<std::uint64_t> told;
    InflateStatus status{};
    (void)our_inflation(deflate, document.size(), &status, &told, 10000);
    ASSERT_EQ(status, InflateStatus::ended);
    ASSERT_FALSE(told.empty());
    for (std::size_t i = 0; i < told.size(); ++i) {
        // The counts must be multiples of the step and rise strictly, but they may skip some,
        // since one block can cross several steps.
        EXPECT_EQ(told[i] % 10000, 0U);
        EXPECT_TRUE(i == 0 || told[i] > told[i - 1]);
    }
    // Rounds the size down to a whole step: 60040 bytes would end at 60000, and the remaining 40
    // are not told.
    EXPECT_EQ(told.back(), document.size() / 10000 * 10000);
}

}  // namespace
}  // namespace tovra::platform::compression
