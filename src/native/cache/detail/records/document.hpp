#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/cache/models.hpp"
#include "platform/json/reader.hpp"

namespace tovra::native::cache::detail::records {

// Appends the record's document, one line of canonical JSON with three members in this order:
// {"kind":<kind>,"payload":<payload>,"schema_version":4}. False (with a partial document) when
// the kind or a text of the payload is not UTF-8, or the payload nests too deeply.
bool write_document(std::string_view kind, const CanonicalValue& payload, std::string& out);
// The same with the payload appended by `write_payload` (canonical JSON, as json::write_value
// writes it), for a payload that is not held as one value.
bool write_document(std::string_view kind,
                    const std::function<bool(std::string&)>& write_payload, std::string& out);

// Whether `write_document` of kind and payload gives exactly `document`. The text is written and
// compared a slice at a time (long strings in pieces), so no second copy of a large document is
// built, and the first difference ends the comparison. A text of `canonical_texts` (as reading the
// document listed them, the payload read then) that comes where the reader found it is not
// written again: its raw form there is what writing it gives.
bool document_matches(std::string_view kind, const CanonicalValue& payload,
                      std::string_view document,
                      std::span<const platform::json::CanonicalText> canonical_texts = {});

// The payload of a document that is an object of exactly the members "kind" (a text equal to
// the non-empty `expected_kind`), "payload" and "schema_version" (the integer 4), in any order;
// nothing for any other text. Order, spacing and spelling are left to the caller's re-encoding.
// With `canonical_texts`, the long texts read as the writer writes them are listed there (see
// platform::json::read); with `ahead`, the texts decoded while the document arrived are taken.
std::optional<CanonicalValue> read_document(
    std::string_view document, std::string_view expected_kind,
    std::vector<platform::json::CanonicalText>* canonical_texts = nullptr,
    platform::json::TextsAhead* ahead = nullptr);

}  // namespace tovra::native::cache::detail::records
