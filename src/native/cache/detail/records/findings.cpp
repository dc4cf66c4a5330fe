/*
 * Validates the finding lists held by cached records and builds the contribution that carries
 * them. Each list check runs its element check through every_element, so one bad element rejects
 * the whole list, and the path passed in ties faults and exception keys to their file.
 * valid_finding_lists joins the four list checks, and valid_contribution runs it with the path the
 * contribution itself names. collection_contribution goes the other way: it takes a payload apart,
 * moves its lists into a new object and checks only that they are lists and not all empty.
 */
#include "native/cache/detail/records/findings.hpp"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_set>

#include "native/cache/detail/records/schema_fields.hpp"
#include "platform/json/writer.hpp"
#include "platform/text/unicode.hpp"

namespace tovra::native::cache::detail::records {
namespace {

// The four list members of a file result and of a contribution, in sorted order.
constexpr std::array<std::string_view, 4> kFindingLists{"applied_exception_keys", "faults",
                                                        "threshold_override_uses", "warnings"};

// Checks every element of a list; an empty list passes.
template <class Check>
bool every_element(const CanonicalValue& value, Check&& check) {
    // A value that is not a list has no items and fails, unlike an empty list. std::all_of takes
    // the check by copy, so a check that remembers earlier elements must keep that state in the
    // caller's locals and capture it by reference.
    const CanonicalValue::List* items = value.items();
    return items != nullptr && std::all_of(items->begin(), items->end(), check);
}

// Null, or an integer of at least `minimum` that fits a signed 64-bit number.
bool optional_count(const CanonicalValue& value, std::int64_t minimum) {
    if (value.is_null()) {
        return true;
    }
    // A value that is no integer, or a negative one, gives no number and fails here. With a
    // minimum of 0 the comparison adds nothing; with 1 it also rejects 0.
    const auto number = value.as_nonnegative_i64();
    return number && *number >= minimum;
}

// The field check must come first: line, column and remediation are dereferenced below without a
// null test and rely on all six members being present.
bool valid_fault(const CanonicalValue& fault, std::string_view path) {
    if (!exact_fields(fault, {"code", "column", "line", "message", "path", "remediation"})) {
        return false;
    }
    const std::string* code = string_field(fault, "code");
    const std::string* owner = string_field(fault, "path");
    const CanonicalValue& line = *fault.field("line");
    const CanonicalValue& column = *fault.field("column");
    return code != nullptr && valid_rule_code(*code) && owner != nullptr && *owner == path &&
           string_field(fault, "message") != nullptr && optional_count(line, 1) &&
           optional_count(column, 0) && (!line.is_null() || column.is_null()) &&
           optional_string(*fault.field("remediation")).has_value();
}

bool is_identifier_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_identifier_part(char c) {
    return is_identifier_start(c) || (c >= '0' && c <= '9');
}

// The emptiness test guards front() and begin() + 1. "_a9" passes, "9a" fails on its first
// character.
bool is_ascii_identifier(std::string_view text) {
    return !text.empty() && is_identifier_start(text.front()) &&
           std::all_of(text.begin() + 1, text.end(), is_identifier_part);
}

// One or two ASCII identifiers joined by ".".
bool valid_symbol(std::string_view symbol) {
    // Only the first dot splits, so a further dot stays in the second half and fails there:
    // "a.b.c" is tested as "a" and "b.c". A leading or trailing dot leaves an empty half, which
    // fails too.
    const std::size_t dot = symbol.find('.');
    if (dot == std::string_view::npos) {
        return is_ascii_identifier(symbol);
    }
    return is_ascii_identifier(symbol.substr(0, dot)) &&
           is_ascii_identifier(symbol.substr(dot + 1));
}

// The (rule, path, symbol) of a valid exception key, a null symbol as the empty text.
using ExceptionOrder = std::tuple<std::string_view, std::string_view, std::string_view>;

// The returned tuple only views the texts inside `key` and must not outlive it. decode_exceptions
// may hold one from element to element because the list stays unchanged throughout.
std::optional<ExceptionOrder> exception_order(const CanonicalValue& key, std::string_view path) {
    if (!exact_fields(key, {"path", "rule", "symbol"})) {
        return std::nullopt;
    }
    const std::string* owner = string_field(key, "path");
    const std::string* rule = string_field(key, "rule");
    const CanonicalValue& symbol_value = *key.field("symbol");
    const std::string* symbol = symbol_value.as_str();
    // Without a symbol text the member has to be null, so a number or a list is rejected. An empty
    // symbol text fails valid_symbol, which leaves the empty view in the result to mean null
    // alone.
    if (owner == nullptr || *owner != path || rule == nullptr || !valid_rule_code(*rule) ||
        (symbol == nullptr ? !symbol_value.is_null() : !valid_symbol(*symbol))) {
        return std::nullopt;
    }
    return ExceptionOrder{*rule, *owner, symbol == nullptr ? std::string_view() : *symbol};
}

bool non_empty_text(const CanonicalValue& use, std::string_view name) {
    const std::string* text = string_field(use, name);
    return text != nullptr && !text->empty();
}

// The two integers are dereferenced straight from field(), which holds only because exact_fields
// has already found every member. A reason of nothing but spaces is refused through trim, whereas
// threshold and matched_pattern need only be non-empty.
bool valid_threshold_use(const CanonicalValue& use) {
    if (!exact_fields(use, {"effective_value", "matched_pattern", "override_order", "reason",
                            "repository_path", "threshold"})) {
        return false;
    }
    const std::string* reason = string_field(use, "reason");
    const std::string* repository_path = string_field(use, "repository_path");
    return non_empty_text(use, "threshold") && non_empty_text(use, "matched_pattern") &&
           reason != nullptr && !platform::text::trim(*reason).empty() &&
           repository_path != nullptr && valid_relative_path(*repository_path, false) &&
           use.field("effective_value")->as_nonnegative_i64().has_value() &&
           use.field("override_order")->as_nonnegative_i64().has_value();
}

// Whether one of the four lists of an object is non-empty.
bool any_listed(const CanonicalValue& value) {
    // Dereferences each member unchecked, so callers first establish that all four exist:
    // valid_contribution through exact_fields, collection_contribution through its own test of the
    // lists.
    return std::any_of(kFindingLists.begin(), kFindingLists.end(), [&](std::string_view name) {
        const CanonicalValue::List* items = value.field(name)->items();
        return items != nullptr && !items->empty();
    });
}

}  // namespace

bool decode_faults(const CanonicalValue& value, std::string_view path) {
    return every_element(value,
                         [&](const CanonicalValue& fault) { return valid_fault(fault, path); });
}

bool decode_exceptions(const CanonicalValue& value, std::string_view path) {
    std::optional<ExceptionOrder> previous;
    return every_element(value, [&](const CanonicalValue& key) {
        const auto order = exception_order(key, path);
        // The comparison is strict, so a repeated key fails as well as a misplaced one. For one
        // rule, a null symbol followed by "a" passes, and the reverse order fails, because the
        // empty text sorts first.
        if (!order || (previous && !(*previous < *order))) {
            return false;
        }
        previous = order;
        return true;
    });
}

bool decode_threshold_uses(const CanonicalValue& value) {
    // Whole values compared through their canonical text, which is the same exactly when the
    // values are equal (members in the same order with equal values).
    std::unordered_set<std::string> seen;
    // Validity is tested before the text is written, and a use that cannot be written is rejected
    // too. insert reports false for a text already in the set, so a second identical use fails the
    // whole list.
    return every_element(value, [&](const CanonicalValue& use) {
        std::string text;
        return valid_threshold_use(use) && platform::json::write_value(use, text) &&
               seen.insert(std::move(text)).second;
    });
}

bool valid_finding_lists(const CanonicalValue& value, std::string_view path) {
    return decode_faults(*value.field("faults"), path) &&
           decode_faults(*value.field("warnings"), path) &&
           decode_exceptions(*value.field("applied_exception_keys"), path) &&
           decode_threshold_uses(*value.field("threshold_override_uses"));
}

// exact_fields runs before the list checks because those dereference the members. The path is
// validated before it serves as the owner that every fault and exception key must name.
std::optional<std::string> valid_contribution(const CanonicalValue& value) {
    if (!exact_fields(value, {"applied_exception_keys", "faults", "path", "threshold_override_uses",
                              "warnings"})) {
        return std::nullopt;
    }
    const std::string* path = string_field(value, "path");
    if (path == nullptr || !valid_relative_path(*path, false) ||
        !valid_finding_lists(value, *path) || !any_listed(value)) {
        return std::nullopt;
    }
    return *path;
}

std::optional<CanonicalValue> collection_contribution(CanonicalValue payload,
                                                      std::string_view path) {
    // All four lists are confirmed before anything is moved, which makes the dereferences in
    // any_listed and of members() below valid.
    const bool lists = std::all_of(kFindingLists.begin(), kFindingLists.end(), [&](auto name) {
        const CanonicalValue* list = payload.field(name);
        return list != nullptr && list->items() != nullptr;
    });
    if (!lists || !any_listed(payload)) {
        return std::nullopt;
    }
    CanonicalValue::Object members;
    // One extra place is reserved for "path", so inserting it in the middle shifts two lists
    // without a reallocation.
    members.reserve(kFindingLists.size() + 1);
    // Each list is moved out of the payload: a file's findings can be hundreds of thousands.
    for (std::string_view name : kFindingLists) {
        for (CanonicalValue::Member& member : *payload.members()) {
            if (member.first == name) {
                members.emplace_back(std::string(name), std::move(member.second));
                break;
            }
        }
    }
    // "path" sorts between "faults" and "threshold_override_uses".
    members.emplace(members.begin() + 2, "path", CanonicalValue::string(std::string(path)));
    return CanonicalValue::object(std::move(members));
}

}  // namespace tovra::native::cache::detail::records
