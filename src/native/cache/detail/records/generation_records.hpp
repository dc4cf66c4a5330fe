#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::records {

// The records of a check generation, their keys and kinds, and the checks a reader applies before
// it trusts one. Every record is written with its object members sorted by name.
//
//   "metadata.json"     metadata      {global_fingerprint}
//   "index.json"        index         {collection_fingerprint, dependencies_fingerprint, entries,
//                                      global_fingerprint}
//   "dependencies.json" dependencies  {observations}
//   "collection.json"   collection    {contributions}
//   "results/<2>/<result fingerprint>.json"
//                       file_result   {applied_exception_keys, dependencies, faults, path,
//                                      source_fingerprint, threshold_override_uses, warnings}
//   "output.json"       check_output  {color_output, exit_code, global_fingerprint,
//                                      index_fingerprint, plain_output, targets}

inline constexpr std::string_view kMetadataKey = "metadata.json";
inline constexpr std::string_view kMetadataKind = "metadata";
inline constexpr std::string_view kIndexKey = "index.json";
inline constexpr std::string_view kIndexKind = "index";
inline constexpr std::string_view kDependenciesKey = "dependencies.json";
inline constexpr std::string_view kDependenciesKind = "dependencies";
inline constexpr std::string_view kCollectionKey = "collection.json";
inline constexpr std::string_view kCollectionKind = "collection";
inline constexpr std::string_view kFileResultKind = "file_result";
inline constexpr std::string_view kOutputKey = "output.json";
inline constexpr std::string_view kOutputKind = "check_output";
// Where every result record lies, and what a store without a generation prunes.
inline constexpr std::string_view kResultsFolder = "results";

// An object with exactly the seven members of a file result.
bool file_result_fields(const CanonicalValue& value);

// The read of one fixed record.
RecordRead record_read(std::string_view key, std::string_view kind);

// The result fingerprint of a file result record: SHA-256 of "tovra-file-result-v2", a zero
// byte, the global fingerprint and the record fingerprint. A record moved under another global
// fingerprint therefore lies under another key.
std::string file_result_identity(std::string_view global_fingerprint,
                                 std::string_view record_fingerprint);

// "results/<first two digits>/<result fingerprint>.json"; nothing when the text is not a
// fingerprint (64 lowercase hexadecimal digits).
std::optional<std::string> result_record_key(std::string_view result_fingerprint);

// The metadata holds exactly this global fingerprint, which is a fingerprint.
bool metadata_is_current(const DecodedRecord& metadata, std::string_view global_fingerprint);

// An index entry: exactly path (relative, not "."), record_fingerprint, result_fingerprint and
// source_fingerprint (fingerprints).
std::optional<NativeIndexEntry> decode_index_entry(const CanonicalValue& value);

// The index of this global fingerprint: its two optional record fingerprints and its entries,
// strictly ascending by path.
std::optional<DecodedIndex> decode_index(const DecodedRecord& index,
                                         std::string_view global_fingerprint);

// The contributions of a collection record ({"contributions": [...]}), each valid and strictly
// ascending by path, in stored order (moved out of the record). A record accepted here is noted
// as validated among the verified blobs (see verified_blobs), where its blob is remembered.
std::optional<std::vector<CanonicalValue>> decode_collection(DecodedRecord collection);

// The dependency keys, in stored order, of the result record of `entry`: the record must be the
// one the entry names (record and result fingerprints under this global fingerprint), describe
// the entry's path and source, hold valid finding lists, and refer only to observations of the
// map, each once.
std::optional<std::vector<NativeDependencyKey>> decode_file_result_dependencies(
    const DecodedRecord& file_result, const NativeIndexEntry& entry,
    std::string_view global_fingerprint, const ObservationMap& observations);

// The file result payload with its references replaced by the observations they name (asked by
// `path`), in the order of `keys`; nothing when the payload has no dependencies member or a key
// is not in the map.
std::optional<CanonicalValue> resolved_file_payload(CanonicalValue payload, std::string_view path,
                                                    const std::vector<NativeDependencyKey>& keys,
                                                    const ObservationMap& observations);

}  // namespace tovra::native::cache::detail::records
