#include "native/rules/hygiene/comments.hpp"

#include <array>

namespace tovra::native::rules::hygiene {
namespace {

constexpr std::array<std::string_view, 8> kDirectivePrefixes = {
    "#!", "# -*-", "# coding:", "# noqa", "# type:", "# pyright:", "# pylint:", "# pragma:",
};

}  // namespace

bool is_directive_comment(std::string_view text) noexcept {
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
