#include "native/rules/hygiene/comments.hpp"

#include <array>

namespace tovra::native::rules::hygiene {
namespace {

// Each starts with "#!" or "# ".
constexpr std::array<std::string_view, 8> kDirectivePrefixes = {
    "#!", "# -*-", "# coding:", "# noqa", "# type:", "# pyright:", "# pylint:", "# pragma:",
};

}  // namespace

bool is_directive_comment(std::string_view text) noexcept {
    // Every prefix is "#!" or "# " and a word: most comments are told apart by those bytes.
    if (text.size() < 2 || text[0] != '#' || (text[1] != '!' && text[1] != ' ')) {
        return false;
    }
    for (const std::string_view prefix : kDirectivePrefixes) {
        if (text.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

engine::RuleStatus comments(const engine::RuleCall& call, engine::Findings& findings) {
    for (const auto& comment : call.program.comment_rows()) {
        if (!is_directive_comment(comment.text)) {
            findings.push_back(engine::location_fault(call.code, comment.line, comment.column));
        }
    }
    return {};
}

}  // namespace tovra::native::rules::hygiene
