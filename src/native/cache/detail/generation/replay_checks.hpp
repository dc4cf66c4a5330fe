#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::generation {

// The checks that tie a stored check output to the targets of the check asking for it.

// The index describes exactly the targets: as many entries, and at every position the same path
// and a source fingerprint equal to the entry's (a target without one never matches).
bool current_manifest(const std::vector<NativeIndexEntry>& entries,
                      const std::vector<GenerationTarget>& targets);

// The texts of a list of strings; nothing for anything else.
std::optional<std::vector<std::string>> string_list(const CanonicalValue& value);

// The replay a check output record gives: it names this global fingerprint and this index
// record, lists the targets' paths in order, and holds two texts and an exit code of 0 or more.
// The replay takes the record's texts over (they may be large), leaving the record without them.
std::optional<NativeReplay> current_output(DecodedRecord& output,
                                           std::string_view global_fingerprint,
                                           std::string_view index_fingerprint,
                                           const std::vector<GenerationTarget>& targets);

}  // namespace tovra::native::cache::detail::generation
