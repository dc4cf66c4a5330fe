#pragma once

#include <optional>
#include <string>
#include <vector>

#include "memory/corpus/types.hpp"
#include "memory/markdown/models.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::corpus {

// One discovered document with its content, parsed when it loaded without any problem.
struct CorpusDocument {
    source::DiscoveredDocument document;
    std::optional<markdown::ParsedMarkdown> parsed;  // absent for a document with a diagnostic
};

// One problem found while loading a document.
struct CorpusDiagnostic {
    std::string path;  // the document's repository-relative path
    std::string message;
    CorpusDiagnosticKind kind = CorpusDiagnosticKind::unreadable;

    friend bool operator==(const CorpusDiagnostic&, const CorpusDiagnostic&) = default;
};

// The loaded memory documents. Documents and skill files are sorted by the bytes of their
// repository-relative paths, both diagnostic lists by path and then kind.
struct MemoryCorpus {
    std::vector<CorpusDocument> documents;  // one per discovered document
    std::vector<source::DiscoveredSkillFile> skill_files;
    std::vector<source::DiscoveryDiagnostic> discovery_diagnostics;
    std::vector<CorpusDiagnostic> corpus_diagnostics;
};

}  // namespace tovra::memory::corpus
