/*
 * Holds the catalogue that describes the index's public tables and views, column by column, and
 * answers lookups by name. The column functions each return a fresh list; views that extend
 * another relation derive theirs through `reworded` and `joined`, and `build_relations` puts
 * everything in its fixed order. `relation_descriptions` keeps the one shared result, on which
 * `find_relation`, `memory_schema` and `memory_relation_schema` all draw. Nothing here reads a
 * database, so a column changed in the schema text has to be changed here by hand as well.
 */
#include "memory/engine/schema/memory_schema.hpp"

#include <initializer_list>
#include <utility>
#include <vector>

namespace tovra::memory::engine::schema {
namespace {

using Columns = std::vector<MemorySchemaColumn>;

// The relation names in `build_relations` are spelled out with this prefix; `find_relation` relies
// on that when it completes a bare name.
constexpr std::string_view kPrefix = "memory.";
// Shared by the document and skill file columns, so that both describe the classification in the
// same words.
constexpr std::string_view kGitTracking = "Git visibility classification of the source file.";

// A column that may hold NULL, and one that may not.
MemorySchemaColumn nullable(std::string_view name, std::string_view type,
                            std::string_view description) {
    // Name, type and description are all string views, so the compiler would accept them in the
    // wrong order. The callers pass literals or constants, which live as long as the program.
    return {name, type, description, true};
}
MemorySchemaColumn required(std::string_view name, std::string_view type,
                            std::string_view description) {
    return {name, type, description, false};
}

// The 20 columns of `memory.documents`, used unchanged by seven views and, reworded, by
// `memory.skills`; an edit here therefore reaches nine relations. An invalid document still has a
// row: its parse status and diagnostic count are required, while its Markdown, plain text and
// title may be null.
Columns document_columns() {
    return {
        required("identity", "VARCHAR", "Stable document identity."),
        required("artifact_kind", "VARCHAR", "Task, note, decision, or skill."),
        nullable("task_category", "VARCHAR", "Filename-derived task category."),
        nullable("lifecycle", "VARCHAR", "Path-derived task lifecycle."),
        required("archive_state", "VARCHAR", "Active or archived source ownership."),
        required("repository_relative_path", "VARCHAR", "Canonical repository-relative path."),
        required("filesystem_path", "VARCHAR", "Native filesystem path."),
        required("basename", "VARCHAR", "Canonical source basename."),
        required("slug", "VARCHAR", "Validated source slug."),
        nullable("creation_timestamp", "VARCHAR", "Filename-derived UTC timestamp."),
        required("content_sha256", "VARCHAR", "Complete source content hash."),
        required("byte_size", "UBIGINT", "Source size in bytes."),
        required("modified_at_ns", "HUGEINT", "Filesystem modification time in Unix nanoseconds."),
        nullable("changed_at_ns", "HUGEINT",
                 "Filesystem change time in Unix nanoseconds when available."),
        required("git_tracking", "VARCHAR", kGitTracking),
        required("parse_status", "VARCHAR", "Valid or invalid Markdown parse status."),
        required("diagnostic_count", "UBIGINT", "Document corpus diagnostic count."),
        nullable("raw_markdown", "VARCHAR", "Complete source Markdown when valid."),
        nullable("plain_text", "VARCHAR", "Normalized document text when valid."),
        nullable("title", "VARCHAR", "Level-one Markdown title when valid."),
    };
}

// The heading and phase columns are nullable because a section can also be the preamble, the text
// that stands under no heading. Byte ranges are half-open: a section with start_byte 10 and
// end_byte 25 covers the 15 bytes 10 to 24.
Columns section_columns() {
    return {
        required("document_identity", "VARCHAR", "Owning document identity."),
        required("ordinal", "UBIGINT", "Stable section ordinal within the document."),
        nullable("heading_ordinal", "UBIGINT", "Owning heading ordinal."),
        nullable("heading_level", "UTINYINT", "Markdown heading level."),
        nullable("heading_text", "VARCHAR", "Heading text."),
        nullable("heading_slug", "VARCHAR", "Normalized heading slug."),
        nullable("heading_path", "VARCHAR", "Ordered heading ancestry."),
        nullable("semantic_kind", "VARCHAR", "Recognized semantic heading kind."),
        nullable("phase_key", "VARCHAR", "Recognized phase identifier."),
        nullable("phase_title", "VARCHAR", "Recognized phase title."),
        required("raw_markdown", "VARCHAR", "Exact section Markdown."),
        required("plain_text", "VARCHAR", "Normalized section text."),
        required("start_byte", "UBIGINT", "Inclusive source byte offset."),
        required("end_byte", "UBIGINT", "Exclusive source byte offset."),
        required("start_line", "UBIGINT", "One-based source start line."),
        required("end_line", "UBIGINT", "One-based source end line."),
    };
}

// Ordinals count within one document, so `parent_ordinal` and `section_ordinal` identify a row
// only together with `document_identity`. The checkbox columns are nullable since plain list items
// share this relation. `checkbox_columns` builds on this list, so a change here also alters both
// checkbox views.
Columns list_item_columns() {
    return {
        required("document_identity", "VARCHAR", "Owning document identity."),
        required("ordinal", "UBIGINT", "Stable item ordinal within the document."),
        nullable("section_ordinal", "UBIGINT", "Owning section ordinal."),
        nullable("parent_ordinal", "UBIGINT", "Parent list-item ordinal."),
        required("kind", "VARCHAR", "Ordered or unordered list kind."),
        required("nesting_depth", "UBIGINT", "Zero-based list nesting depth."),
        nullable("ordered_number", "UBIGINT", "Authored ordered-list number."),
        required("heading_path", "VARCHAR", "Ordered heading ancestry."),
        required("raw_markdown", "VARCHAR", "Exact item Markdown."),
        required("plain_text", "VARCHAR", "Normalized item text."),
        required("source_line", "UBIGINT", "One-based source line."),
        required("start_byte", "UBIGINT", "Inclusive source byte offset."),
        required("end_byte", "UBIGINT", "Exclusive source byte offset."),
        required("start_line", "UBIGINT", "One-based source start line."),
        required("end_line", "UBIGINT", "One-based source end line."),
        nullable("checkbox_raw", "VARCHAR", "Authored checkbox marker."),
        nullable("checkbox_state", "VARCHAR", "Normalized checkbox state."),
        nullable("leading_key", "VARCHAR", "Normalized leading list key."),
        nullable("relationship_kind", "VARCHAR", "Recognized relationship kind."),
    };
}

// A link keeps its row whether or not its target was found: `target` and `resolution_status` are
// required, and only the resolved identity and section may be null. The list also serves
// `memory.broken_links` as it stands, and `memory.relationships` and `memory.task_dependencies`
// after rewording, so renaming a column here affects four relations and the change lists that
// refer to it by name.
Columns link_columns() {
    return {
        required("document_identity", "VARCHAR", "Owning document identity."),
        required("ordinal", "UBIGINT", "Stable link ordinal within the document."),
        nullable("section_ordinal", "UBIGINT", "Owning section ordinal."),
        nullable("list_item_ordinal", "UBIGINT", "Owning list-item ordinal."),
        required("syntax_kind", "VARCHAR", "Markdown, URL, wikilink, or embed syntax."),
        required("target", "VARCHAR", "Authored link target."),
        nullable("alias", "VARCHAR", "Authored wikilink alias."),
        nullable("display_text", "VARCHAR", "Authored display text."),
        nullable("heading_fragment", "VARCHAR", "Authored target heading fragment."),
        nullable("resolved_document_identity", "VARCHAR", "Resolved target document identity."),
        nullable("resolved_section_ordinal", "UBIGINT", "Resolved target section ordinal."),
        required("resolution_status", "VARCHAR", "Resolved, unresolved, ambiguous, or external."),
        nullable("relationship_kind", "VARCHAR", "Recognized relationship kind."),
        required("explicit", "BOOLEAN", "Whether the edge was explicitly authored."),
        required("raw_source", "VARCHAR", "Exact authored link source."),
        required("source_line", "UBIGINT", "One-based source line."),
        required("start_byte", "UBIGINT", "Inclusive source byte offset."),
        required("end_byte", "UBIGINT", "Exclusive source byte offset."),
        required("start_line", "UBIGINT", "One-based source start line."),
        required("end_line", "UBIGINT", "One-based source end line."),
    };
}

// The five closing position columns match those of links and list items in name, type and wording,
// so one query can treat the positions of all three alike.
Columns tag_columns() {
    return {
        required("document_identity", "VARCHAR", "Owning document identity."),
        required("ordinal", "UBIGINT", "Stable tag ordinal within the document."),
        nullable("section_ordinal", "UBIGINT", "Owning section ordinal."),
        required("name", "VARCHAR", "Normalized tag name."),
        required("raw_source", "VARCHAR", "Exact authored tag source."),
        required("source_line", "UBIGINT", "One-based source line."),
        required("start_byte", "UBIGINT", "Inclusive source byte offset."),
        required("end_byte", "UBIGINT", "Exclusive source byte offset."),
        required("start_line", "UBIGINT", "One-based source start line."),
        required("end_line", "UBIGINT", "One-based source end line."),
    };
}

// The owner is named by `skill_identity` here, not `document_identity` as in the other child
// tables, so a join with documents or skills has to use that name. Only the change time may be
// null, as it is given only when available.
Columns skill_file_columns() {
    return {
        required("skill_identity", "VARCHAR", "Owning skill document identity."),
        required("repository_relative_path", "VARCHAR", "Canonical repository-relative path."),
        required("filesystem_path", "VARCHAR", "Native filesystem path."),
        required("bundle_relative_path", "VARCHAR", "Path relative to the skill bundle root."),
        required("content_sha256", "VARCHAR", "Complete support-file content hash."),
        required("byte_size", "UBIGINT", "Support-file size in bytes."),
        required("modified_at_ns", "HUGEINT", "Filesystem modification time in Unix nanoseconds."),
        nullable("changed_at_ns", "HUGEINT",
                 "Filesystem change time in Unix nanoseconds when available."),
        required("git_tracking", "VARCHAR", kGitTracking),
        required("archived", "BOOLEAN", "Whether the owning bundle is archived."),
        required("install_eligible", "BOOLEAN", "Whether this file is eligible for installation."),
    };
}

// Repeats the owning task's title beside the phase so that a reader needs no join for it. Byte
// offsets are left out; they can be had from `memory.sections` through `document_identity` and
// `section_ordinal`, which matches that table's `ordinal`.
Columns task_phase_columns() {
    return {
        required("document_identity", "VARCHAR", "Owning task identity."),
        nullable("document_title", "VARCHAR", "Owning task title."),
        required("section_ordinal", "UBIGINT", "Phase section ordinal."),
        nullable("semantic_kind", "VARCHAR", "Phase-like semantic heading kind."),
        nullable("phase_key", "VARCHAR", "Recognized phase identifier."),
        nullable("phase_title", "VARCHAR", "Recognized phase title."),
        nullable("heading_text", "VARCHAR", "Phase heading text."),
        nullable("heading_path", "VARCHAR", "Ordered heading ancestry."),
        required("raw_markdown", "VARCHAR", "Exact phase Markdown."),
        required("plain_text", "VARCHAR", "Normalized phase text."),
        required("start_line", "UBIGINT", "One-based source start line."),
        required("end_line", "UBIGINT", "One-based source end line."),
    };
}

// The columns with some descriptions reworded (by column name).
Columns reworded(Columns columns,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> changes) {
    // Works on its own copy of the list, so the base relation keeps its wording. Only descriptions
    // change: name, type, nullability and position stay. A change whose name matches no column has
    // no effect and raises no error, so renaming a base column calls for the same edit in the
    // change lists. The order of the changes matters only if one name is listed twice, when the
    // last wins.
    for (auto& column : columns) {
        for (const auto& [name, description] : changes) {
            if (column.name == name) {
                column.description = description;
            }
        }
    }
    return columns;
}

// The leading columns followed by the base columns and the trailing ones.
Columns joined(Columns leading, const Columns& base, const Columns& trailing = {}) {
    // The order of the insertions is the column order that callers see. `leading` is the
    // function's own copy and grows into the result, while `base` and `trailing` are copied from.
    // Names are not compared, so a column present in two parts would appear twice.
    leading.insert(leading.end(), base.begin(), base.end());
    leading.insert(leading.end(), trailing.begin(), trailing.end());
    return leading;
}

// Two facts about the owning document come before the 19 list item columns, 21 in all. The list
// item part is not reworded, so the checkbox columns are still described as nullable.
Columns checkbox_columns() {
    return joined({required("artifact_kind", "VARCHAR", "Owning document artifact kind."),
                   nullable("lifecycle", "VARCHAR", "Owning task lifecycle when applicable.")},
                  list_item_columns());
}

// Two source columns and the 20 link columns make 22. Four link descriptions are adapted to speak
// of the relationship; the other 16 keep the wording of `memory.links`.
Columns relationship_columns() {
    return joined(
        {required("source_artifact_kind", "VARCHAR", "Source document artifact kind."),
         nullable("source_title", "VARCHAR", "Source document title.")},
        reworded(link_columns(), {{"document_identity", "Source document identity."},
                                  {"syntax_kind", "Authored link syntax kind."},
                                  {"resolution_status", "Relationship resolution status."},
                                  {"explicit", "Whether the relationship was authored."}}));
}

// Here 2 source columns, 20 link columns and 3 target columns make 25. The target's kind and
// lifecycle are nullable because a dependency may point at nothing that was found, whereas
// `dependency_state` is required and has a value for that case too. Rewording leaves nullability
// alone, so `relationship_kind` stays nullable as in the base list.
Columns task_dependency_columns() {
    return joined(
        {required("source_artifact_kind", "VARCHAR", "Source document artifact kind."),
         nullable("source_title", "VARCHAR", "Source task title.")},
        reworded(link_columns(), {{"document_identity", "Source task identity."},
                                  {"ordinal", "Stable link ordinal within the task."},
                                  {"syntax_kind", "Authored link syntax kind."},
                                  {"target", "Authored dependency target."},
                                  {"resolved_document_identity", "Resolved target task identity."},
                                  {"resolution_status", "Dependency target resolution status."},
                                  {"relationship_kind", "Depends-on relationship kind."},
                                  {"explicit", "Whether the dependency was authored."}}),
        {nullable("target_artifact_kind", "VARCHAR", "Resolved target artifact kind."),
         nullable("target_lifecycle", "VARCHAR", "Resolved target task lifecycle."),
         required("dependency_state", "VARCHAR", "Blocking, satisfied, or unresolved state.")});
}

// Starts with all 20 document columns in their usual places, including the three that are always
// null for skills, so positions agree with `memory.documents`; two derived columns follow, which
// makes 22. The six columns absent from the change list, such as the paths and the modification
// time, keep their general wording.
Columns skill_columns() {
    return joined(
        {},
        reworded(document_columns(), {{"identity", "Stable skill identity."},
                                      {"artifact_kind", "Skill artifact kind."},
                                      {"task_category", "Always null for skills."},
                                      {"lifecycle", "Always null for skills."},
                                      {"creation_timestamp", "Always null for skills."},
                                      {"archive_state", "Active source ownership."},
                                      {"basename", "SKILL.md basename."},
                                      {"slug", "Validated skill name."},
                                      {"content_sha256", "Complete SKILL.md content hash."},
                                      {"byte_size", "SKILL.md size in bytes."},
                                      {"diagnostic_count", "Skill document diagnostic count."},
                                      {"raw_markdown", "Complete SKILL.md source when valid."},
                                      {"plain_text", "Normalized skill text when valid."},
                                      {"title", "Skill title when valid."}}),
        {required("support_file_count", "BIGINT", "Number of nested support files."),
         required("install_eligible", "BOOLEAN", "Whether the complete skill is installable.")});
}

// Adds the 6 tables first and then the 14 views. This is the order in which callers receive the
// relations, so a new entry belongs in its group, with the prefix in its name.
std::vector<MemorySchemaRelation> build_relations() {
    const auto table = [](std::string_view name, std::string_view description, Columns columns) {
        return MemorySchemaRelation{name, "table", description, std::move(columns)};
    };
    const auto view = [](std::string_view name, std::string_view description, Columns columns) {
        return MemorySchemaRelation{name, "view", description, std::move(columns)};
    };
    std::vector<MemorySchemaRelation> relations;
    // Matches the 20 entries added below, so the vector does not reallocate while it is filled.
    // The number is no limit: one more entry would only cost a reallocation.
    relations.reserve(20);
    relations.push_back(table("memory.documents", "All active and archived canonical documents.",
                              document_columns()));
    relations.push_back(table("memory.sections", "Parsed document preambles and headed sections.",
                              section_columns()));
    relations.push_back(
        table("memory.list_items", "Normalized Markdown list items.", list_item_columns()));
    relations.push_back(table("memory.links", "Authored links and deterministic resolution state.",
                              link_columns()));
    relations.push_back(table("memory.tags", "Normalized authored tags.", tag_columns()));
    relations.push_back(
        table("memory.skill_files", "Nested canonical skill support files.", skill_file_columns()));
    relations.push_back(view(
        "memory.current_documents",
        "Active canonical documents, including invalid documents with nullable parsed content.",
        document_columns()));
    relations.push_back(
        view("memory.tasks", "Complete active and archived task history.", document_columns()));
    relations.push_back(view("memory.current_tasks", "Active task documents in every lifecycle.",
                             document_columns()));
    relations.push_back(
        view("memory.archived_tasks", "Physically archived task documents.", document_columns()));
    relations.push_back(view("memory.task_phases",
                             "Semantically recognized phase-like sections on active tasks.",
                             task_phase_columns()));
    relations.push_back(view("memory.checkboxes",
                             "Normalized checkbox list items on active documents.",
                             checkbox_columns()));
    relations.push_back(view("memory.task_checkboxes",
                             "Normalized checkbox list items belonging to active tasks.",
                             checkbox_columns()));
    relations.push_back(view("memory.relationships",
                             "Explicit authored relationship links on active documents.",
                             relationship_columns()));
    relations.push_back(view("memory.task_dependencies",
                             "Explicit depends-on relationships authored by active tasks.",
                             task_dependency_columns()));
    // A row stands for the blocked task, not for what blocks it, hence the plain document columns.
    // The dependencies themselves are described under `memory.task_dependencies`.
    relations.push_back(view("memory.blocked_tasks",
                             "Active tasks with at least one unresolved authored dependency.",
                             document_columns()));
    relations.push_back(view("memory.notes", "Active note documents.", document_columns()));
    relations.push_back(view("memory.decisions", "Active decision documents.", document_columns()));
    relations.push_back(view(
        "memory.skills", "Active skill documents with derived support-file and installation facts.",
        skill_columns()));
    // Uses the columns of `memory.links` without rewording, so a query can move between the two
    // relations by changing only the name.
    relations.push_back(view("memory.broken_links",
                             "Internal links awaiting successful resolution.", link_columns()));
    return relations;
}

}  // namespace

std::span<const MemorySchemaRelation> relation_descriptions() {
    // The language runs this initialisation once, even when several threads arrive together, and
    // tries again on the next call if it throws. The vector is constant afterwards, so spans and
    // pointers into it stay valid until static objects are destroyed at program exit.
    static const std::vector<MemorySchemaRelation> relations = build_relations();
    return relations;
}

// Completes a bare name and compares it with each entry: "tasks" becomes "memory.tasks" and is
// found, while "memory.tasks" is used as given. "Memory.tasks" does not start with the prefix,
// becomes "memory.Memory.tasks" and matches nothing. An empty name becomes "memory." and gives
// null as well. The pointer returned refers to the shared catalogue, so the caller must not free
// it.
const MemorySchemaRelation* find_relation(std::string_view name) {
    // Declared outside the `if` because `name` may be made to view it; inside, the string would be
    // gone before the loop compares.
    std::string lookup;
    if (!name.starts_with(kPrefix)) {
        lookup.reserve(kPrefix.size() + name.size());
        lookup.append(kPrefix).append(name);
        name = lookup;
    }
    for (const auto& relation : relation_descriptions()) {
        if (relation.name == name) {
            return &relation;
        }
    }
    return nullptr;
}

MemorySchema memory_schema() {
    const auto relations = relation_descriptions();
    // The relations keep the order of `build_relations`. The two versions that follow have the
    // same integer type, so the compiler would not notice if they were swapped.
    return MemorySchema{
        {relations.begin(), relations.end()}, kSchemaVersion, kParserContractVersion};
}

std::optional<MemorySchemaRelation> memory_relation_schema(std::string_view name) {
    const MemorySchemaRelation* relation = find_relation(name);
    if (relation == nullptr) {
        return std::nullopt;
    }
    // Hands out a copy of the entry, so whatever the caller does with it leaves the shared
    // catalogue as it was.
    return *relation;
}

}  // namespace tovra::memory::engine::schema
