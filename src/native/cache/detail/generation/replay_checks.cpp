/*
 * Decides whether a stored check output may be replayed for the targets at hand. The manifest
 * check compares index entries with targets pairwise, while the output check goes from the
 * record's field set through its two fingerprints to its target paths, and builds the replay once
 * all of them agree. Any mismatch or wrongly typed value gives a plain negative answer.
 */
#include "native/cache/detail/generation/replay_checks.hpp"

#include <algorithm>

#include "native/cache/detail/records/schema_fields.hpp"

namespace tovra::native::cache::detail::generation {
namespace {

using records::string_field;

bool lists_target_paths(const std::vector<std::string>& paths,
                        const std::vector<GenerationTarget>& targets) {
    // With both end iterators given, std::equal is false for lists of different lengths: two
    // stored paths against three targets fail even if the two match.
    return std::equal(paths.begin(), paths.end(), targets.begin(), targets.end(),
                      [](const std::string& path, const GenerationTarget& target) {
                          return path == target.path;
                      });
}

// The text of the object's first member of that name, to be taken over; null when it is not a
// text (or there is none).
std::string* text_member(CanonicalValue& object, std::string_view name) {
    CanonicalValue::Object* members = object.members();
    if (members == nullptr) {
        return nullptr;
    }
    // The pointer leads into the object itself, so the caller can move the text out; it stays
    // valid as long as the member list is not changed.
    for (CanonicalValue::Member& member : *members) {
        if (member.first == name) {
            return member.second.as_str();
        }
    }
    return nullptr;
}

}  // namespace

bool current_manifest(const std::vector<NativeIndexEntry>& entries,
                      const std::vector<GenerationTarget>& targets) {
    // Position matters as well as content: the same entries in another order do not match, and two
    // empty lists do.
    return std::equal(entries.begin(), entries.end(), targets.begin(), targets.end(),
                      [](const NativeIndexEntry& entry, const GenerationTarget& target) {
                          return target.source_fingerprint && entry.path == target.path &&
                                 entry.source_fingerprint == *target.source_fingerprint;
                      });
}

std::optional<std::vector<std::string>> string_list(const CanonicalValue& value) {
    const CanonicalValue::List* items = value.items();
    if (items == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(items->size());
    for (const CanonicalValue& item : *items) {
        const std::string* text = item.as_str();
        // One item that is not a text discards the whole list, so a caller never gets a shortened
        // one.
        if (text == nullptr) {
            return std::nullopt;
        }
        texts.push_back(*text);
    }
    return texts;
}

std::optional<NativeReplay> current_output(DecodedRecord& output,
                                           std::string_view global_fingerprint,
                                           std::string_view index_fingerprint,
                                           const std::vector<GenerationTarget>& targets) {
    CanonicalValue& payload = output.payload;
    // This has to come first: the fields fetched below are dereferenced without a null check,
    // which relies on each name being present.
    if (!records::exact_fields(payload, {"color_output", "exit_code", "global_fingerprint",
                                         "index_fingerprint", "plain_output", "targets"})) {
        return std::nullopt;
    }
    const std::string* stored_global = string_field(payload, "global_fingerprint");
    const std::string* stored_index = string_field(payload, "index_fingerprint");
    if (stored_global == nullptr || *stored_global != global_fingerprint ||
        stored_index == nullptr || *stored_index != index_fingerprint) {
        return std::nullopt;
    }
    auto paths = string_list(*payload.field("targets"));
    std::string* plain_output = text_member(payload, "plain_output");
    std::string* color_output = text_member(payload, "color_output");
    const auto exit_code = payload.field("exit_code")->as_nonnegative_i64();
    // Everything is checked before anything is moved, so a rejected record still has its texts.
    if (!paths || !lists_target_paths(*paths, targets) || plain_output == nullptr ||
        color_output == nullptr || !exit_code) {
        return std::nullopt;
    }
    return NativeReplay{std::move(*paths), std::move(*plain_output), std::move(*color_output),
                        *exit_code, std::string(index_fingerprint)};
}

}  // namespace tovra::native::cache::detail::generation
