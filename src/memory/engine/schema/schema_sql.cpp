/*
 * Holds one SQL script that creates the tables, views and version row of the memory index, and
 * hands it out as text. Sections, links, tags and skill files refer to `documents` by identity,
 * while `_list_items` rows carry a numeric key that `_document_keys` maps back to the identity.
 * The `list_items` view joins these again and derives the heading path and the raw text, so
 * neither is stored per item. Further views build on each other: `blocked_tasks` reads
 * `task_dependencies`, which reads `relationships`, which narrows `links` to those of active
 * documents. A changed column therefore reaches every view above it.
 */
#include "memory/engine/schema/memory_schema.hpp"

namespace tovra::memory::engine::schema {
namespace {

// Notes on the SQL below:
// - `_list_items.kind` holds 1 for an ordered list and 0 for an unordered one; the column's text
//   affinity keeps them as the texts '1' and '0', and the literal 1 compares as '1'.
// - `list_items.raw_markdown` is a byte range of the document text, so it is cut from the text's
//   bytes (a cast to BLOB) rather than counted in characters.
// - `skills` reads the support files through correlated subqueries, so a memory without skills
//   gives no row (an aggregate would give one row of zeros).
constexpr std::string_view kSchemaSql = R"sql(CREATE TABLE meta (
    schema_version INTEGER PRIMARY KEY,
    parser_contract_version INTEGER NOT NULL
);
CREATE TABLE _document_keys (
    document_key UBIGINT NOT NULL,
    identity VARCHAR NOT NULL
);
CREATE TABLE documents (
    identity VARCHAR NOT NULL PRIMARY KEY,
    artifact_kind VARCHAR NOT NULL,
    task_category VARCHAR,
    lifecycle VARCHAR,
    archive_state VARCHAR NOT NULL,
    repository_relative_path VARCHAR NOT NULL UNIQUE,
    filesystem_path VARCHAR NOT NULL,
    basename VARCHAR NOT NULL,
    slug VARCHAR NOT NULL,
    creation_timestamp VARCHAR,
    content_sha256 VARCHAR NOT NULL,
    byte_size UBIGINT NOT NULL,
    modified_at_ns HUGEINT NOT NULL,
    changed_at_ns HUGEINT,
    git_tracking VARCHAR NOT NULL,
    parse_status VARCHAR NOT NULL,
    diagnostic_count UBIGINT NOT NULL,
    raw_markdown VARCHAR,
    plain_text VARCHAR,
    title VARCHAR,
    CHECK (parse_status IN ('valid', 'invalid'))
);
CREATE TABLE sections (
    document_identity VARCHAR NOT NULL REFERENCES documents (identity),
    ordinal UBIGINT NOT NULL,
    heading_ordinal UBIGINT,
    heading_level UTINYINT,
    heading_text VARCHAR,
    heading_slug VARCHAR,
    heading_path VARCHAR,
    semantic_kind VARCHAR,
    phase_key VARCHAR,
    phase_title VARCHAR,
    raw_markdown VARCHAR NOT NULL,
    plain_text VARCHAR NOT NULL,
    start_byte UBIGINT NOT NULL,
    end_byte UBIGINT NOT NULL,
    start_line UBIGINT NOT NULL,
    end_line UBIGINT NOT NULL,
    PRIMARY KEY (document_identity, ordinal)
);
CREATE TABLE _list_items (
    document_key UBIGINT NOT NULL,
    ordinal UBIGINT NOT NULL,
    section_ordinal UBIGINT,
    parent_ordinal UBIGINT,
    kind VARCHAR NOT NULL,
    nesting_depth UBIGINT NOT NULL,
    ordered_number UBIGINT,
    raw_end_byte UBIGINT NOT NULL,
    plain_text VARCHAR NOT NULL,
    source_line UBIGINT NOT NULL,
    start_byte UBIGINT NOT NULL,
    end_byte UBIGINT NOT NULL,
    start_line UBIGINT NOT NULL,
    end_line UBIGINT NOT NULL,
    checkbox_raw VARCHAR,
    checkbox_state VARCHAR,
    leading_key VARCHAR,
    relationship_kind VARCHAR
);
CREATE TABLE links (
    document_identity VARCHAR NOT NULL REFERENCES documents (identity),
    ordinal UBIGINT NOT NULL,
    section_ordinal UBIGINT,
    list_item_ordinal UBIGINT,
    syntax_kind VARCHAR NOT NULL,
    target VARCHAR NOT NULL,
    alias VARCHAR,
    display_text VARCHAR,
    heading_fragment VARCHAR,
    resolved_document_identity VARCHAR REFERENCES documents (identity),
    resolved_section_ordinal UBIGINT,
    resolution_status VARCHAR NOT NULL,
    relationship_kind VARCHAR,
    explicit BOOLEAN NOT NULL,
    raw_source VARCHAR NOT NULL,
    source_line UBIGINT NOT NULL,
    start_byte UBIGINT NOT NULL,
    end_byte UBIGINT NOT NULL,
    start_line UBIGINT NOT NULL,
    end_line UBIGINT NOT NULL,
    PRIMARY KEY (document_identity, ordinal)
);
CREATE TABLE tags (
    document_identity VARCHAR NOT NULL REFERENCES documents (identity),
    ordinal UBIGINT NOT NULL,
    section_ordinal UBIGINT,
    name VARCHAR NOT NULL,
    raw_source VARCHAR NOT NULL,
    source_line UBIGINT NOT NULL,
    start_byte UBIGINT NOT NULL,
    end_byte UBIGINT NOT NULL,
    start_line UBIGINT NOT NULL,
    end_line UBIGINT NOT NULL,
    PRIMARY KEY (document_identity, ordinal)
);
CREATE TABLE skill_files (
    skill_identity VARCHAR NOT NULL REFERENCES documents (identity),
    repository_relative_path VARCHAR NOT NULL PRIMARY KEY,
    filesystem_path VARCHAR NOT NULL,
    bundle_relative_path VARCHAR NOT NULL,
    content_sha256 VARCHAR NOT NULL,
    byte_size UBIGINT NOT NULL,
    modified_at_ns HUGEINT NOT NULL,
    changed_at_ns HUGEINT,
    git_tracking VARCHAR NOT NULL,
    archived BOOLEAN NOT NULL,
    install_eligible BOOLEAN NOT NULL
);
CREATE VIEW list_items AS
SELECT
    k.identity AS document_identity,
    i.ordinal AS ordinal,
    i.section_ordinal AS section_ordinal,
    i.parent_ordinal AS parent_ordinal,
    CASE WHEN i.kind = 1 THEN 'ordered' ELSE 'unordered' END AS kind,
    i.nesting_depth AS nesting_depth,
    i.ordered_number AS ordered_number,
    COALESCE(s.heading_path, '') AS heading_path,
    CAST(substring(CAST(d.raw_markdown AS BLOB), i.start_byte + 1, i.raw_end_byte - i.start_byte)
         AS TEXT) AS raw_markdown,
    i.plain_text AS plain_text,
    i.source_line AS source_line,
    i.start_byte AS start_byte,
    i.end_byte AS end_byte,
    i.start_line AS start_line,
    i.end_line AS end_line,
    i.checkbox_raw AS checkbox_raw,
    i.checkbox_state AS checkbox_state,
    i.leading_key AS leading_key,
    i.relationship_kind AS relationship_kind
FROM _list_items AS i
JOIN _document_keys AS k ON k.document_key = i.document_key
JOIN documents AS d ON d.identity = k.identity
LEFT JOIN sections AS s ON s.document_identity = k.identity AND s.ordinal = i.section_ordinal;
INSERT INTO meta (schema_version, parser_contract_version) VALUES (3, 1);
CREATE VIEW current_documents AS
SELECT * FROM documents WHERE archive_state = 'active';
CREATE VIEW tasks AS
SELECT * FROM documents WHERE artifact_kind = 'task';
CREATE VIEW current_tasks AS
SELECT * FROM current_documents WHERE artifact_kind = 'task';
CREATE VIEW archived_tasks AS
SELECT * FROM tasks WHERE archive_state = 'archived';
CREATE VIEW task_phases AS
SELECT
    t.identity AS document_identity,
    t.title AS document_title,
    s.ordinal AS section_ordinal,
    s.semantic_kind AS semantic_kind,
    s.phase_key AS phase_key,
    s.phase_title AS phase_title,
    s.heading_text AS heading_text,
    s.heading_path AS heading_path,
    s.raw_markdown AS raw_markdown,
    s.plain_text AS plain_text,
    s.start_line AS start_line,
    s.end_line AS end_line
FROM current_tasks AS t
JOIN sections AS s ON s.document_identity = t.identity
WHERE s.semantic_kind IN ('phase', 'stage', 'milestone', 'checkpoint');
CREATE VIEW checkboxes AS
SELECT d.artifact_kind AS artifact_kind, d.lifecycle AS lifecycle, i.*
FROM list_items AS i
JOIN current_documents AS d ON d.identity = i.document_identity
WHERE i.checkbox_state IS NOT NULL;
CREATE VIEW task_checkboxes AS
SELECT * FROM checkboxes WHERE artifact_kind = 'task';
CREATE VIEW relationships AS
SELECT d.artifact_kind AS source_artifact_kind, d.title AS source_title, l.*
FROM links AS l
JOIN current_documents AS d ON d.identity = l.document_identity
WHERE l.relationship_kind IS NOT NULL;
CREATE VIEW task_dependencies AS
SELECT
    r.*,
    t.artifact_kind AS target_artifact_kind,
    t.lifecycle AS target_lifecycle,
    CASE
        WHEN r.resolution_status <> 'resolved' THEN 'unresolved'
        WHEN t.artifact_kind IS NOT 'task' THEN 'unresolved'
        WHEN t.lifecycle = 'completed' THEN 'satisfied'
        WHEN t.lifecycle IN ('not-started', 'in-progress') THEN 'blocking'
        ELSE 'unresolved'
    END AS dependency_state
FROM relationships AS r
LEFT JOIN documents AS t ON t.identity = r.resolved_document_identity
WHERE r.source_artifact_kind = 'task' AND r.relationship_kind = 'depends-on';
CREATE VIEW blocked_tasks AS
SELECT * FROM current_tasks AS t
WHERE EXISTS (
    SELECT 1 FROM task_dependencies AS d
    WHERE d.document_identity = t.identity AND d.dependency_state <> 'satisfied'
);
CREATE VIEW notes AS
SELECT * FROM current_documents WHERE artifact_kind = 'note';
CREATE VIEW decisions AS
SELECT * FROM current_documents WHERE artifact_kind = 'decision';
CREATE VIEW skills AS
SELECT
    d.*,
    (SELECT count(*) FROM skill_files AS f WHERE f.skill_identity = d.identity)
        AS support_file_count,
    CASE
        WHEN d.parse_status = 'valid' AND NOT EXISTS (
            SELECT 1 FROM skill_files AS f
            WHERE f.skill_identity = d.identity AND f.install_eligible = 0
        ) THEN 1
        ELSE 0
    END AS install_eligible
FROM current_documents AS d
WHERE d.artifact_kind = 'skill';
CREATE VIEW broken_links AS
SELECT * FROM links WHERE resolution_status IN ('unresolved', 'ambiguous');
)sql";

}  // namespace

// Gives the whole script, which is many statements, and SQLite's prepare compiles only the first
// statement of a text, so a caller has to run it to its end. It suits an empty database: no CREATE
// has IF NOT EXISTS, so a second run fails at `meta`. The versions 3 and 1 inserted into `meta`
// have to agree with kSchemaVersion and kParserContractVersion, or current_versions() in
// stored_index.cpp turns the new index down. SQLite enforces the REFERENCES clauses only on
// connections that have foreign keys switched on.
std::string_view memory_schema_sql() noexcept {
    // The view points into a string literal, so it stays valid for the whole run. Some rules of
    // the SQL: an item with start_byte 10 and raw_end_byte 25 is cut by substring(..., 11, 15), as
    // SQLite counts from 1. In `blocked_tasks` anything but 'satisfied' blocks: a task depending
    // on one completed and one in-progress task is blocked, and so is one whose link resolves to a
    // note. Targets are looked up in `documents`, not `current_documents`, so an archived
    // completed task still satisfies. A valid skill without support files gets install_eligible 1,
    // since no row says otherwise.
    return kSchemaSql;
}

}  // namespace tovra::memory::engine::schema
