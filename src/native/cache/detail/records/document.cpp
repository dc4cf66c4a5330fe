#include "native/cache/detail/records/document.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"
#include "platform/workers/worker_pool.hpp"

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

// Text is written into a small buffer and compared with the expected document whenever the
// buffer fills; strings longer than a slice are written in pieces that end before a UTF-8 lead
// byte, which the writer escapes exactly as it escapes them within the whole string.
class DocumentComparison {
  public:
    DocumentComparison(std::string_view expected,
                       std::span<const json::CanonicalText> canonical_texts)
        : expected_(expected), canonical_texts_(canonical_texts) {
        written_.reserve(2 * kSlice);
    }

    bool value(const CanonicalValue& value, std::size_t depth_left) {
        if (const std::string* text = value.as_str()) {
            return string(*text);
        }
        if (const CanonicalValue::List* items = value.items()) {
            if (depth_left == 0) {
                return false;
            }
            written_.push_back('[');
            for (std::size_t i = 0; i < items->size(); ++i) {
                if (i > 0) {
                    written_.push_back(',');
                }
                if (!this->value((*items)[i], depth_left - 1)) {
                    return false;
                }
            }
            written_.push_back(']');
            return settle_when_full();
        }
        if (const CanonicalValue::Object* members = value.members()) {
            if (depth_left == 0) {
                return false;
            }
            written_.push_back('{');
            for (std::size_t i = 0; i < members->size(); ++i) {
                if (i > 0) {
                    written_.push_back(',');
                }
                if (!string((*members)[i].first)) {
                    return false;
                }
                written_.push_back(':');
                if (!this->value((*members)[i].second, depth_left - 1)) {
                    return false;
                }
            }
            written_.push_back('}');
            return settle_when_full();
        }
        // null, a boolean or an integer: short texts, written whole
        return json::write_value(value, written_, depth_left) && settle_when_full();
    }

    bool string(std::string_view text) {
        if (is_canonical_here(text)) {
            // Its raw form, between quotes, is exactly what writing it gives, and lies here.
            written_.push_back('"');
            if (!settle(written_.size())) {
                return false;
            }
            compared_ = canonical_texts_.front().raw_end;
            canonical_texts_ = canonical_texts_.subspan(1);
            written_.push_back('"');
            return settle_when_full();
        }
        if (text.size() <= kSlice) {
            return json::write_string(text, written_) && settle_when_full();
        }
        if (text.size() >= kParallelString) {
            return parallel_string(text);
        }
        written_.push_back('"');
        while (!text.empty()) {
            std::size_t cut = std::min(text.size(), kSlice);
            while (cut < text.size() && is_continuation(text[cut])) {
                ++cut;
            }
            // The piece is written with its own quotation marks, which are dropped again.
            const std::size_t opening = written_.size();
            if (!json::write_string(text.substr(0, cut), written_)) {
                return false;
            }
            written_.pop_back();
            // What came before the piece, then the piece (from the front after the first step).
            if (!settle(opening) || !take(written_.data() + 1, written_.size() - 1)) {
                return false;
            }
            written_.clear();
            text.remove_prefix(cut);
        }
        written_.push_back('"');
        return settle_when_full();
    }

    // Writes the given literal text.
    void literal(std::string_view text) { written_ += text; }

    // Whether everything written matched and the whole document was met.
    bool finish() { return settle(written_.size()) && compared_ == expected_.size(); }

  private:
    static constexpr std::size_t kSlice = std::size_t{1} << 16;
    // Strings from this size on (the rendered output of a large check) are written in pieces
    // side by side on the worker pool, each piece into a buffer of its own, and the buffers then
    // compared in order.
    static constexpr std::size_t kParallelString = std::size_t{1} << 21;
    static constexpr std::size_t kParallelPiece = std::size_t{1} << 19;

    bool parallel_string(std::string_view text) {
        written_.push_back('"');
        if (!settle(written_.size())) {
            return false;
        }
        // Pieces end before a UTF-8 lead byte, as in `string`.
        std::vector<std::string_view> pieces;
        while (!text.empty()) {
            std::size_t cut = std::min(text.size(), kParallelPiece);
            while (cut < text.size() && is_continuation(text[cut])) {
                ++cut;
            }
            pieces.push_back(text.substr(0, cut));
            text.remove_prefix(cut);
        }
        std::vector<std::string> written(pieces.size());
        std::vector<char> valid(pieces.size(), 0);
        platform::workers::for_each_index(pieces.size(), [&](std::size_t index) {
            written[index].reserve(pieces[index].size() + pieces[index].size() / 8 + 2);
            valid[index] = json::write_string(pieces[index], written[index]) ? 1 : 0;
        });
        for (std::size_t index = 0; index < pieces.size(); ++index) {
            // Each piece comes with its own quotation marks, which are left out.
            if (valid[index] == 0 || !take(written[index].data() + 1, written[index].size() - 2)) {
                return false;
            }
            std::string().swap(written[index]);
        }
        written_.push_back('"');
        return settle_when_full();
    }

    // Whether the text is the next one the reader found written as the writer writes it, and its
    // raw form begins right after the quote that writing it now would put.
    bool is_canonical_here(std::string_view text) const {
        if (canonical_texts_.empty()) {
            return false;
        }
        const json::CanonicalText& next = canonical_texts_.front();
        return next.data == text.data() && next.size == text.size() &&
               next.raw_begin == compared_ + written_.size() + 1 &&
               next.raw_end <= expected_.size();
    }

    static bool is_continuation(char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
    }

    bool take(const char* text, std::size_t size) {
        if (expected_.size() - compared_ < size ||
            std::memcmp(expected_.data() + compared_, text, size) != 0) {
            return false;
        }
        compared_ += size;
        return true;
    }

    // Compares the first `size` written bytes (all that is written before a string piece).
    bool settle(std::size_t size) {
        if (!take(written_.data(), size)) {
            return false;
        }
        written_.erase(0, size);
        return true;
    }

    bool settle_when_full() { return written_.size() < kSlice || settle(written_.size()); }

    std::string_view expected_;
    std::span<const json::CanonicalText> canonical_texts_;
    std::size_t compared_ = 0;
    std::string written_;
};

}  // namespace

bool document_matches(std::string_view kind, const CanonicalValue& payload,
                      std::string_view document,
                      std::span<const json::CanonicalText> canonical_texts) {
    DocumentComparison comparison(document, canonical_texts);
    comparison.literal(R"({"kind":)");
    if (!comparison.string(kind)) {
        return false;
    }
    comparison.literal(R"(,"payload":)");
    if (!comparison.value(payload, kMaximumPayloadDepth)) {
        return false;
    }
    comparison.literal(R"(,"schema_version":)");
    comparison.literal(kSchemaVersion);
    comparison.literal("}");
    return comparison.finish();
}

bool write_document(std::string_view kind, const CanonicalValue& payload, std::string& out) {
    return write_document(
        kind,
        [&](std::string& text) { return json::write_value(payload, text, kMaximumPayloadDepth); },
        out);
}

bool write_document(std::string_view kind,
                    const std::function<bool(std::string&)>& write_payload, std::string& out) {
    out += R"({"kind":)";
    if (!json::write_string(kind, out)) {
        return false;
    }
    out += R"(,"payload":)";
    if (!write_payload(out)) {
        return false;
    }
    out += R"(,"schema_version":)";
    out += kSchemaVersion;
    out += '}';
    return true;
}

std::optional<CanonicalValue> read_document(std::string_view document,
                                            std::string_view expected_kind,
                                            std::vector<json::CanonicalText>* canonical_texts,
                                            json::TextsAhead* ahead) {
    std::vector<json::CanonicalText> unused;
    auto parsed = json::read(document, json::kMaximumDepth,
                             canonical_texts != nullptr ? *canonical_texts : unused, ahead);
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
