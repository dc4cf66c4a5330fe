#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/python_syntax/parser.hpp"
#include "platform/python_syntax/token_models.hpp"
#include "platform/python_syntax/version_requirements.hpp"

namespace tovra::platform::python_syntax::detail {

// Collects the unsupported-syntax errors of one parse: each construct the parser recognises is
// checked against the target version as soon as it is recognised, so that a construct is on
// record even when a syntax error stops the parse further on.
//
// All errors of one kind of construct carry the same message, so only the earliest of each kind
// can decide a strict parse: an occurrence after one already on record is not kept. The list
// stays short whatever the source holds.
class VersionGate {
  public:
    explicit VersionGate(PythonVersion target) noexcept;

    PythonVersion target() const noexcept { return target_; }

    // Records an error at `where` when the target does not accept `syntax`.
    void require(VersionedSyntax syntax, ByteRange where);
    // The same for the f-string constructs the tokenizer found, each at its offset.
    void require_legacy_fstrings(std::span<const LegacyFStringBreak> breaks);

    // How many errors are on record; `rewind` forgets those recorded since (a reading of the
    // source that the parser abandons).
    std::size_t mark() const noexcept { return errors_.size(); }
    void rewind(std::size_t mark) noexcept;

    std::vector<SyntaxError> take_errors() noexcept;

  private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    PythonVersion target_;
    std::vector<SyntaxError> errors_;
    std::vector<VersionedSyntax> kinds_;  // the kind of each error
    std::array<std::uint32_t, kVersionedSyntaxKinds>
        earliest_;  // per kind: the earliest start on record
};

}  // namespace tovra::platform::python_syntax::detail
