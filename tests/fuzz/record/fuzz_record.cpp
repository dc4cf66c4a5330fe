// libFuzzer target: the decoding of a stored cache record, which reads a file on disk that can be
// damaged. The first byte chooses the expected kind (low three bits), whether the rest is the
// blob itself or a document that is compressed behind the marker first (bit 3, so that inflated
// documents of any shape reach the reading), and the size limit (high four bits). Kinds 6 and 7
// make a large record instead, whose stream is checked in parts on the worker pool: the document
// is the rest with its first "@@@@" replaced by a long text, compressed behind the marker, and
// with bit 3 one byte of its stream damaged. The decoding
// must give a record or nothing; a record must be exactly what encoding its payload again gives,
// and the reader's checks of its kind run on it. While it decodes, the heap it holds may grow by
// no more than a fixed share of the limit: a small blob that inflates past the limit is refused
// without taking memory for what it would inflate to. For the collection kind the rest is also
// searched for contributions as it is (any text at all), and the contributions of a collection
// that decodes and validates, where they are found in its document, must be what writing them
// gives.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "native/cache/detail/generation/replay_checks.hpp"
#include "native/cache/detail/records/collection_spans.hpp"
#include "native/cache/detail/records/compression.hpp"
#include "native/cache/detail/records/document.hpp"
#include "native/cache/detail/records/findings.hpp"
#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/detail/records/observations.hpp"
#include "native/cache/record_codec.hpp"
#include "platform/json/writer.hpp"

namespace {

namespace cache = tovra::native::cache;
namespace records = tovra::native::cache::detail::records;

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "record fuzz: %s\n", why);
    std::abort();
}

constexpr std::array<std::string_view, 8> kKinds = {
    records::kMetadataKind,   records::kIndexKind,      records::kDependenciesKind,
    records::kCollectionKind, records::kFileResultKind, records::kOutputKind,
    records::kFileResultKind, records::kOutputKind};
constexpr std::uint8_t kFirstLargeKind = 6;

// The long text of a large document: letters, digits, spaces and escaped line feeds, which level-1
// deflate packs to about three quarters, so that the stream passes the size from which it is
// checked in parts.
constexpr std::size_t kLongText = std::size_t{200} << 10;
constexpr std::string_view kPlaceholder = "@@@@";

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    }
    return hash;
}

std::string long_text(std::uint64_t seed) {
    static constexpr std::string_view kAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    std::string text;
    text.reserve(kLongText + 2);
    std::uint64_t state = seed | 1;
    while (text.size() < kLongText) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        if (state % 97 == 0) {
            text += "\\n";
        } else {
            text += kAlphabet[state % kAlphabet.size()];
        }
    }
    return text;
}

// The blob of a large record made from the input (see the top of the file).
std::string large_blob(std::string_view rest, bool damaged) {
    std::string document(rest);
    const std::uint64_t seed = fnv1a(rest);
    const std::size_t at = document.find(kPlaceholder);
    if (at == std::string::npos) {
        document += long_text(seed);
    } else {
        document.replace(at, kPlaceholder.size(), long_text(seed));
    }
    std::string blob(records::kCompressionMarker);
    if (!records::append_compressed(document, blob)) {
        fail("a document does not compress");
    }
    if (damaged) {
        const std::size_t stream = records::kCompressionMarker.size();
        blob[stream + seed % (blob.size() - stream)] ^= static_cast<char>(1 + (seed >> 56) % 255);
    }
    return blob;
}

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();
constexpr std::array<std::uint64_t, 16> kLimits = {
    0,    1,    64,    511,   512,    513,     1000,    4096,
    8192, 65536, 100000, 1 << 19, 1 << 20, 1 << 22, 1 << 24, kUnbounded};

// The heap a decoding may hold beyond its limit's share: zlib's inflater and the deflater that
// compresses the document again (about 270 KiB at level 1), the digest, small tables.
constexpr std::int64_t kFixedHeap = std::int64_t{1} << 20;
// Heap per byte of document: the parsed payload (a value per item of a list, each item at least
// two bytes of text) and the buffers that are filled while the document is inflated and read.
constexpr std::int64_t kHeapPerByte = 64;

constexpr std::string_view kGlobalFingerprint =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The heap the decoding holds, counted by the allocator's hooks while `counting` is on.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> most_held{0};

void on_malloc(const volatile void*, std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        const std::int64_t now = held.fetch_add(static_cast<std::int64_t>(size)) +
                                 static_cast<std::int64_t>(size);
        std::int64_t most = most_held.load();
        while (now > most && !most_held.compare_exchange_weak(most, now)) {
        }
    }
}

void on_free(const volatile void* pointer) {
    if (counting.load(std::memory_order_relaxed) && pointer != nullptr) {
        held.fetch_sub(static_cast<std::int64_t>(
            __sanitizer_get_allocated_size(const_cast<const void*>(pointer))));
    }
}

// The reader's own checks of a record of its kind; only crashes and reports matter here.
void read_as_its_kind(cache::DecodedRecord& record) {
    const std::string_view kind = record.kind;
    if (kind == records::kMetadataKind) {
        (void)records::metadata_is_current(record, kGlobalFingerprint);
    } else if (kind == records::kIndexKind) {
        if (auto index = records::decode_index(record, kGlobalFingerprint)) {
            std::vector<cache::GenerationTarget> targets;
            for (const auto& entry : index->entries) {
                targets.push_back({entry.path, entry.source_fingerprint});
            }
            if (!cache::detail::generation::current_manifest(index->entries, targets)) {
                fail("an index does not describe its own entries");
            }
        }
    } else if (kind == records::kDependenciesKind) {
        if (auto observations = records::decode_observations(record.payload)) {
            (void)records::observation_map(std::move(*observations));
        }
    } else if (kind == records::kCollectionKind) {
        // Where its contributions are found in its document, they are what writing them gives.
        std::string document;
        const auto spans = records::write_document(kind, record.payload, document)
                               ? records::contribution_spans(document)
                               : std::nullopt;
        const auto contributions = records::decode_collection(record);
        if (spans && contributions) {
            if (spans->size() != contributions->size()) {
                fail("a collection's document holds another number of contributions");
            }
            for (std::size_t i = 0; i < spans->size(); ++i) {
                std::string written;
                const cache::CanonicalValue* path = (*contributions)[i].field("path");
                if (!tovra::platform::json::write_value((*contributions)[i], written) ||
                    written != (*spans)[i].text || path == nullptr ||
                    path->as_str() == nullptr || *path->as_str() != (*spans)[i].path) {
                    fail("a contribution found in its document differs from the one read");
                }
            }
        }
    } else if (kind == records::kFileResultKind) {
        if (records::file_result_fields(record.payload)) {
            const cache::CanonicalValue* path = record.payload.field("path");
            const std::string* text = path == nullptr ? nullptr : path->as_str();
            const std::string_view file = text == nullptr ? std::string_view() : *text;
            (void)records::valid_finding_lists(record.payload, file);
            (void)records::collection_contribution(record.payload, file);
            if (const cache::CanonicalValue* dependencies = record.payload.field("dependencies")) {
                if (const auto* items = dependencies->items()) {
                    for (const cache::CanonicalValue& item : *items) {
                        (void)records::decode_reference(item);
                    }
                }
            }
        }
    } else {
        (void)cache::detail::generation::current_output(record, kGlobalFingerprint,
                                                        kGlobalFingerprint, {});
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const std::string_view kind = kKinds[choice & 7];
    const bool compress = (choice & 8) != 0;
    const std::uint64_t limit = kLimits[choice >> 4];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string blob;
    if ((choice & 7) >= kFirstLargeKind) {
        blob = large_blob(rest, compress);
    } else if (compress) {
        blob.assign(records::kCompressionMarker);
        if (!records::append_compressed(rest, blob)) {
            fail("a document does not compress");
        }
    } else {
        blob.assign(rest);
    }

    if (kind == records::kCollectionKind) {
        // Any text at all, found in or refused, never read outside.
        (void)records::contribution_spans(rest);
    }
    held.store(0);
    most_held.store(0);
    counting.store(true);
    std::optional<cache::DecodedRecord> record = cache::decode_record(blob, kind, limit);
    counting.store(false);
    // The document is never longer than the limit, nor than the most the blob can inflate to.
    const std::uint64_t longest =
        std::min<std::uint64_t>(limit, std::uint64_t{blob.size()} * 1032 + 1);
    if (most_held.load() > kFixedHeap + kHeapPerByte * static_cast<std::int64_t>(longest)) {
        std::fprintf(stderr, "record fuzz: %lld bytes held for a limit of %llu\n",
                     static_cast<long long>(most_held.load()),
                     static_cast<unsigned long long>(limit));
        fail("the decoding held more heap than its limit allows");
    }
    if (!record) {
        return 0;
    }
    if (record->kind != kind || record->fingerprint != cache::hex_digest(blob)) {
        fail("a record with another kind or fingerprint than its blob's");
    }
    const auto encoded = cache::encode_payload(kind, record->payload, limit);
    if (!encoded || encoded.value() != blob) {
        fail("a record that encodes to another blob");
    }
    read_as_its_kind(*record);
    return 0;
}
