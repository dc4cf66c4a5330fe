#include "facts/mapping/detail/expressions.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "facts/syntax/spans.hpp"

namespace tovra::facts::mapping::detail {
namespace {

namespace ps = platform::python_syntax;

// The expression below this one in the chain of rows, or null.
const ps::Expression* inner_of(const ps::Expression& expression) noexcept {
    if (const auto* call = expression.as<ps::Call>()) {
        return call->func;
    }
    if (const auto* attribute = expression.as<ps::Attribute>()) {
        return attribute->value;
    }
    if (const auto* subscript = expression.as<ps::Subscript>()) {
        return subscript->value;
    }
    return nullptr;
}

std::string_view kind_of(const ps::Expression& expression) noexcept {
    switch (expression.kind) {
    case ps::ExpressionKind::Call:
        return "call";
    case ps::ExpressionKind::StringLiteral:
        return "string";
    case ps::ExpressionKind::Attribute:
        return "attribute";
    case ps::ExpressionKind::Subscript:
        return "subscript";
    case ps::ExpressionKind::Name:
        return "name";
    default:
        return "other";
    }
}

bool continues_character(std::string_view source, std::uint32_t offset) noexcept {
    return offset < source.size() && (static_cast<unsigned char>(source[offset]) & 0xC0) == 0x80;
}

// The source text of the expression's own range; empty when the range does not describe a piece
// of the source.
std::string_view text_of(const ps::Expression& expression, std::string_view source) noexcept {
    const std::optional<ps::ByteRange> range = syntax::node_range(syntax::ShapeNode(expression));
    if (!range || range->start > range->end || range->end > source.size() ||
        continues_character(source, range->start) || continues_character(source, range->end)) {
        return {};
    }
    return source.substr(range->start, range->end - range->start);
}

// What one row costs besides its texts, and each of its parts besides its bytes.
constexpr std::size_t kRowBytes = 128;
constexpr std::size_t kPartBytes = 32;

// The dotted reference parts of each link, made from the innermost link out: a name starts
// them, an attribute over a dotted reference adds its name, a subscript passes them on, and
// anything else (a call, a literal) has none. The same parts as `strict_reference_parts`, without
// walking the chain again for every link.
class ChainParts {
  public:
    void add_link(const ps::Expression& link) {
        if (const auto* name = link.as<ps::Name>()) {
            reset();
            append(name->id);
        } else if (const auto* attribute = link.as<ps::Attribute>()) {
            if (!parts_.empty()) {
                append(attribute->attr);
            }
        } else if (!link.is<ps::Subscript>()) {
            reset();
        }
    }
    const std::vector<std::string>& parts() const noexcept { return parts_; }
    std::size_t cost() const noexcept { return bytes_ + parts_.size() * kPartBytes; }

  private:
    void reset() {
        parts_.clear();
        bytes_ = 0;
    }
    void append(std::string_view part) {
        parts_.emplace_back(part);
        bytes_ += part.size();
    }

    std::vector<std::string> parts_;
    std::size_t bytes_ = 0;
};

// The row of one link alone, without its inner row, or none when the budget does not cover it.
std::optional<MappingExpressionRow> own_row(const ps::Expression& expression,
                                            const ChainParts& parts, Input& input) {
    const std::string_view text = text_of(expression, input.source);
    const auto* string = expression.as<ps::StringLiteral>();
    const std::size_t value_bytes = string != nullptr ? string->value.size() : 0;
    if (!input.budget.spend(kRowBytes + text.size() + value_bytes + parts.cost())) {
        return std::nullopt;
    }
    MappingExpressionRow row;
    row.kind = kind_of(expression);
    row.text = text;
    row.parts = parts.parts();
    if (string != nullptr) {
        row.string_value = std::string(string->value);
    }
    return row;
}

}  // namespace

MappingExpressionRow expression_row(const ps::Expression& expression, Input& input) {
    if (input.budget.exhausted()) {
        return {};
    }
    std::vector<const ps::Expression*> chain;
    for (const ps::Expression* at = &expression; at != nullptr; at = inner_of(*at)) {
        chain.push_back(at);
    }
    ChainParts parts;
    std::optional<MappingExpressionRow> row;
    for (std::size_t i = chain.size(); i-- > 0;) {
        parts.add_link(*chain[i]);
        std::optional<MappingExpressionRow> outer = own_row(*chain[i], parts, input);
        if (!outer) {
            return {};
        }
        if (row) {
            outer->inner = std::make_unique<MappingExpressionRow>(std::move(*row));
        }
        row = std::move(outer);
    }
    return std::move(*row);
}

}  // namespace tovra::facts::mapping::detail
