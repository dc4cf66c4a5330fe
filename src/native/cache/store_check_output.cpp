/*
 * Encodes a rendered check result as one output record, then commits it only while the stored
 * metadata and index still match the caller's fingerprints. The encoding runs first, before any
 * transaction is open, so the slow part holds no write lock and a failure there leaves the store
 * alone. mutate_records then reads the two records and asks the lambda, which either declines or
 * hands over the finished blob as the single write. Both fingerprints are also written into the
 * payload, so a later replay can tell which index the output belongs to.
 */
#include "native/cache/store_check_output.hpp"

#include <charconv>

#include "native/cache/detail/publication/publication.hpp"
#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/record_codec.hpp"
#include "native/cache/record_store.hpp"
#include "platform/json/writer.hpp"

namespace tovra::native::cache {
namespace {

namespace records = detail::records;

// Takes the texts by value so that each string is moved into the list; their order is kept.
CanonicalValue text_list(std::vector<std::string> texts) {
    CanonicalValue::List items;
    items.reserve(texts.size());
    for (std::string& text : texts) {
        items.push_back(CanonicalValue::string(std::move(text)));
    }
    return CanonicalValue::list(std::move(items));
}

// The payload, written as the canonical JSON of an object with its members in key order; the
// outputs (tens of megabytes on a large project) are written from the caller's texts, each once,
// straight into the document.
class OutputPayload {
  public:
    // Only the targets are moved in and owned. The fingerprints and both outputs stay views, so
    // the caller's texts must outlive this object.
    OutputPayload(std::string_view global_fingerprint, std::string_view index_fingerprint,
                  NativeCheckSurface surface)
        : global_fingerprint_(global_fingerprint),
          index_fingerprint_(index_fingerprint),
          plain_output_(surface.plain_output),
          color_output_(surface.color_output),
          exit_code_(surface.exit_code),
          targets_(text_list(std::move(surface.targets))) {}

    // The size of the document that holds it, counted closely enough that the document is made
    // once; nothing when an output is not UTF-8.
    std::optional<std::size_t> document_bytes() const {
        // Measuring the outputs also rejects an unwritable one before the large document is built.
        const auto color = platform::json::written_string_size(color_output_);
        const auto plain = platform::json::written_string_size(plain_output_);
        if (!color || !plain) {
            return std::nullopt;
        }
        // Two bytes for the brackets, then each target's bytes plus two quotes and a comma: a.py
        // and b.py count 2 + 7 + 7 = 16, where the written list takes 15. Escapes inside a target
        // are not counted, so the sum is an estimate and not a bound. Member names, punctuation
        // and the exit code have no term of their own and must fit in the constant added below.
        std::size_t targets = 2;
        for (const CanonicalValue& target : *targets_.items()) {
            targets += target.as_str()->size() + 3;
        }
        return *color + *plain + targets + global_fingerprint_.size() +
               index_fingerprint_.size() + 512;
    }

    // Appends the object to `out` and answers false at the first text that cannot be written,
    // leaving a partial object behind for the caller to drop.
    bool write(std::string& out) const {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
        // cannot run out of room and its error code is not looked at.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, exit_code_).ptr;
        out += '{';
        // The members must stay in key order, so a new one goes where its name sorts, not at the
        // end. The comma expressions turn an append into true to keep the chain going. The targets
        // get one level less than the depth limit because the enclosing object uses one.
        return member("color_output", out) && platform::json::write_string(color_output_, out) &&
               member("exit_code", out, true) && (out.append(digits, end), true) &&
               member("global_fingerprint", out, true) &&
               platform::json::write_string(global_fingerprint_, out) &&
               member("index_fingerprint", out, true) &&
               platform::json::write_string(index_fingerprint_, out) &&
               member("plain_output", out, true) &&
               platform::json::write_string(plain_output_, out) &&
               member("targets", out, true) &&
               platform::json::write_value(targets_, out, kMaximumPayloadDepth - 1) &&
               (out += '}', true);
    }

  private:
    // Writes the key and its colon, preceded by a comma for every member but the first.
    static bool member(std::string_view key, std::string& out, bool after_another = false) {
        if (after_another) {
            out += ',';
        }
        if (!platform::json::write_string(key, out)) {
            return false;
        }
        out += ':';
        return true;
    }

    std::string_view global_fingerprint_;
    std::string_view index_fingerprint_;
    std::string_view plain_output_;
    std::string_view color_output_;
    std::int64_t exit_code_;
    CanonicalValue targets_;
};

std::optional<std::string> output_record(std::string_view global_fingerprint,
                                         std::string_view index_fingerprint,
                                         NativeCheckSurface surface,
                                         std::uint64_t maximum_decoded_bytes) {
    // The writer lambda below refers to this object, which therefore has to live until the
    // encoding returns.
    const OutputPayload payload(global_fingerprint, index_fingerprint, std::move(surface));
    const auto document_bytes = payload.document_bytes();
    if (!document_bytes) {
        return std::nullopt;
    }
    auto blob = encode_written_payload(
        records::kOutputKind, [&](std::string& out) { return payload.write(out); },
        *document_bytes, maximum_decoded_bytes);
    if (!blob) {
        return std::nullopt;
    }
    return std::move(blob).value();
}

// The stored metadata and index (read in that order) are current for the global fingerprint,
// and the index is the expected record.
bool names_expected_index(const std::vector<std::optional<DecodedRecord>>& stored,
                          std::string_view global_fingerprint,
                          std::string_view expected_index_fingerprint) {
    // The positions follow the order of the reads in store_check_output; changing one means
    // changing the other.
    const auto& metadata = stored[0];
    const auto& index = stored[1];
    // Each record is tested for presence before it is dereferenced. Decoding the index proves only
    // that it is valid for the global fingerprint; the last comparison pins the exact record, so
    // an index republished under the same global fingerprint with other contents is turned down.
    return metadata && records::metadata_is_current(*metadata, global_fingerprint) && index &&
           records::decode_index(*index, global_fingerprint) &&
           index->fingerprint == expected_index_fingerprint;
}

}  // namespace

std::optional<CacheMetrics> store_check_output(const std::string& repo_root,
                                               std::string_view global_fingerprint,
                                               std::string_view expected_index_fingerprint,
                                               NativeCheckSurface surface,
                                               std::uint64_t maximum_decoded_bytes) {
    auto blob = output_record(global_fingerprint, expected_index_fingerprint, std::move(surface),
                              maximum_decoded_bytes);
    if (!blob) {
        return std::nullopt;
    }
    const std::vector<RecordRead> reads{
        records::record_read(records::kMetadataKey, records::kMetadataKind),
        records::record_read(records::kIndexKey, records::kIndexKind)};
    const auto outcome = mutate_records(
        repo_root, reads, maximum_decoded_bytes,
        [&](std::vector<std::optional<DecodedRecord>> stored) -> MutationDecision {
            if (!names_expected_index(stored, global_fingerprint, expected_index_fingerprint)) {
                return DeclineMutation{};
            }
            CacheMutation mutation;
            // The blob can be moved out because the decision is asked for only once; a second call
            // would find it emptied.
            mutation.writes.push_back(detail::publication::encoded_write(
                records::kOutputKey, records::kOutputKind, std::move(*blob)));
            return mutation;
        });
    // No outcome means the store failed or refused the write, and an outcome without an applied
    // mutation means the lambda declined. Callers see both as nothing.
    if (!outcome || !outcome->applied) {
        return std::nullopt;
    }
    return outcome->metrics;
}

}  // namespace tovra::native::cache
