/*
 * Pins down the stored form of a cache record: a JSON document with kind, payload and
 * schema_version, kept plain when short and as a marked zlib stream when long. The helpers build
 * documents by hand and pack or unpack them with zlib's one-call functions, so encode_payload and
 * decode_record are measured against bytes made without them. Many tests encode a payload, read
 * the blob back, then alter the blob or its document in one place and expect no record. Megabyte
 * texts repeat this for large documents, and the last test covers the sorting of object members.
 */
#include "native/cache/record_codec.hpp"

#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/digest/sha256.hpp"

namespace tovra::native::cache {
namespace {

using Value = CanonicalValue;
constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};
// The length 14 is given so that the closing zero byte stays in the marker: 13 characters and the
// NUL. Built from the literal alone, the string would end before it.
const std::string kMarker("tovra-zlib-v1\0", 14);

// The document of kind "k" with a string payload, built by hand.
std::string document_with_text(const std::string& text) {
    // The text goes in as it stands, without escaping, so it must hold nothing that JSON would
    // escape, or be spelled with its escapes already.
    return R"({"kind":"k","payload":")" + text + R"(","schema_version":4})";
}

// A string payload whose document is exactly `size` bytes long.
Value text_payload_for_document_size(std::size_t size) {
    // The document around an empty text takes 44 bytes, so a size of 512 gives 468 letters. A size
    // below 44 would wrap around in the unsigned subtraction.
    return Value::string(std::string(size - document_with_text("").size(), 'x'));
}

// zlib's own one-call compressor at level 1 (window 15, memory level 8), behind the marker.
std::string compressed_blob(const std::string& document) {
    // compressBound gives the worst case for this length. compress2 takes size as the room
    // available and leaves the length written in it, which is why the string is cut afterwards.
    uLongf size = compressBound(document.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(document.data()), document.size(), 1),
              Z_OK);
    out.resize(size);
    return kMarker + out;
}

// The document inside a blob, through zlib's own one-call inflater; `capacity` bounds its size.
std::string inflated_document(const std::string& blob, uLongf capacity) {
    std::string document(capacity, '\0');
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(document.data()), &capacity,
                         reinterpret_cast<const Bytef*>(blob.data() + kMarker.size()),
                         blob.size() - kMarker.size()),
              Z_OK);
    document.resize(capacity);
    return document;
}

std::string encode(const Value& payload, std::uint64_t limit = kNoLimit) {
    // A failure comes back as its message text, so one string comparison covers either outcome.
    auto blob = encode_payload("k", payload, limit);
    return blob ? blob.value() : std::string(record_error_message(blob.error()));
}

bool decodes(const std::string& blob, std::uint64_t limit = kNoLimit) {
    return decode_record(blob, "k", limit).has_value();
}

TEST(RecordCodec, CompressesFromTheThresholdOn) {
    // The threshold is measured on the document, not on the payload: 467 letters make 511 bytes
    // and stay plain, 468 make 512 and are compressed.
    const Value plain = text_payload_for_document_size(511);
    const Value packed = text_payload_for_document_size(512);
    const std::string plain_document = document_with_text(*plain.as_str());
    const std::string packed_document = document_with_text(*packed.as_str());
    EXPECT_EQ(encode(plain), plain_document);
    EXPECT_EQ(encode(packed), compressed_blob(packed_document));

    // Decoding enforces the threshold as well, so a document cannot be stored in both forms: a
    // plain one of 512 bytes and a compressed one of 511 are refused.
    EXPECT_TRUE(decodes(plain_document));
    EXPECT_TRUE(decodes(compressed_blob(packed_document)));
    EXPECT_FALSE(decodes(packed_document)) << "a plain blob of 512 bytes";
    EXPECT_FALSE(decodes(compressed_blob(plain_document))) << "a compressed short document";
}

TEST(RecordCodec, DecodedRecordsCarryTheirPayloadAndFingerprint) {
    const Value payload = Value::object({{"b", Value::integer("-3")}, {"a", Value::list()}});
    // The sizes put one record below the 512-byte threshold and one above, so both the plain and
    // the compressed form are read back.
    for (std::size_t size : {100, 5000}) {
        const Value record = Value::list({payload, text_payload_for_document_size(size)});
        const std::string blob = encode(record);
        const auto decoded = decode_record(blob, "k", kNoLimit);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->kind, "k");
        EXPECT_EQ(decoded->payload, record) << "objects keep their stored order";
        // The fingerprint is the SHA-256 of the blob as stored, marker and compressed stream
        // included, not of the inflated document.
        EXPECT_EQ(decoded->fingerprint, platform::digest::sha256_hex(blob));
        EXPECT_EQ(encode(record), blob) << "encoding is repeatable";
    }
}

TEST(RecordCodec, TheLimitBindsEncodingAndDecodingAlike) {
    // A document of 300 bytes is plain and one of 2000 is compressed. The limit counts document
    // bytes: the 2000-byte one shrinks to far fewer in the blob, yet a limit of 1999 refuses it on
    // writing and on reading.
    for (std::size_t size : {300, 2000}) {
        const Value payload = text_payload_for_document_size(size);
        const std::string blob = encode(payload, size);
        EXPECT_TRUE(decodes(blob, size));
        EXPECT_FALSE(decodes(blob, size - 1));
        EXPECT_EQ(encode(payload, size - 1), "Cache record exceeds the decoded size limit.");
    }
}

TEST(RecordCodec, RefusesPayloadsWithoutCanonicalForm) {
    EXPECT_EQ(encode(Value::string("\xff")),
              "Cache records require a nonempty kind and canonical payload.");
    Value deep = Value::list();
    // Starts at one because the empty list is already one level deep: the loop ends with exactly
    // kMaximumPayloadDepth nested lists, and the wrapping further down makes one too many.
    for (std::size_t i = 1; i < kMaximumPayloadDepth; ++i) {
        deep = Value::list({std::move(deep)});
    }
    EXPECT_TRUE(decodes(encode(deep))) << "the deepest payload round-trips";
    EXPECT_EQ(encode(Value::list({deep})),
              "Cache records require a nonempty kind and canonical payload.");
}

TEST(RecordCodec, OnlyTheCanonicalSpellingDecodes) {
    // Some refused blobs are valid JSON for an acceptable value, such as the one with an escaped
    // solidus or the one with an added space; the spelling alone rules them out. The first case
    // passes with b before a, so members inside the payload may stand in any order while the outer
    // three may not. The integer cases sit at the 64-bit edge: 18446744073709551615 is 2^64 - 1
    // and passes, one more does not.
    const struct {
        const char* name;
        std::string blob;
        bool decodes;
    } cases[] = {
        {"canonical", R"({"kind":"k","payload":{"b":1,"a":"\u00e9"},"schema_version":4})", true},
        {"raw UTF-8", "{\"kind\":\"k\",\"payload\":\"\xc3\xa9\",\"schema_version\":4}", false},
        {"upper-case escape", R"({"kind":"k","payload":"\u00E9","schema_version":4})", false},
        {"escaped solidus", R"({"kind":"k","payload":"\/","schema_version":4})", false},
        {"space", R"({"kind":"k", "payload":1,"schema_version":4})", false},
        {"member order", R"({"payload":1,"kind":"k","schema_version":4})", false},
        {"duplicate key", R"({"kind":"k","payload":{"a":1,"a":1},"schema_version":4})", false},
        {"version 3", R"({"kind":"k","payload":1,"schema_version":3})", false},
        {"version 4.0", R"({"kind":"k","payload":1,"schema_version":4.0})", false},
        {"version text", R"({"kind":"k","payload":1,"schema_version":"4"})", false},
        {"fourth member", R"({"kind":"k","payload":1,"schema_version":4,"x":1})", false},
        {"other kind", R"({"kind":"j","payload":1,"schema_version":4})", false},
        {"negative zero", R"({"kind":"k","payload":-0,"schema_version":4})", false},
        {"beyond 64 bits", R"({"kind":"k","payload":18446744073709551616,"schema_version":4})",
         false},
        {"largest unsigned", R"({"kind":"k","payload":18446744073709551615,"schema_version":4})",
         true},
        {"fraction", R"({"kind":"k","payload":[1.5],"schema_version":4})", false},
        {"trailing newline", "{\"kind\":\"k\",\"payload\":1,\"schema_version\":4}\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodes(c.blob), c.decodes) << c.name;
    }
    // Recorded and requested kind are both empty and hence equal, so comparing them would not be
    // enough to refuse this.
    EXPECT_FALSE(decode_record(R"({"kind":"","payload":1,"schema_version":4})", "", kNoLimit))
        << "an empty kind never matches";
}

TEST(RecordCodec, DamagedStreamsAreNoRecord) {
    const std::string blob = encode(text_payload_for_document_size(4000));
    ASSERT_TRUE(decodes(blob));
    std::string flipped = blob;
    // Offset 30 lies past the 14 marker bytes and the two-byte zlib header, so the flip hits
    // compressed data and not the framing.
    flipped[30] = static_cast<char>(flipped[30] ^ 0x10);
    // The checksum is the last four bytes of a zlib stream, so changing the final byte leaves the
    // data intact and spoils just the check. The header bytes 78 9c are valid and announce another
    // level; such a stream still inflates to the same document and is refused because its bytes
    // differ from those of the level 1 stream.
    const struct {
        const char* name;
        std::string blob;
    } cases[] = {
        {"extra byte", blob + "x"},
        {"last byte cut", blob.substr(0, blob.size() - 1)},
        {"half the stream", blob.substr(0, blob.size() / 2)},
        {"marker alone", kMarker},
        {"marker cut", kMarker.substr(0, 13)},
        {"bit flip", flipped},
        {"checksum changed", blob.substr(0, blob.size() - 1) + static_cast<char>(blob.back() ^ 1)},
        {"header of another level", kMarker + "\x78\x9c" + blob.substr(kMarker.size() + 2)},
        {"level 9 stream",
         [&] {
             // 3956 letters and the 44 bytes around them make the same 4000-byte document as in
             // blob, so the compression level is the one difference.
             const std::string document = document_with_text(std::string(3956, 'x'));
             uLongf size = compressBound(document.size());
             std::string out(size, '\0');
             compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(document.data()), document.size(), 9);
             out.resize(size);
             return kMarker + out;
         }()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decodes(c.blob)) << c.name;
        // The intact blob is read after each damaged one, so state left behind by a stream that
        // ended early would show here.
        EXPECT_TRUE(decodes(blob)) << "after " << c.name << ", streams start afresh";
    }
}

// Documents of a megabyte and more are compressed again on a second thread while the first reads
// them: the same blobs must pass and fail as they do for small ones.
TEST(RecordCodec, LargeDocumentsAreCheckedLikeSmallOnes) {
    const std::size_t size = 3 << 20;
    const Value payload = text_payload_for_document_size(size);
    const std::string document = document_with_text(*payload.as_str());
    const std::string blob = encode(payload);
    ASSERT_EQ(blob, compressed_blob(document));
    const auto level_9 = [](const std::string& text) {
        uLongf bound = compressBound(text.size());
        std::string out(bound, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &bound,
                  reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
        out.resize(bound);
        return kMarker + out;
    };
    std::string spaced = document;
    // The space goes in after the opening brace, where JSON permits it. The stream around it is
    // well formed, so the refusal has to come from the comparison with the canonical spelling.
    spaced.insert(1, " ");
    std::string unreadable = document;
    unreadable.back() = ']';
    const struct {
        const char* name;
        std::string blob;
        bool decodes;
    } cases[] = {
        {"canonical", blob, true},
        {"level 9 stream", level_9(document), false},
        {"a space in the document", compressed_blob(spaced), false},
        {"not JSON", compressed_blob(unreadable), false},
        {"extra byte", blob + "x", false},
        {"checksum changed", blob.substr(0, blob.size() - 1) + static_cast<char>(blob.back() ^ 1),
         false},
        {"header of another level", kMarker + "\x78\x9c" + blob.substr(kMarker.size() + 2), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodes(c.blob), c.decodes) << c.name;
    }
    EXPECT_FALSE(decodes(blob, size - 1)) << "one byte over the limit";
}

// A large blob read again in the same process is only inflated and read (its verdict is known):
// it must come back as the first read gave it, a read whose limit its document exceeds must
// still miss, and a blob that differs in one byte must still be checked whole.
TEST(RecordCodec, ABlobReadAgainComesBackAsTheFirstReadGaveIt) {
    std::string text;
    // A fixed seed makes the text the same in each run. The characters run from "!" (33) to "z"
    // (122), which takes in the quote and the backslash, so some are escaped and the document
    // grows longer than the text.
    std::uint32_t state = 12345;
    while (text.size() < (std::size_t{1} << 17)) {
        state = state * 1103515245u + 12345u;
        text.push_back(static_cast<char>('!' + (state >> 16) % 90));
    }
    const Value payload = Value::list({Value::string(text), Value::integer("7")});
    const std::string blob = encode(payload);
    ASSERT_GE(blob.size(), std::size_t{1} << 16) << "a blob large enough to be remembered";
    const std::size_t document_size = inflated_document(blob, 1 << 20).size();
    std::string damaged = blob;
    damaged[blob.size() / 2] ^= 0x20;
    // The first round is the first read; the next two meet a blob already read. The damaged copy,
    // wrong in one bit, is tried in each round too, so a remembered verdict must not carry over to
    // it.
    for (int read = 0; read < 3; ++read) {
        const auto decoded = decode_record(blob, "k", kNoLimit);
        ASSERT_TRUE(decoded.has_value()) << "read " << read;
        EXPECT_EQ(decoded->payload, payload);
        EXPECT_EQ(decoded->fingerprint, platform::digest::sha256_hex(blob));
        EXPECT_TRUE(decodes(blob, document_size));
        EXPECT_FALSE(decodes(blob, document_size - 1));
        EXPECT_FALSE(decode_record(blob, "other", kNoLimit).has_value());
        EXPECT_FALSE(decodes(damaged));
    }
}

// A large document is written again and compared a slice at a time, long texts in pieces: texts
// of characters of every width and escapes, cut anywhere, and many small values must come back,
// and a departure from the canonical spelling far into the document must still be found. Texts
// of a few megabytes are written in pieces side by side and compared in order.
void expect_compared_throughout(std::size_t text_size) {
    std::string text = "x";  // one byte first, so that pieces end inside characters
    while (text.size() < text_size) {
        // One unit mixes plain letters, escaped quotes, a backslash, a tab and control characters
        // with sequences of two, three and four bytes, so a piece boundary can fall on different
        // kinds of character.
        text += "plain \"quoted\" \\ tab\t \x1b[1m caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \x7f";
    }
    Value::List items;
    // The integers run from 0 down to -9999; for zero std::to_string gives "0", so the refused
    // spelling "-0" does not arise.
    for (int i = 0; i < 10'000; ++i) {
        items.push_back(Value::object({{"a", Value::integer(std::to_string(-i))},
                                       {"b", Value::list({Value(), Value::boolean(i % 2 == 0)})},
                                       {"c", Value::string("\xc3\xa9")}}));
    }
    const Value payload =
        Value::object({{"items", Value::list(items)}, {"text", Value::string(text)}});
    const std::string blob = encode(payload);
    const auto decoded = decode_record(blob, "k", kNoLimit);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->payload, payload);

    const std::string document = inflated_document(blob, 1 << 28);
    // The unedited document packs back into the very same blob, so a refusal below comes from the
    // edit and not from the way the blob was rebuilt.
    ASSERT_EQ(compressed_blob(document), blob);
    // Replaces one occurrence, the last by default or the first on request. EXPECT_NE does not
    // leave the lambda, so a pattern that is not found makes replace throw std::out_of_range.
    const auto changed = [&](std::string_view from, std::string_view to, bool last = true) {
        std::string edited = document;
        const std::size_t at = last ? edited.rfind(from) : edited.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return compressed_blob(edited.replace(at, from.size(), to));
    };
    // items is written before text, so a search from the end for an escape lands in the long text.
    // The edits to "c" and to ":-1," land among the small values, the former in the last item and
    // the latter in the second.
    const struct {
        const char* name;
        std::string blob;
    } cases[] = {
        {"an upper-case escape near the end", changed("\\u00e9", "\\u00E9")},
        {"an upper-case escape early in the text", changed("caf\\u00e9", "caf\\u00E9", false)},
        {"an escaped letter near the end", changed("plain", "pl\\u0061in")},
        {"raw UTF-8 near the end", changed("\\u00e9", "\xc3\xa9")},
        {"the solidus escaped", changed("\\u007f", "\\u007f\\/")},
        {"a space between members", changed(",\"c\":", ", \"c\":")},
        {"a number with a plus sign", changed(":-1,", ":+1,")},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decodes(c.blob)) << c.name << " (text of " << text_size << " bytes)";
    }
}

TEST(RecordCodec, LargeDocumentsAreComparedThroughout) {
    expect_compared_throughout(std::size_t{5} << 18);  // pieces in turn
    expect_compared_throughout(std::size_t{5} << 20);  // pieces side by side
}

// A stream of a hundred kilobytes and more is inflated while other parts of the check follow
// it: the document is compressed again as it grows, read and checksummed once it is whole. Text
// that compresses poorly makes such a stream.
TEST(RecordCodec, LargeStreamsAreCheckedWhileTheyInflate) {
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < (std::size_t{3} << 19)) {
        state = state * 1103515245u + 12345u;
        // One draw in a hundred gives a two-byte character and one a newline, both written as
        // escapes; the rest give single printable characters in a sequence with little repetition
        // to compress.
        const std::uint32_t draw = (state >> 16) % 100;
        text += draw == 0   ? std::string("\xc3\xa9")
                : draw == 1 ? std::string("\n")
                            : std::string(1, static_cast<char>('!' + draw % 90));
    }
    const Value payload = Value::object({{"text", Value::string(text)}});
    const std::string blob = encode(payload);
    ASSERT_GT(blob.size(), std::size_t{1} << 19) << "the stream is large";
    const auto decoded = decode_record(blob, "k", kNoLimit);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->payload, payload);
    EXPECT_EQ(decoded->fingerprint, platform::digest::sha256_hex(blob));

    const std::string document = inflated_document(blob, 1 << 24);
    std::string flipped = blob;
    flipped[blob.size() / 2] = static_cast<char>(flipped[blob.size() / 2] ^ 0x04);
    std::string upper = document;
    upper.replace(upper.rfind("\\u00e9"), 6, "\\u00E9");
    const struct {
        const char* name;
        std::string blob;
    } cases[] = {
        {"a bit flipped in the middle", flipped},
        {"last byte cut", blob.substr(0, blob.size() - 1)},
        {"extra byte", blob + "x"},
        {"checksum changed", blob.substr(0, blob.size() - 1) + static_cast<char>(blob.back() ^ 1)},
        {"header of another level", kMarker + "\x78\x9c" + blob.substr(kMarker.size() + 2)},
        {"the stream cut in half", blob.substr(0, blob.size() / 2)},
        {"an upper-case escape near the end", compressed_blob(upper)},
        {"not JSON", compressed_blob(document.substr(0, document.size() - 1))},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decodes(c.blob)) << c.name;
    }
    EXPECT_FALSE(decodes(blob, document.size() - 1)) << "one byte over the limit";
    EXPECT_TRUE(decodes(blob, document.size())) << "a document of exactly the limit";
}

// The reader lists long texts already spelled as the writer spells them, which the check then
// does not write again: it still demands that each stands where writing the record puts it.
TEST(RecordCodec, LongTextsSpelledAsWrittenMustStandWhereTheRecordPutsThem) {
    const std::string first =
        std::string(200'000, 'q') + R"(\u001b[1m\u00e9\n)" + std::string(9, 'r');
    const std::string second = R"(\"quoted\" \\ )" + std::string(1'500'000, 's');
    const auto document = [](const std::string& members) {
        return R"({"kind":"k","payload":{)" + members + R"(},"schema_version":4})";
    };
    const std::string a = R"("a":")" + first + '"';
    // b holds the same long text twice, so a check that looked up texts by content alone could not
    // tell which of the two stands where.
    const std::string b = R"("b":[")" + second + R"(",")" + second + R"("])";
    // The order b, a passes as well, since payload members keep the order they are stored in. The
    // refused cases add a single space next to a long text or write an escape with an upper-case
    // digit.
    const struct {
        const char* name;
        std::string document;
        bool decodes;
    } cases[] = {
        {"canonical", document(a + "," + b), true},
        {"members unsorted", document(b + "," + a), true},
        {"a space before a long text", document(R"("a": ")" + first + "\"," + b), false},
        {"a space after a long text", document(a + " ," + b), false},
        {"a space between two equal long texts",
         document(a + R"(,"b":[")" + second + R"(", ")" + second + R"("])"), false},
        {"a long text spelled otherwise",
         document(R"("a":")" + std::string(200'000, 'q') + R"(\u001B")" + "," + b), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodes(compressed_blob(c.document)), c.decodes) << c.name;
        // These documents are far above 511 bytes, so the plain form is refused even where the
        // spelling is canonical.
        EXPECT_EQ(decodes(c.document), false) << c.name << " (not compressed)";
    }
}

// The long texts of a large stream are decoded while it inflates, for the reading to take over:
// the record must come back the same, and a text spelled otherwise than the writer spells it,
// at its start, in its middle or at its end, must still make the blob no record.
TEST(RecordCodec, LongTextsDecodedWhileTheStreamInflatesAreCheckedLikeTheRest) {
    std::uint32_t state = 2024;
    // state is captured by reference, so the second text continues the sequence instead of
    // repeating the first. With colored false the draws 0 to 2 give ordinary characters, so the
    // escape character 0x1b occurs in the first text alone.
    const auto text_of = [&](std::size_t size, bool colored) {
        std::string text;
        while (text.size() < size) {
            state = state * 1103515245u + 12345u;
            const std::uint32_t draw = (state >> 16) % 100;
            text += draw < 3 && colored ? std::string("\x1b[1m")
                    : draw == 3         ? std::string("\xc3\xa9")
                    : draw == 4         ? std::string("\xf0\x9f\x98\x80")
                    : draw == 5         ? std::string("\n")
                                        : std::string(1, static_cast<char>('!' + draw % 90));
        }
        return text;
    };
    const std::size_t size = std::size_t{5} << 18;
    const Value payload = Value::object({{"color", Value::string(text_of(size, true))},
                                         {"exit", Value::integer("1")},
                                         {"plain", Value::string(text_of(size, false))}});
    const std::string blob = encode(payload);
    ASSERT_GT(blob.size(), std::size_t{1} << 19) << "the stream is large";
    const auto decoded = decode_record(blob, "k", kNoLimit);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->payload, payload);

    const std::string document = inflated_document(blob, 1 << 24);
    const std::size_t plain_at = document.find(R"("plain":")") + 9;
    const auto changed = [&](std::size_t at, std::size_t length, std::string_view to) {
        std::string edited = document;
        return compressed_blob(edited.replace(at, length, to));
    };
    // Escapes begin and end characters: edits are made before a backslash.
    const std::size_t first_escape = document.find("\\u001b");
    // plain_at is the first byte of the second text, nine characters after the start of its quoted
    // key. That text is at least 1,310,720 bytes long, so starting at half that size puts the
    // match well inside it.
    const std::size_t middle_escape = document.find("\\n", plain_at + size / 2);
    const std::size_t last_escape = document.rfind("\\u00e9");
    // The match starts at the quote that closes the first text, so an insertion there still falls
    // inside the string.
    const std::size_t first_text_end = document.find(R"(","exit")");
    const struct {
        const char* name;
        std::string blob;
    } cases[] = {
        {"an upper-case escape first in the first text", changed(first_escape, 6, "\\u001B")},
        {"raw DEL in the middle of the second text", changed(middle_escape, 0, "\x7f")},
        {"raw UTF-8 late in the second text", changed(last_escape, 6, "\xc3\xa9")},
        {"the solidus escaped at the end of the first text", changed(first_text_end, 0, "\\/")},
        {"an escape that does not exist", changed(middle_escape, 0, "\\q")},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decodes(c.blob)) << c.name;
    }
}

TEST(RecordCodec, HostileBlobsEndAsMisses) {
    // A million unclosed brackets, plain and compressed: refused by the depth bound.
    const std::string brackets = R"({"kind":"k","payload":)" + std::string(1'000'000, '[');
    EXPECT_FALSE(decodes(brackets));
    EXPECT_FALSE(decodes(compressed_blob(brackets)));
    // 50 MB of one byte squeezed into a small stream: inflating stops one byte past the limit.
    const std::string bomb = compressed_blob(std::string(50'000'000, ' '));
    // The stream is smaller than the limit of 1,048,576 used next, so the blob's own length cannot
    // be what refuses it.
    EXPECT_LT(bomb.size(), 500'000u);
    EXPECT_FALSE(decodes(bomb, 1 << 20));
    EXPECT_TRUE(decodes(encode(text_payload_for_document_size(600)))) << "after the bomb";
}

TEST(RecordCodec, SortsObjectsAtEveryDepthByKeyBytes) {
    // Keys compare as unsigned bytes: "B" (0x42), then "a", then "ab" as the longer of the two,
    // then "b", and last the key starting with 0xc3. The equal keys keep their order, a2 before
    // a3, so the sort has to be stable.
    const Value sorted = sorted_objects(Value::object({
        {"\xc3\xa9", Value()},
        {"b", Value::list({Value::object({{"y", Value()}, {"x", Value()}})})},
        {"ab", Value::integer("1")},
        {"a", Value::integer("2")},
        {"B", Value()},
        {"a", Value::integer("3")},
    }));
    std::string keys;
    for (const auto& member : *sorted.members()) {
        keys += member.first + (member.second.integer_text() ? *member.second.integer_text() : "") +
                " ";
    }
    EXPECT_EQ(keys, "B a2 a3 ab1 b \xc3\xa9 ");
    // The object inside the list has been sorted too, x before y, so the sort descends through
    // lists.
    const Value& inner = sorted.field("b")->items()->front();
    EXPECT_EQ(inner.members()->front().first, "x");

    // An object already in key order keeps its members, and still has its own values sorted.
    const Value ordered = sorted_objects(Value::object({
        {"a", Value::integer("1")},
        {"a", Value::integer("2")},
        {"b", Value::object({{"y", Value()}, {"x", Value()}})},
    }));
    EXPECT_EQ(*ordered.members()->front().second.integer_text(), "1");
    EXPECT_EQ(ordered.field("b")->members()->front().first, "x");

    // encode_canonical_record sorts the payload before writing, so b, a comes out as a, b;
    // encode_payload keeps the order it is given.
    const auto blob =
        encode_canonical_record("k", Value::object({{"b", Value()}, {"a", Value()}}), kNoLimit);
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(*blob, R"({"kind":"k","payload":{"a":null,"b":null},"schema_version":4})");
}

}  // namespace
}  // namespace tovra::native::cache
