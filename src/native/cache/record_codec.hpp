#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "native/cache/errors.hpp"
#include "native/cache/models.hpp"
#include "platform/result/result.hpp"

namespace tovra::native::cache {

// The record blob of kind and payload, the payload written in its stored order: the document
// itself when it is shorter than 512 bytes, else the compression marker and the document as one
// zlib stream. Fails when the document cannot be written, is longer than maximum_decoded_bytes
// (a document of exactly the limit is accepted) or does not compress.
platform::result::Result<std::string, RecordError> encode_payload(
    std::string_view kind, const CanonicalValue& payload, std::uint64_t maximum_decoded_bytes);

// encode_payload of a payload that `write_payload` appends to the document as canonical JSON
// (objects in key order), into a document that `document_bytes`, an estimate of its size, is
// reserved for beforehand.
platform::result::Result<std::string, RecordError> encode_written_payload(
    std::string_view kind, const std::function<bool(std::string&)>& write_payload,
    std::size_t document_bytes, std::uint64_t maximum_decoded_bytes);

// encode_payload without the reason: nothing when it fails.
std::optional<std::string> encode_decoded(std::string_view kind, const CanonicalValue& payload,
                                          std::uint64_t maximum_decoded_bytes);

// The blob of a record built here: the payload's objects are sorted by key first.
std::optional<std::string> encode_canonical_record(std::string_view kind, CanonicalValue payload,
                                                   std::uint64_t maximum_decoded_bytes);

// The stored record, verified: the blob must be exactly what encoding its kind and payload gives
// (so order, spacing, escapes, number forms, compression and the 512-byte threshold are all as
// written here), of `expected_kind`, with at most maximum_decoded_bytes of document. Anything
// else (damaged, foreign, oversized, wrongly kinded, not canonical) is nothing. Never throws.
// With `as_document`, a large blob that this process verified before comes with its document
// instead of its payload (see DecodedRecord::document).
std::optional<DecodedRecord> decode_record(std::string_view blob, std::string_view expected_kind,
                                           std::uint64_t maximum_decoded_bytes,
                                           bool as_document = false) noexcept;

// Sorts the entries of every object, at every depth, by key (bytes compared as unsigned, a key
// before every longer key it begins); equal keys keep their order.
void sort_objects(CanonicalValue& value);
CanonicalValue sorted_objects(CanonicalValue value);

// The record fingerprint of bytes: SHA-256, 64 lowercase hexadecimal digits.
std::string hex_digest(std::string_view bytes);

}  // namespace tovra::native::cache
