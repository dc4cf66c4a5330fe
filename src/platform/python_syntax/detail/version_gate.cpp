#include "platform/python_syntax/detail/version_gate.hpp"

#include <utility>

namespace tovra::platform::python_syntax::detail {

void VersionGate::require(VersionedSyntax syntax, SourceRange where) {
    if (!accepts(target_, syntax)) {
        errors_.push_back(SyntaxError{where, unsupported_message(syntax, target_)});
    }
}

void VersionGate::require_legacy_fstrings(std::span<const LegacyFStringBreak> breaks) {
    for (const LegacyFStringBreak& entry : breaks) {
        require(legacy_fstring_syntax(entry.rule), {entry.offset, entry.offset + 1});
    }
}

void VersionGate::rewind(std::size_t mark) noexcept {
    if (mark < errors_.size()) {
        errors_.erase(errors_.begin() + static_cast<std::ptrdiff_t>(mark), errors_.end());
    }
}

std::vector<SyntaxError> VersionGate::take_errors() noexcept {
    return std::exchange(errors_, {});
}

}  // namespace tovra::platform::python_syntax::detail
