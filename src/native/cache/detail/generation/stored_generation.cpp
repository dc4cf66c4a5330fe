/*
 * Turns the fixed records into the generation a plan can start from. Metadata and index are
 * required, and failing either gives nothing; dependencies and collection are optional, each
 * accepted if its fingerprint is the one the decoded index names. The index must therefore be
 * decoded before those two are looked at.
 */
#include "native/cache/detail/generation/stored_generation.hpp"

#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/detail/records/observations.hpp"

namespace tovra::native::cache::detail::generation {
namespace {

// The positions of the fixed records in the read.
enum FixedRecord : std::size_t { metadata, index, dependencies, collection, count };

// The record, when it is the one the index names.
const DecodedRecord* named_record(const std::optional<DecodedRecord>& record,
                                  const std::optional<std::string>& named_fingerprint) {
    // An index that names no fingerprint matches no record, since an empty optional never equals a
    // string.
    return record && named_fingerprint == record->fingerprint ? &*record : nullptr;
}

std::optional<ObservationMap> usable_observations(const DecodedRecord* dependencies) {
    auto observations =
        dependencies ? records::decode_observations(dependencies->payload) : std::nullopt;
    if (!observations) {
        return std::nullopt;
    }
    // Decoding can succeed and the map still be refused, in which case the dependencies count as
    // unusable.
    return records::observation_map(std::move(*observations));
}

}  // namespace

std::vector<RecordRead> fixed_record_reads() {
    // The order must match FixedRecord, whose values are used as positions in the records read.
    return {records::record_read(records::kMetadataKey, records::kMetadataKind),
            records::record_read(records::kIndexKey, records::kIndexKind),
            records::record_read(records::kDependenciesKey, records::kDependenciesKind),
            records::record_read(records::kCollectionKey, records::kCollectionKind)};
}

std::optional<StoredGeneration> stored_generation(
    std::vector<std::optional<DecodedRecord>> fixed_records, std::string_view global_fingerprint) {
    // The size is tested first because the indexing after it is unchecked.
    if (fixed_records.size() != FixedRecord::count || !fixed_records[metadata] ||
        !fixed_records[index] ||
        !records::metadata_is_current(*fixed_records[metadata], global_fingerprint)) {
        return std::nullopt;
    }
    auto decoded_index = records::decode_index(*fixed_records[index], global_fingerprint);
    if (!decoded_index) {
        return std::nullopt;
    }
    // Starts with neither optional part, so a failure below leaves the generation usable with less
    // to reuse.
    StoredGeneration stored{
        fixed_records[index]->fingerprint, std::move(*decoded_index), false, {}, {}};
    if (auto observations = usable_observations(
            named_record(fixed_records[dependencies], stored.index.dependencies_fingerprint))) {
        // The flag tells a usable record with no observations from an unusable one; the map is
        // empty in both cases.
        stored.dependencies_usable = true;
        stored.observations = std::move(*observations);
    }
    if (named_record(fixed_records[collection], stored.index.collection_fingerprint)) {
        // The record is moved into the decoder and must not be read from fixed_records afterwards.
        stored.contributions = records::decode_collection(std::move(*fixed_records[collection]));
    }
    return stored;
}

}  // namespace tovra::native::cache::detail::generation
