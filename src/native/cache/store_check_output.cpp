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

CanonicalValue text_list(const std::vector<std::string>& texts) {
    CanonicalValue::List items;
    items.reserve(texts.size());
    for (const std::string& text : texts) {
        items.push_back(CanonicalValue::string(text));
    }
    return CanonicalValue::list(std::move(items));
}

CanonicalValue check_output_payload(std::string_view global_fingerprint,
                                    std::string_view index_fingerprint,
                                    const NativeCheckSurface& surface) {
    return CanonicalValue::object({
        {"color_output", CanonicalValue::string(surface.color_output)},
        {"exit_code", integer_value(surface.exit_code)},
        {"global_fingerprint", CanonicalValue::string(std::string(global_fingerprint))},
        {"index_fingerprint", CanonicalValue::string(std::string(index_fingerprint))},
        {"plain_output", CanonicalValue::string(surface.plain_output)},
        {"targets", text_list(surface.targets)},
    });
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
                                               const NativeCheckSurface& surface,
                                               std::uint64_t maximum_decoded_bytes) {
    auto blob = encode_canonical_record(
        records::kOutputKind,
        check_output_payload(global_fingerprint, expected_index_fingerprint, surface),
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
