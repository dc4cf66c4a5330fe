#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::memory::engine {

// One column of a public relation of the index, as callers are told about it.
struct MemorySchemaColumn {
    std::string_view name;
    std::string_view type;  // the declared type name
    std::string_view description;
    bool nullable = false;
};

// One public table or view of the index. The name is "memory." followed by the relation's name
// in the file; the kind is "table" or "view".
struct MemorySchemaRelation {
    std::string_view name;
    std::string_view kind;
    std::string_view description;
    std::vector<MemorySchemaColumn> columns;
};

// The descriptions of all public relations, in their fixed order, with the two versions.
struct MemorySchema {
    std::vector<MemorySchemaRelation> relations;
    std::uint32_t schema_version = 0;
    std::uint32_t parser_contract_version = 0;
};

// One problem of the memory sources, with its public code and the fixed advice for it.
struct MemoryDiagnostic {
    std::optional<std::uint64_t> line;    // 1-based, when known
    std::optional<std::uint64_t> column;  // present exactly with `line`, and then 0
    std::string path;                     // repository-relative path, or a document identity
    std::string message;
    std::string_view code;  // "MEM001" to "MEM009"
    std::string_view remediation;
};

}  // namespace tovra::memory::engine
