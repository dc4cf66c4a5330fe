/*
 * Derives the keys and fingerprints of generation records and decodes those records into typed
 * values, giving nothing when a check fails. decode_index yields the entries; an entry's result
 * fingerprint leads through result_record_key to its file result record.
 * decode_file_result_dependencies then ties that record back to the entry and returns its
 * dependency keys, which resolved_file_payload exchanges for full observations from the same map.
 * The global fingerprint runs through the metadata, the index and the result identities, so
 * records of another one do not match. decode_collection stands apart and hands on the stored
 * contributions.
 */
#include "native/cache/detail/records/generation_records.hpp"

#include <unordered_set>

#include "native/cache/detail/records/findings.hpp"
#include "native/cache/detail/records/observations.hpp"
#include "native/cache/detail/records/schema_fields.hpp"
#include "native/cache/detail/records/verified_blobs.hpp"
#include "platform/digest/sha256.hpp"

namespace tovra::native::cache::detail::records {
namespace {

// The domain of result fingerprints, its closing zero byte included.
constexpr std::string_view kFileResultDomain{"tovra-file-result-v2\0", 21};

// A string member that is a fingerprint.
const std::string* fingerprint_field(const CanonicalValue& value, std::string_view name) {
    // A missing member, a value that is not text and a malformed fingerprint all come back as
    // null, so callers need a single test.
    const std::string* text = string_field(value, name);
    return text != nullptr && is_fingerprint(*text) ? text : nullptr;
}

bool names_global_fingerprint(const CanonicalValue& payload, std::string_view global_fingerprint) {
    const std::string* stored = string_field(payload, "global_fingerprint");
    return stored != nullptr && *stored == global_fingerprint;
}

// The strict order also rules out duplicates: "a.py" then "b.py" passes, while "a.py" twice, or
// the two reversed, rejects the whole list. An empty list gives an empty vector, which differs
// from nothing.
std::optional<std::vector<NativeIndexEntry>> decode_entries(const CanonicalValue& value) {
    const CanonicalValue::List* items = value.items();
    if (items == nullptr) {
        return std::nullopt;
    }
    std::vector<NativeIndexEntry> entries;
    entries.reserve(items->size());
    for (const CanonicalValue& item : *items) {
        auto entry = decode_index_entry(item);
        if (!entry || (!entries.empty() && !(entries.back().path < entry->path))) {
            return std::nullopt;
        }
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// The file result describes the entry's file and holds valid finding lists.
bool describes_entry(const CanonicalValue& payload, const NativeIndexEntry& entry) {
    // Has to precede valid_finding_lists, which dereferences the four list members without testing
    // them.
    if (!file_result_fields(payload)) {
        return false;
    }
    const std::string* path = string_field(payload, "path");
    const std::string* source = string_field(payload, "source_fingerprint");
    return path != nullptr && *path == entry.path && source != nullptr &&
           *source == entry.source_fingerprint && valid_finding_lists(payload, entry.path);
}

// The value of the object's first member of that name, to be replaced; null when there is none.
CanonicalValue* member_to_replace(CanonicalValue& value, std::string_view name) {
    // The pointer leads into `value` itself, so it holds only while the member list is neither
    // changed nor moved. A value that is not an object gives null.
    if (CanonicalValue::Object* members = value.members()) {
        for (CanonicalValue::Member& member : *members) {
            if (member.first == name) {
                return &member.second;
            }
        }
    }
    return nullptr;
}

}  // namespace

// Tests the member names alone; describes_entry and decode_file_result_dependencies check what the
// members contain.
bool file_result_fields(const CanonicalValue& value) {
    return exact_fields(value, {"applied_exception_keys", "dependencies", "faults", "path",
                                "source_fingerprint", "threshold_override_uses", "warnings"});
}

RecordRead record_read(std::string_view key, std::string_view kind) {
    return RecordRead{std::string(key), std::string(kind)};
}

std::string file_result_identity(std::string_view global_fingerprint,
                                 std::string_view record_fingerprint) {
    // With two 64-digit fingerprints the hashed text has 21 + 64 + 64 = 149 bytes. Their fixed
    // length makes a separator between them unnecessary. Changing the domain or the order of the
    // parts changes every result key.
    std::string identity;
    identity.reserve(kFileResultDomain.size() + global_fingerprint.size() +
                     record_fingerprint.size());
    identity.append(kFileResultDomain).append(global_fingerprint).append(record_fingerprint);
    return platform::digest::sha256_hex(identity);
}

std::optional<std::string> result_record_key(std::string_view result_fingerprint) {
    // Checked before any text is built, so substr has its two digits and no separator or dot from
    // the argument can enter the key. A fingerprint starting with "ab" lies in "results/ab/", and
    // its file name repeats the full fingerprint.
    if (!is_fingerprint(result_fingerprint)) {
        return std::nullopt;
    }
    std::string key(kResultsFolder);
    key.append("/").append(result_fingerprint.substr(0, 2)).append("/");
    key.append(result_fingerprint).append(".json");
    return key;
}

// Only the expected fingerprint is tested for its form; the stored one must equal it and so has
// the same form.
bool metadata_is_current(const DecodedRecord& metadata, std::string_view global_fingerprint) {
    return is_fingerprint(global_fingerprint) &&
           exact_fields(metadata.payload, {"global_fingerprint"}) &&
           names_global_fingerprint(metadata.payload, global_fingerprint);
}

std::optional<NativeIndexEntry> decode_index_entry(const CanonicalValue& value) {
    if (!exact_fields(value,
                      {"path", "record_fingerprint", "result_fingerprint", "source_fingerprint"})) {
        return std::nullopt;
    }
    const std::string* path = string_field(value, "path");
    const std::string* source = fingerprint_field(value, "source_fingerprint");
    const std::string* result = fingerprint_field(value, "result_fingerprint");
    const std::string* record = fingerprint_field(value, "record_fingerprint");
    if (path == nullptr || !valid_relative_path(*path, false) || source == nullptr ||
        result == nullptr || record == nullptr) {
        return std::nullopt;
    }
    // The fields are filled by position and all four are texts, so a swapped pair would still
    // compile.
    return NativeIndexEntry{*path, *source, *result, *record};
}

std::optional<DecodedIndex> decode_index(const DecodedRecord& index,
                                         std::string_view global_fingerprint) {
    const CanonicalValue& payload = index.payload;
    if (!exact_fields(payload, {"collection_fingerprint", "dependencies_fingerprint", "entries",
                                "global_fingerprint"}) ||
        !names_global_fingerprint(payload, global_fingerprint)) {
        return std::nullopt;
    }
    // These results have two layers: an empty outer one means a malformed member and rejects the
    // index, while a null member gives a valid result with no fingerprint inside. The dereferences
    // rely on the exact_fields check above.
    auto dependencies = optional_fingerprint(*payload.field("dependencies_fingerprint"));
    auto collection = optional_fingerprint(*payload.field("collection_fingerprint"));
    auto entries = decode_entries(*payload.field("entries"));
    if (!dependencies || !collection || !entries) {
        return std::nullopt;
    }
    return DecodedIndex{std::move(*entries), std::move(*dependencies), std::move(*collection)};
}

// Takes the record by value so that the contributions can be moved out of it instead of copied.
std::optional<std::vector<CanonicalValue>> decode_collection(DecodedRecord collection) {
    if (!exact_fields(collection.payload, {"contributions"})) {
        return std::nullopt;
    }
    // exact_fields has left a single member, so front() is "contributions". Going through
    // members() gives a list that can be changed, as the final move requires.
    CanonicalValue::List* items = collection.payload.members()->front().second.items();
    if (items == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> previous;
    for (const CanonicalValue& item : *items) {
        // Strictly ascending paths mean that a file can contribute only once.
        auto path = valid_contribution(item);
        if (!path || (previous && !(*previous < *path))) {
            return std::nullopt;
        }
        previous = std::move(path);
    }
    // Reached only when every contribution has passed; an early return above leaves the record
    // unnoted.
    note_validated(collection.fingerprint, kCollectionKind);
    return std::move(*items);
}

std::optional<std::vector<NativeDependencyKey>> decode_file_result_dependencies(
    const DecodedRecord& file_result, const NativeIndexEntry& entry,
    std::string_view global_fingerprint, const ObservationMap& observations) {
    // The record's own fingerprint must be the one the entry names, and hashing it with the global
    // fingerprint must give the entry's result fingerprint. Only then is the payload examined.
    // describes_entry also establishes that "dependencies" exists, which the dereference below
    // needs.
    if (file_result.fingerprint != entry.record_fingerprint ||
        file_result_identity(global_fingerprint, file_result.fingerprint) !=
            entry.result_fingerprint ||
        !describes_entry(file_result.payload, entry)) {
        return std::nullopt;
    }
    const CanonicalValue::List* references = file_result.payload.field("dependencies")->items();
    if (references == nullptr) {
        return std::nullopt;
    }
    std::vector<NativeDependencyKey> keys;
    keys.reserve(references->size());
    std::unordered_set<NativeDependencyKey, NativeDependencyKeyHash> seen;
    for (const CanonicalValue& reference : *references) {
        auto key = decode_reference(reference);
        // A reference to an observation the map lacks, or a second one to the same key, rejects
        // the whole record. The key is copied into the set here, before the move into `keys`
        // empties it.
        if (!key || observations.find(*key) == nullptr || !seen.insert(*key).second) {
            return std::nullopt;
        }
        keys.push_back(std::move(*key));
    }
    return keys;
}

std::optional<CanonicalValue> resolved_file_payload(CanonicalValue payload, std::string_view path,
                                                    const std::vector<NativeDependencyKey>& keys,
                                                    const ObservationMap& observations) {
    // Points into the local payload and is written through after the loop, so the payload's
    // members must stay untouched until then.
    CanonicalValue* dependencies = member_to_replace(payload, "dependencies");
    if (dependencies == nullptr) {
        return std::nullopt;
    }
    CanonicalValue::List resolved;
    resolved.reserve(keys.size());
    for (const NativeDependencyKey& key : keys) {
        // Keys from decode_file_result_dependencies are found if the same map is passed; any other
        // key ends the call with nothing, not with a shortened list.
        const NativeDependencyObservation* observation = observations.find(key);
        if (observation == nullptr) {
            return std::nullopt;
        }
        // The observation is written with `path` as its requester, since the map keeps one
        // observation per key whichever file asked.
        resolved.push_back(observation_value(*observation, path));
    }
    *dependencies = CanonicalValue::list(std::move(resolved));
    return payload;
}

}  // namespace tovra::native::cache::detail::records
