#include "native/cache/record_codec.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <vector>

#include "native/cache/detail/records/compression.hpp"
#include "native/cache/detail/records/document.hpp"
#include "native/cache/detail/records/verified_blobs.hpp"
#include "platform/digest/sha256.hpp"
#include "platform/pages/pages.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::native::cache {
namespace {

namespace records = detail::records;

// The blob of a document: itself below the threshold, else the marker and the zlib stream.
std::optional<std::string> frame_document(std::string document) {
    if (document.size() < records::kCompressionThreshold) {
        return document;
    }
    std::string blob(records::kCompressionMarker);
    if (!records::append_compressed(document, blob)) {
        return std::nullopt;
    }
    return blob;
}

// The blob of a written document within the size limit.
platform::result::Result<std::string, RecordError> framed_record(std::string document,
                                                                 std::uint64_t maximum_bytes) {
    if (document.size() > maximum_bytes) {
        return platform::result::failure(RecordError::too_large);
    }
    std::optional<std::string> blob = frame_document(std::move(document));
    if (!blob) {
        return platform::result::failure(RecordError::compression_failed);
    }
    return std::move(*blob);
}

// Streams from this size on (documents of about a megabyte and more) are checked in parts that
// run side by side on the worker pool; below it a task costs more than it saves, and the parts
// run in turn on the calling thread.
constexpr std::size_t kParallelCheck = std::size_t{1} << 17;

// When the inflation ends and the texts decoded ahead lag more than this far behind it, their
// decoding stops where it is: the reading takes the texts that were decoded whole and decodes the
// rest itself, in pieces side by side on the worker pool, rather than waiting for one thread to
// catch up.
constexpr std::size_t kAheadLag = std::size_t{2} << 20;
constexpr std::size_t kAheadStep = std::size_t{1} << 20;

// The parts of the check of a compressed blob. A blob is accepted only as exactly what encoding
// its record again gives: the document read and written again (the writing compared as it goes),
// and that document compressed again, whose header and deflate data are compared as they come
// out while its checksum is computed apart. Compressing the inflated document is compressing the
// written one, since the two must be equal; so it starts while the document is still being
// inflated and follows it, as does the checksum. On large blobs the long texts of the document
// are decoded while it is being inflated as well (kAhead), for the reading to take over (those it
// decoded whole, see kAheadLag); the verdict does not depend on them. So does the backing of the
// document's room by the system a few megabytes ahead of the inflater (kRoom), which keeps page
// faults off the inflating thread.
enum CheckPart : std::size_t {
    kRead,
    kDeflate,
    kChecksum,
    kFingerprint,
    kAhead,
    kRoom,
    kPartCount
};

// The payload of a document that is exactly what writing it again gives.
std::optional<CanonicalValue> rewritten_payload(std::string_view document,
                                                std::string_view expected_kind,
                                                platform::json::TextsAhead* ahead = nullptr) {
    std::vector<platform::json::CanonicalText> canonical_texts;
    std::optional<CanonicalValue> payload =
        records::read_document(document, expected_kind, &canonical_texts, ahead);
    if (!payload ||
        !records::document_matches(expected_kind, *payload, document, canonical_texts)) {
        return std::nullopt;
    }
    return payload;
}

std::optional<DecodedRecord> verified_plain_record(std::string_view blob,
                                                   std::string_view expected_kind,
                                                   std::uint64_t maximum_bytes) {
    if (blob.size() > maximum_bytes || blob.size() >= records::kCompressionThreshold) {
        return std::nullopt;  // too large, or framed otherwise than its size demands
    }
    std::optional<CanonicalValue> payload = rewritten_payload(blob, expected_kind);
    if (!payload) {
        return std::nullopt;
    }
    return DecodedRecord{std::string(expected_kind), hex_digest(blob), std::move(*payload)};
}

// `document_size`, when given, receives the size of the document of a blob that verifies.
std::optional<DecodedRecord> verified_compressed_record(std::string_view blob,
                                                        std::string_view expected_kind,
                                                        std::uint64_t maximum_bytes,
                                                        std::size_t* document_size = nullptr) {
    const std::string_view stream = blob.substr(records::kCompressionMarker.size());
    records::StreamInflation inflation(stream, maximum_bytes);
    const bool parallel = stream.size() >= kParallelCheck;
    std::atomic<bool> failed{false};
    std::optional<CanonicalValue> payload;
    std::string fingerprint;
    platform::json::TextsAhead ahead;
    std::atomic<bool> ahead_done{false};
    std::atomic<bool> ahead_stop{false};
    std::atomic<std::size_t> ahead_taken{0};  // bytes of the document the texts ahead have seen
    const auto check = [&](std::size_t part) {
        bool passed = true;
        switch (part) {
            case kAhead: {
                std::size_t arrived = 0;
                try {
                    (void)inflation.follow([&](std::string_view piece, bool) {
                        const char* const document = piece.data() - arrived;
                        const std::size_t ready = arrived + piece.size();
                        // A step at a time, so that a stop is seen soon even where a lagging
                        // thread is handed much at once.
                        while (arrived < ready) {
                            if (failed.load(std::memory_order_relaxed) ||
                                ahead_stop.load(std::memory_order_relaxed)) {
                                return false;
                            }
                            arrived = std::min(ready, arrived + kAheadStep);
                            ahead.take(std::string_view(document, arrived));
                            ahead_taken.store(arrived, std::memory_order_relaxed);
                        }
                        return true;
                    });
                } catch (const std::exception&) {
                    // Out of memory: the reading decodes what was not decoded ahead.
                }
                // The reading waits for this, whatever happened here.
                ahead_done.store(true, std::memory_order_release);
                ahead_done.notify_all();
                break;
            }
            case kRead:
                // A document shorter than the threshold is framed otherwise than its size demands.
                if (inflation.wait_for_end() &&
                    inflation.document().size() >= records::kCompressionThreshold) {
                    if (parallel) {
                        if (inflation.document().size() - ahead_taken.load() > kAheadLag) {
                            ahead_stop.store(true, std::memory_order_relaxed);
                        }
                        ahead_done.wait(false, std::memory_order_acquire);
                    }
                    payload = rewritten_payload(inflation.document(), expected_kind,
                                                parallel ? &ahead : nullptr);
                }
                passed = payload.has_value();
                break;
            case kDeflate:
                passed = records::deflates_to(inflation, stream, failed, parallel);
                break;
            case kChecksum:
                passed = records::has_checksum_of(inflation, stream);
                break;
            case kRoom:
                inflation.prepare_room();
                break;
            default:
                fingerprint = hex_digest(blob);
        }
        if (!passed) {
            failed.store(true, std::memory_order_relaxed);
        }
    };
    if (parallel) {
        // Whichever task starts first inflates; each task then takes the next part not yet
        // taken, those that follow the inflation first, so that the thread that inflated goes on
        // with the reading, which starts only once the document is whole, rather than with a
        // part that would have to catch up with the inflation from its start. No part waits for
        // a part that has not started: the reading, taken last, waits for the texts decoded
        // ahead.
        constexpr CheckPart kOrder[kPartCount] = {kDeflate, kRoom,        kAhead,
                                                  kChecksum, kFingerprint, kRead};
        std::atomic<bool> inflating{false};
        std::atomic<std::size_t> taken{0};
        platform::workers::for_each_index(kPartCount, [&](std::size_t) {
            if (!inflating.exchange(true)) {
                inflation.run();
            }
            check(kOrder[taken.fetch_add(1)]);
        });
    } else {
        inflation.run();
        // Nothing is left to decode ahead of a whole document.
        for (std::size_t part = 0; part < kAhead && !failed.load(); ++part) {
            check(part);
        }
    }
    if (failed.load() || !payload) {
        return std::nullopt;
    }
    if (document_size != nullptr) {
        *document_size = inflation.document().size();
    }
    return DecodedRecord{std::string(expected_kind), std::move(fingerprint), std::move(*payload)};
}

// A compressed blob that this process verified before (see verified_blobs): inflated and read,
// the verdict already known; with `as_document`, only inflated. Nothing when the blob is not
// known, or its document is larger than this read allows (the verdict of a full check as well).
std::optional<std::optional<DecodedRecord>> known_record(std::string_view blob,
                                                         std::string_view expected_kind,
                                                         std::uint64_t maximum_bytes,
                                                         const std::string& fingerprint,
                                                         bool as_document) {
    const auto size = records::verified_document_size(fingerprint, expected_kind);
    if (!size) {
        return std::nullopt;
    }
    if (*size > maximum_bytes) {
        return std::optional<DecodedRecord>();
    }
    auto document =
        records::inflate_unframed(blob.substr(records::kCompressionMarker.size()), maximum_bytes);
    if (document && as_document) {
        auto bytes = std::make_shared<records::GrowingBytes>(std::move(*document));
        const std::string_view text = bytes->view();
        return std::optional<DecodedRecord>(DecodedRecord{
            std::string(expected_kind), fingerprint, CanonicalValue(), text, std::move(bytes)});
    }
    auto payload =
        document ? records::read_document(document->view(), expected_kind, nullptr) : std::nullopt;
    if (!payload) {
        return std::nullopt;  // cannot be, for bytes that verified; the full check decides
    }
    return std::optional<DecodedRecord>(
        DecodedRecord{std::string(expected_kind), fingerprint, std::move(*payload)});
}

std::optional<DecodedRecord> verified_record(std::string_view blob, std::string_view expected_kind,
                                             std::uint64_t maximum_bytes, bool as_document) {
    if (!blob.starts_with(records::kCompressionMarker)) {
        return verified_plain_record(blob, expected_kind, maximum_bytes);
    }
    if (blob.size() < records::kRememberedBlobBytes) {
        return verified_compressed_record(blob, expected_kind, maximum_bytes);
    }
    const std::string fingerprint = hex_digest(blob);
    if (auto known = known_record(blob, expected_kind, maximum_bytes, fingerprint, as_document)) {
        return std::move(*known);
    }
    std::size_t document_size = 0;
    auto record = verified_compressed_record(blob, expected_kind, maximum_bytes, &document_size);
    if (record) {
        records::note_verified(fingerprint, expected_kind, document_size);
    }
    return record;
}

bool key_before(const CanonicalValue::Member& left, const CanonicalValue::Member& right) {
    return left.first < right.first;
}

}  // namespace

platform::result::Result<std::string, RecordError> encode_payload(
    std::string_view kind, const CanonicalValue& payload, std::uint64_t maximum_decoded_bytes) {
    std::string document;
    if (!records::write_document(kind, payload, document)) {
        return platform::result::failure(RecordError::not_canonical);
    }
    return framed_record(std::move(document), maximum_decoded_bytes);
}

platform::result::Result<std::string, RecordError> encode_written_payload(
    std::string_view kind, const std::function<bool(std::string&)>& write_payload,
    std::size_t document_bytes, std::uint64_t maximum_decoded_bytes) {
    std::string document;
    document.reserve(document_bytes);
    // A document of megabytes costs a page fault a large page rather than one every 4 KiB.
    platform::pages::ask_for_large_pages(document.data(), document.capacity());
    if (!records::write_document(kind, write_payload, document)) {
        return platform::result::failure(RecordError::not_canonical);
    }
    return framed_record(std::move(document), maximum_decoded_bytes);
}

std::optional<std::string> encode_decoded(std::string_view kind, const CanonicalValue& payload,
                                          std::uint64_t maximum_decoded_bytes) {
    auto blob = encode_payload(kind, payload, maximum_decoded_bytes);
    if (!blob) {
        return std::nullopt;
    }
    return std::move(blob).value();
}

std::optional<std::string> encode_canonical_record(std::string_view kind, CanonicalValue payload,
                                                   std::uint64_t maximum_decoded_bytes) {
    sort_objects(payload);
    return encode_decoded(kind, payload, maximum_decoded_bytes);
}

std::optional<DecodedRecord> decode_record(std::string_view blob, std::string_view expected_kind,
                                           std::uint64_t maximum_decoded_bytes,
                                           bool as_document) noexcept {
    try {
        return verified_record(blob, expected_kind, maximum_decoded_bytes, as_document);
    } catch (const std::exception&) {
        // Running out of memory on a huge document is one more way for a blob to be no record.
        return std::nullopt;
    }
}

void sort_objects(CanonicalValue& value) {
    if (CanonicalValue::List* items = value.items()) {
        for (CanonicalValue& item : *items) {
            sort_objects(item);
        }
    } else if (CanonicalValue::Object* members = value.members()) {
        for (CanonicalValue::Member& member : *members) {
            sort_objects(member.second);
        }
        // Objects built in key order (every record the generation code builds, most payloads
        // from Python) are left as they are: a stable sort of a sorted range moves every member
        // through its buffer and changes nothing.
        if (!std::is_sorted(members->begin(), members->end(), key_before)) {
            std::stable_sort(members->begin(), members->end(), key_before);
        }
    }
}

CanonicalValue sorted_objects(CanonicalValue value) {
    sort_objects(value);
    return value;
}

std::string hex_digest(std::string_view bytes) {
    return platform::digest::sha256_hex(bytes);
}

}  // namespace tovra::native::cache
