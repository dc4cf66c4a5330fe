#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovra::memory::graph {

// What became of an authored link.
enum class ResolutionStatus : std::uint8_t {
    resolved = 0,    // one document, and one heading when a fragment was given
    unresolved = 1,  // no document, or no heading of the one document
    ambiguous = 2,   // several documents, or several headings of the one document
    external = 3,    // a web address; never resolved
};

// A problem of the link graph.
enum class GraphDiagnosticKind : std::uint8_t {
    unresolved_document_target = 0,
    ambiguous_document_target = 1,
    unresolved_heading_target = 2,
    ambiguous_heading_target = 3,
    self_dependency = 4,
    dependency_cycle = 5,
};

// Whether what a task depends on is done.
enum class DependencyState : std::uint8_t {
    satisfied = 0,   // a completed task
    blocking = 1,    // a task not started or in progress
    unresolved = 2,  // anything else
};

// The lower-case texts under which the index presents the codes.
constexpr std::string_view text_of(ResolutionStatus status) {
    switch (status) {
        case ResolutionStatus::resolved:
            return "resolved";
        case ResolutionStatus::unresolved:
            return "unresolved";
        case ResolutionStatus::ambiguous:
            return "ambiguous";
        case ResolutionStatus::external:
            return "external";
    }
    return "";
}

// The fixed message of each kind of problem.
constexpr std::string_view message_of(GraphDiagnosticKind kind) {
    switch (kind) {
        case GraphDiagnosticKind::unresolved_document_target:
            return "UnresolvedDocumentTarget for authored document target";
        case GraphDiagnosticKind::ambiguous_document_target:
            return "AmbiguousDocumentTarget for authored document target";
        case GraphDiagnosticKind::unresolved_heading_target:
            return "UnresolvedHeadingTarget for authored heading target";
        case GraphDiagnosticKind::ambiguous_heading_target:
            return "AmbiguousHeadingTarget for authored heading target";
        case GraphDiagnosticKind::self_dependency:
            return "task depends on itself";
        case GraphDiagnosticKind::dependency_cycle:
            return "resolved task dependencies form a directed cycle";
    }
    return "";
}

constexpr std::string_view text_of(DependencyState state) {
    switch (state) {
        case DependencyState::satisfied:
            return "satisfied";
        case DependencyState::blocking:
            return "blocking";
        case DependencyState::unresolved:
            return "unresolved";
    }
    return "";
}

}  // namespace tovra::memory::graph
