/*
 * Records unsupported constructs in two parallel lists, errors_ and kinds_, which must always
 * change together. earliest_ holds the lowest recorded start of each kind and decides whether a
 * new occurrence is kept.
 */
#include "platform/python_syntax/detail/version_gate.hpp"

#include <algorithm>
#include <utility>

namespace tovra::platform::python_syntax::detail {

VersionGate::VersionGate(PythonVersion target) noexcept : target_(target) {
    earliest_.fill(kNone);
}

void VersionGate::require(VersionedSyntax syntax, ByteRange where) {
    if (accepts(target_, syntax)) {
        return;
    }
    std::uint32_t& earliest = earliest_[static_cast<std::size_t>(syntax)];
    // An occurrence that starts before the recorded one is still appended: starts 40, 10 and 25
    // leave 40 and 10.
    if (earliest <= where.start) {
        return;
    }
    earliest = where.start;
    errors_.push_back(SyntaxError{where, unsupported_message(syntax, target_)});
    kinds_.push_back(syntax);
}

void VersionGate::require_legacy_fstrings(std::span<const LegacyFStringBreak> breaks) {
    for (const LegacyFStringBreak& entry : breaks) {
        require(legacy_fstring_syntax(entry.rule), {entry.offset, entry.offset + 1});
    }
}

void VersionGate::rewind(std::size_t mark) noexcept {
    if (mark >= errors_.size()) {
        return;
    }
    errors_.erase(errors_.begin() + static_cast<std::ptrdiff_t>(mark), errors_.end());
    kinds_.erase(kinds_.begin() + static_cast<std::ptrdiff_t>(mark), kinds_.end());
    // Recording overwrites the previous start, so the old value has to be rebuilt from the
    // surviving errors. A stale start would suppress later occurrences of its kind.
    earliest_.fill(kNone);
    for (std::size_t i = 0; i < errors_.size(); ++i) {
        std::uint32_t& earliest = earliest_[static_cast<std::size_t>(kinds_[i])];
        earliest = std::min(earliest, errors_[i].range.start);
    }
}

std::vector<SyntaxError> VersionGate::take_errors() noexcept {
    kinds_.clear();
    earliest_.fill(kNone);
    return std::exchange(errors_, {});
}

}  // namespace tovra::platform::python_syntax::detail
