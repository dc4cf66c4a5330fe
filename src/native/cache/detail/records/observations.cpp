/*
 * Converts dependency observations and the shorter references to them between stored JSON values
 * and typed values, and merges observations by key. An observation carries a question, its answer
 * and the path that asked; a reference carries the question alone. Both decoders read the question
 * through key_members and test it with valid_dependency_shape, a reference borrowing a placeholder
 * from reference_answer. decode_observations keeps what was stored, and observation_map then
 * reduces it to one observation per key, the form in which references are looked up.
 */
#include "native/cache/detail/records/observations.hpp"

#include <algorithm>
#include <functional>

#include "native/cache/detail/records/schema_fields.hpp"

namespace tovra::native::cache {

// Covers query path, kind, pattern and the recursive flag, the parts that make up a key. A part
// that equality ignored must not be added here, or equal keys could land in different buckets.
std::size_t NativeDependencyKeyHash::operator()(const NativeDependencyKey& key) const noexcept {
    const std::hash<std::string_view> text_hash;
    std::size_t hash = text_hash(key.query_path);
    const auto mix = [&hash](std::size_t value) {
        // The running hash feeds into each step, so the order of the mix calls matters. The sums
        // may overflow, which is well defined for unsigned numbers.
        hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    mix(text_hash(key.kind));
    // No pattern mixes in 0 and a present one its hash plus 1, so a pattern whose hash is 0 still
    // differs from an absent one.
    mix(key.pattern ? text_hash(*key.pattern) + 1 : 0);
    mix(key.recursive ? 1 : 2);
    return hash;
}

}  // namespace tovra::native::cache

namespace tovra::native::cache::detail::records {
namespace {

// An empty list passes, as a question may match no path. The flag is true here, whereas record
// paths are checked with false, which refuses ".".
bool is_path_list(const CanonicalValue& answer) {
    const CanonicalValue::List* items = answer.items();
    return items != nullptr && std::all_of(items->begin(), items->end(), [](const auto& item) {
               const std::string* path = item.as_str();
               return path != nullptr && valid_relative_path(*path, true);
           });
}

bool is_optional_fingerprint(const CanonicalValue& answer) {
    const std::string* text = answer.as_str();
    return answer.is_null() || (text != nullptr && is_fingerprint(*text));
}

CanonicalValue optional_text_value(const std::optional<std::string>& text) {
    return text ? CanonicalValue::string(*text) : CanonicalValue();
}

// The key members of an observation or a reference: kind, pattern, query_path and recursive.
std::optional<NativeDependencyKey> key_members(const CanonicalValue& value) {
    // Callers run exact_fields first, because "pattern" is dereferenced without a test. Its result
    // has two layers: an empty outer one is a malformed member, an empty inner one a null pattern.
    const std::string* kind = string_field(value, "kind");
    const std::string* query_path = string_field(value, "query_path");
    auto pattern = optional_string(*value.field("pattern"));
    const auto recursive = bool_field(value, "recursive");
    if (kind == nullptr || query_path == nullptr || !pattern || !recursive) {
        return std::nullopt;
    }
    return NativeDependencyKey{*query_path, *kind, std::move(*pattern), *recursive};
}

}  // namespace

// Matches question and answer by kind. A glob with pattern "*.py" and answer ["a.py"] passes,
// recursive or not; an "exists" question passes with a boolean answer but fails once it has a
// pattern or is recursive.
bool valid_dependency_shape(const NativeDependencyKey& key, const CanonicalValue& answer) {
    const std::string& kind = key.kind;
    if (kind == "glob") {
        return key.pattern && !key.pattern->empty() && is_path_list(answer);
    }
    if (key.pattern || key.recursive) {
        return false;
    }
    if (kind == "directory_entries" || kind == "python_anchor") {
        return is_path_list(answer);
    }
    if (kind == "exists" || kind == "is_dir" || kind == "is_file") {
        return answer.as_bool().has_value();
    }
    // The last kind left is "source", so an unknown kind fails here whatever its answer.
    return kind == "source" && is_optional_fingerprint(answer);
}

// Supplies an answer of the right type for each kind, so that decode_reference can apply
// valid_dependency_shape to a question without one. An unknown kind gets null and is still refused
// there. A kind added to valid_dependency_shape needs its answer here as well.
CanonicalValue reference_answer(std::string_view kind) {
    if (kind == "glob" || kind == "directory_entries" || kind == "python_anchor") {
        return CanonicalValue::list();
    }
    if (kind == "exists" || kind == "is_dir" || kind == "is_file") {
        return CanonicalValue::boolean(false);
    }
    return CanonicalValue();
}

std::optional<NativeDependencyObservation> decode_observation(const CanonicalValue& value) {
    if (!exact_fields(value, {"answer", "dependency_path", "kind", "pattern", "query_path",
                              "recursive", "requester_path"})) {
        return std::nullopt;
    }
    auto key = key_members(value);
    const std::string* requester_path = string_field(value, "requester_path");
    const std::string* dependency_path = string_field(value, "dependency_path");
    const CanonicalValue& answer = *value.field("answer");
    // The key is tested first because the later conditions read through it. The requester is held
    // to the stricter path check, while the query and dependency paths use the wider one.
    if (!key || requester_path == nullptr || dependency_path == nullptr ||
        !valid_relative_path(*requester_path, false) ||
        !valid_relative_path(key->query_path, true) ||
        !valid_relative_path(*dependency_path, true) || !valid_dependency_shape(*key, answer)) {
        return std::nullopt;
    }
    return NativeDependencyObservation{*requester_path, std::move(*key), *dependency_path, answer};
}

// Keeps the stored order and lets repeated keys through; observation_map settles those. One
// invalid observation rejects the whole record, and an empty list gives an empty vector.
std::optional<std::vector<NativeDependencyObservation>> decode_observations(
    const CanonicalValue& payload) {
    if (!exact_fields(payload, {"observations"})) {
        return std::nullopt;
    }
    const CanonicalValue::List* items = payload.field("observations")->items();
    if (items == nullptr) {
        return std::nullopt;
    }
    std::vector<NativeDependencyObservation> observations;
    observations.reserve(items->size());
    for (const CanonicalValue& item : *items) {
        auto observation = decode_observation(item);
        if (!observation) {
            return std::nullopt;
        }
        observations.push_back(std::move(*observation));
    }
    return observations;
}

// If two files ask whether the same path exists and both got true, one observation remains, in the
// first one's place but with the second one's requester. If the answers or dependency paths
// differ, the whole map is refused.
std::optional<ObservationMap> observation_map(
    std::vector<NativeDependencyObservation> observations) {
    ObservationMap map;
    map.observations.reserve(observations.size());
    for (NativeDependencyObservation& observation : observations) {
        // try_emplace copies the key before the observation is moved away. The current size is the
        // index the observation takes if the key is new; for a known key the stored index stays.
        const auto [found, inserted] =
            map.positions.try_emplace(observation.key, map.observations.size());
        if (inserted) {
            map.observations.push_back(std::move(observation));
            continue;
        }
        NativeDependencyObservation& kept = map.observations[found->second];
        if (kept.dependency_path != observation.dependency_path ||
            !(kept.answer == observation.answer)) {
            return std::nullopt;
        }
        // The replacement has an equal key and keeps its place, so the stored positions remain
        // right.
        kept = std::move(observation);
    }
    return map;
}

std::optional<NativeDependencyKey> decode_reference(const CanonicalValue& value) {
    if (!exact_fields(value, {"kind", "pattern", "query_path", "recursive"})) {
        return std::nullopt;
    }
    auto key = key_members(value);
    if (!key || !valid_dependency_shape(*key, reference_answer(key->kind))) {
        return std::nullopt;
    }
    return key;
}

// The requester comes from the argument and not from the observation, whose own requester may be
// another file that asked the same question. The members are listed sorted by name, as records are
// written.
CanonicalValue observation_value(const NativeDependencyObservation& observation,
                                 std::string_view requester_path) {
    const NativeDependencyKey& key = observation.key;
    return CanonicalValue::object({
        {"answer", observation.answer},
        {"dependency_path", CanonicalValue::string(observation.dependency_path)},
        {"kind", CanonicalValue::string(key.kind)},
        {"pattern", optional_text_value(key.pattern)},
        {"query_path", CanonicalValue::string(key.query_path)},
        {"recursive", CanonicalValue::boolean(key.recursive)},
        {"requester_path", CanonicalValue::string(std::string(requester_path))},
    });
}

// Writes the four members that decode_reference demands, a missing pattern as null, so a key of
// valid shape reads back as the same key.
CanonicalValue dependency_reference_value(const NativeDependencyKey& key) {
    return CanonicalValue::object({
        {"kind", CanonicalValue::string(key.kind)},
        {"pattern", optional_text_value(key.pattern)},
        {"query_path", CanonicalValue::string(key.query_path)},
        {"recursive", CanonicalValue::boolean(key.recursive)},
    });
}

}  // namespace tovra::native::cache::detail::records
