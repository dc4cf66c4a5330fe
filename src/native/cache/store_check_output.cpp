#include "native/cache/store_check_output.hpp"

#include <charconv>

#include "native/cache/detail/publication/publication.hpp"
#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/record_codec.hpp"
#include "native/cache/record_store.hpp"

namespace tovra::native::cache {
namespace {

namespace records = detail::records;

CanonicalValue integer_value(std::int64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return CanonicalValue::integer(std::string(digits, end));
}

CanonicalValue text_list(std::vector<std::string> texts) {
    CanonicalValue::List items;
    items.reserve(texts.size());
    for (std::string& text : texts) {
        items.push_back(CanonicalValue::string(std::move(text)));
    }
    return CanonicalValue::list(std::move(items));
}

// The payload, its members in key order; the outputs (megabytes on a large project) are moved
// in, not copied.
CanonicalValue check_output_payload(std::string_view global_fingerprint,
                                    std::string_view index_fingerprint,
                                    NativeCheckSurface surface) {
    CanonicalValue::Object members;
    members.reserve(6);
    members.emplace_back("color_output", CanonicalValue::string(std::move(surface.color_output)));
    members.emplace_back("exit_code", integer_value(surface.exit_code));
    members.emplace_back("global_fingerprint",
                         CanonicalValue::string(std::string(global_fingerprint)));
    members.emplace_back("index_fingerprint",
                         CanonicalValue::string(std::string(index_fingerprint)));
    members.emplace_back("plain_output", CanonicalValue::string(std::move(surface.plain_output)));
    members.emplace_back("targets", text_list(std::move(surface.targets)));
    return CanonicalValue::object(std::move(members));
}

// The stored metadata and index (read in that order) are current for the global fingerprint,
// and the index is the expected record.
bool names_expected_index(const std::vector<std::optional<DecodedRecord>>& stored,
                          std::string_view global_fingerprint,
                          std::string_view expected_index_fingerprint) {
    const auto& metadata = stored[0];
    const auto& index = stored[1];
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
    auto blob = encode_canonical_record(
        records::kOutputKind,
        check_output_payload(global_fingerprint, expected_index_fingerprint, std::move(surface)),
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
            mutation.writes.push_back(detail::publication::encoded_write(
                records::kOutputKey, records::kOutputKind, std::move(*blob)));
            return mutation;
        });
    if (!outcome || !outcome->applied) {
        return std::nullopt;
    }
    return outcome->metrics;
}

}  // namespace tovra::native::cache
