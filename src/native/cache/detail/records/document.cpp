#include "native/cache/detail/records/document.hpp"

#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

namespace tovra::native::cache::detail::records {
namespace {

namespace json = platform::json;

constexpr std::string_view kSchemaVersion = "4";

bool is_expected_kind(const CanonicalValue* kind, std::string_view expected_kind) {
    const std::string* text = kind == nullptr ? nullptr : kind->as_str();
    return text != nullptr && !text->empty() && *text == expected_kind;
}

bool is_schema_version(const CanonicalValue* version) {
    const std::string* digits = version == nullptr ? nullptr : version->integer_text();
    return digits != nullptr && *digits == kSchemaVersion;
}

}  // namespace

bool write_document(std::string_view kind, const CanonicalValue& payload, std::string& out) {
    out += R"({"kind":)";
    if (!json::write_string(kind, out)) {
        return false;
    }
    out += R"(,"payload":)";
    if (!json::write_value(payload, out, kMaximumPayloadDepth)) {
        return false;
    }
    out += R"(,"schema_version":)";
    out += kSchemaVersion;
    out += '}';
    return true;
}

std::optional<CanonicalValue> read_document(std::string_view document,
                                            std::string_view expected_kind) {
    auto parsed = json::read(document);
    if (!parsed) {
        return std::nullopt;
    }
    CanonicalValue::Object* members = parsed.value().members();
    if (members == nullptr || members->size() != 3 ||
        !is_expected_kind(parsed.value().field("kind"), expected_kind) ||
        !is_schema_version(parsed.value().field("schema_version"))) {
        return std::nullopt;
    }
    for (CanonicalValue::Member& member : *members) {
        if (member.first == "payload") {
            return std::move(member.second);
        }
    }
    return std::nullopt;
}

}  // namespace tovra::native::cache::detail::records
