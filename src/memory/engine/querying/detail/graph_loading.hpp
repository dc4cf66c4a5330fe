#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/engine/types.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::querying::detail {

// One row of `documents` as a graph walk needs it.
struct GraphDocumentRow {
    std::string identity;
    std::string artifact_kind;
    std::string archive_state;
    std::string repository_relative_path;
    std::string basename;
    std::string slug;
    std::optional<std::string> title;
};

// The document identities a walk meets, numbered: the documents' own first, number i for the
// document at position i, then those that links name without a document. A link holds numbers,
// so the walk compares and looks up numbers instead of texts.
class GraphIdentities {
  public:
    explicit GraphIdentities(const std::vector<GraphDocumentRow>& documents);
    GraphIdentities(const GraphIdentities&) = delete;
    GraphIdentities& operator=(const GraphIdentities&) = delete;
    GraphIdentities(GraphIdentities&&) = default;
    GraphIdentities& operator=(GraphIdentities&&) = default;

    // The number of the identity, given a new number when no document has it.
    std::uint32_t number(std::string_view identity);
    std::optional<std::uint32_t> find(std::string_view identity) const;
    std::string_view text(std::uint32_t number) const { return texts_[number]; }
    std::size_t size() const { return texts_.size(); }

  private:
    std::deque<std::string> texts_;  // a deque keeps each text in place as it grows
    std::unordered_map<std::string_view, std::uint32_t> numbers_;
};

// One row of `links`; (`source`, `ordinal`) is its key.
struct GraphLinkRow {
    std::uint32_t source = 0;  // the linking document's identity number
    std::uint64_t ordinal = 0;
    std::string target;
    std::string resolution_status;
    std::optional<std::uint32_t> resolved;  // the identity number of the resolved document
    std::string relationship;               // the stored kind, "link" where there is none
};

// What a walk reads of the index: the documents in identity order, their identities, and the
// links whose relationship was asked for, in (document identity, ordinal) order.
struct GraphTables {
    std::vector<GraphDocumentRow> documents;
    GraphIdentities identities;
    std::vector<GraphLinkRow> links;
};

// Every document of the index.
Result<std::vector<GraphDocumentRow>> load_documents(platform::sqlite::Connection& connection);

// The links of the index whose relationship is one of `relationships` (every link when it is
// empty), with their identities numbered in `identities`.
Result<std::vector<GraphLinkRow>> load_links(
    platform::sqlite::Connection& connection,
    const std::vector<MemoryGraphRelationship>& relationships, GraphIdentities& identities);

// Both tables, in the orders GraphTables promises.
Result<GraphTables> load_graph_tables(platform::sqlite::Connection& connection,
                                      const std::vector<MemoryGraphRelationship>& relationships);

}  // namespace tovra::memory::engine::querying::detail
