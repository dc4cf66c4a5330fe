#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/corpus/models.hpp"

namespace tovra::memory::corpus::detail {

// One document after loading, with the problems found in it (none for a good document).
struct LoadedDocument {
    CorpusDocument document;
    std::vector<CorpusDiagnostic> diagnostics;
};

// Proves that the bytes of the document, read again (nothing when they could not be read), are
// the ones discovery hashed, checks that they are UTF-8, parses them and holds the result to the
// title rules. A document with any problem keeps its record but no parsed content.
LoadedDocument load_document(source::DiscoveredDocument document,
                             std::optional<std::string> bytes);

// A document that failed to load: its record without parsed content and one diagnostic.
LoadedDocument failed_document(source::DiscoveredDocument document, CorpusDiagnosticKind kind);

// A diagnostic of the kind with its fixed message.
CorpusDiagnostic diagnostic(const std::string& path, CorpusDiagnosticKind kind);

// The fixed message of a kind.
std::string_view message_of(CorpusDiagnosticKind kind);

}  // namespace tovra::memory::corpus::detail
