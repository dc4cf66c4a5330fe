#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::generation {

// The stored generation that a plan can build on, read from the four fixed records.
struct StoredGeneration {
    std::string index_fingerprint;  // of the index record
    DecodedIndex index;
    // Whether the dependencies record is usable: present, named by the index, and every
    // observation valid and consistent with the others of its key.
    bool dependencies_usable = false;
    // Its observations; empty when it is not usable.
    ObservationMap observations;
    // The contributions, when the collection record is usable: present, named by the index, and
    // valid.
    std::optional<std::vector<CanonicalValue>> contributions;
};

// The four fixed records a plan reads, in this order: metadata, index, dependencies, collection.
std::vector<RecordRead> fixed_record_reads();

// The stored generation of the four fixed records (read in the order above, each present or
// missing), when its metadata and index are current for the global fingerprint; nothing when
// the plan must start cold.
std::optional<StoredGeneration> stored_generation(
    std::vector<std::optional<DecodedRecord>> fixed_records, std::string_view global_fingerprint);

}  // namespace tovra::native::cache::detail::generation
