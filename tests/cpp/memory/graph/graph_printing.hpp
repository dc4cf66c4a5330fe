/*
 * Lets GoogleTest print graph diagnostics, edges and links as readable text when a comparison
 * fails. GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must stay in the
 * namespace of the types they print.
 */
#pragma once

#include <iostream>
#include <optional>
#include <string>

#include "memory/graph/models.hpp"

namespace tovra::memory::graph {

// An absent value prints as "-", so it can be told from an empty string, which prints nothing.
// Value needs a stream operator.
template <class Value>
void print_optional(std::ostream* out, const std::optional<Value>& value) {
    if (value) {
        *out << *value;
    } else {
        *out << "-";
    }
}

// The kind is shown as the number of its enum value.
inline void PrintTo(const GraphDiagnostic& diagnostic, std::ostream* out) {
    *out << "{" << diagnostic.source_identity << " #";
    print_optional(out, diagnostic.link_ordinal);
    *out << " kind " << static_cast<int>(diagnostic.kind) << " target ";
    print_optional(out, diagnostic.target);
    *out << " fragment ";
    print_optional(out, diagnostic.heading_fragment);
    *out << " candidates [";
    for (const auto& identity : diagnostic.candidate_identities) {
        *out << identity << " ";
    }
    *out << "] sections [";
    for (const auto& ordinal : diagnostic.candidate_section_ordinals) {
        print_optional(out, ordinal);
        *out << " ";
    }
    *out << "] " << diagnostic.message << "}";
}

inline void PrintTo(const DependencyEdge& edge, std::ostream* out) {
    *out << "{" << edge.source_identity << " #" << edge.link_ordinal << " -> ";
    print_optional(out, edge.target_identity);
    *out << " " << text_of(edge.state) << "}";
}

// The quotes around the target keep an empty one visible, as in a link to a heading of its own
// document.
inline void PrintTo(const ResolvedLink& link, std::ostream* out) {
    *out << "{" << link.source_identity << " #" << link.link_ordinal << " '" << link.target
         << "' fragment ";
    print_optional(out, link.heading_fragment);
    *out << " " << text_of(link.status) << " -> ";
    print_optional(out, link.resolved_identity);
    *out << " section ";
    print_optional(out, link.resolved_section_ordinal);
    *out << "}";
}

}  // namespace tovra::memory::graph
