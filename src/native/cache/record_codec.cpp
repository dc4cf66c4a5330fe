#include "native/cache/record_codec.hpp"

#include <algorithm>
#include <exception>
#include <future>
#include <system_error>

#include "native/cache/detail/records/compression.hpp"
#include "native/cache/detail/records/document.hpp"
#include "platform/digest/sha256.hpp"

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

// Documents from this size on are compressed again on a thread of their own while the calling
// thread reads and rewrites them; below it a thread costs more than it saves.
constexpr std::size_t kConcurrentRecompression = std::size_t{1} << 20;

// The stream of a document behind the marker, as encoding frames it, or nothing.
std::optional<std::string> framed_again(std::string_view document) {
    std::string framed(records::kCompressionMarker);
    if (!records::append_compressed(document, framed)) {
        return std::nullopt;
    }
    return framed;
}

std::optional<DecodedRecord> verified_record(std::string_view blob, std::string_view expected_kind,
                                             std::uint64_t maximum_bytes) {
    const bool compressed = blob.starts_with(records::kCompressionMarker);
    std::string inflated;
    std::string_view document = blob;
    if (compressed) {
        std::optional<std::string> stream_content = records::inflate_document(
            blob.substr(records::kCompressionMarker.size()), maximum_bytes);
        if (!stream_content) {
            return std::nullopt;
        }
        inflated = std::move(*stream_content);
        document = inflated;
    } else if (blob.size() > maximum_bytes) {
        return std::nullopt;
    }
    if ((document.size() >= records::kCompressionThreshold) != compressed) {
        return std::nullopt;  // framed otherwise than its size demands
    }
    // The blob is accepted only as exactly what encoding the record again gives: the document
    // written again from what was read, and, when compressed, that document compressed again.
    // The two are equal when the check passes, so a large document is compressed again from the
    // inflated text alongside the reading. The future is declared after the texts it reads, so
    // that any return waits for it before they go.
    std::future<std::optional<std::string>> recompressed;
    if (compressed && document.size() >= kConcurrentRecompression) {
        try {
            recompressed = std::async(std::launch::async, framed_again, document);
        } catch (const std::system_error&) {
            // No thread to spare: compressed again below, on this one.
        }
    }
    std::optional<CanonicalValue> payload = records::read_document(document, expected_kind);
    if (!payload) {
        return std::nullopt;
    }
    std::string again;
    again.reserve(document.size());  // what it must come to: written without growing
    if (!records::write_document(expected_kind, *payload, again) || again != document) {
        return std::nullopt;
    }
    if (compressed) {
        const std::optional<std::string> framed =
            recompressed.valid() ? recompressed.get() : framed_again(again);
        if (!framed || *framed != blob) {
            return std::nullopt;
        }
    }
    return DecodedRecord{std::string(expected_kind), hex_digest(blob), std::move(*payload)};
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
    if (document.size() > maximum_decoded_bytes) {
        return platform::result::failure(RecordError::too_large);
    }
    std::optional<std::string> blob = frame_document(std::move(document));
    if (!blob) {
        return platform::result::failure(RecordError::compression_failed);
    }
    return std::move(*blob);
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
                                           std::uint64_t maximum_decoded_bytes) noexcept {
    try {
        return verified_record(blob, expected_kind, maximum_decoded_bytes);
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
