/*
 * Writes a batch in two passes over the same span, first the `documents` rows, then the key rows
 * that tie each numeric key to its identity. Each pass reuses one cached statement. The first
 * failure returns at once and nothing is undone here, so rows already written stay in the open
 * transaction until the caller rolls it back. Identities are not added to a DocumentIdentities set
 * here.
 */
#include "memory/engine/publication/detail/document_rows.hpp"

#include <optional>
#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/row_values.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using platform::sqlite::Statement;

// No column list is given, so the parameter numbers must follow the column order of the schema; a
// column added or moved there means renumbering the binds in insert_document.
constexpr std::string_view kInsertDocument =
    "INSERT INTO documents VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
    "?15, ?16, ?17, ?18, ?19, ?20)";
constexpr std::string_view kInsertKey = "INSERT INTO _document_keys VALUES (?1, ?2)";

// Keeps an absent value apart from an empty one: nullopt is bound as NULL, a present value as its
// stored text.
template <class Value>
std::optional<std::string_view> optional_text(const std::optional<Value>& value) {
    if (!value) {
        return std::nullopt;
    }
    return source::stored_text(*value);
}

Result<void> insert_document(Statement& statement, const DocumentRow& row) {
    const source::DiscoveredDocument& document = *row.document;
    const markdown::ParsedMarkdown* parsed = row.parsed;
    // A named local outlives execute() below, so the bound text is still there when the statement
    // runs.
    const std::string filesystem_path = path_text(document.filesystem_path);
    // Every one of the twenty parameters is bound on each call, with NULL where there is no value,
    // so nothing from the previous document can remain in the reused statement.
    statement.bind_text(1, document.identity);
    statement.bind_text(2, source::identity_word(document.artifact_kind));
    statement.bind_text_or_null(3, optional_text(document.task_category));
    statement.bind_text_or_null(4, optional_text(document.lifecycle));
    statement.bind_text(5, document.archived ? "archived" : "active");
    statement.bind_text(6, document.repository_relative_path);
    statement.bind_text(7, filesystem_path);
    statement.bind_text(8, document.basename);
    statement.bind_text(9, document.slug);
    statement.bind_text_or_null(10, document.creation_timestamp);
    statement.bind_text(11, document.content_sha256);
    statement.bind_unsigned(12, document.byte_size);
    statement.bind_int(13, time_nanoseconds(document.modified_at));
    if (document.changed_at) {
        statement.bind_int(14, time_nanoseconds(*document.changed_at));
    } else {
        statement.bind_null(14);
    }
    statement.bind_text(15, source::stored_text(document.git_tracking));
    // Validity depends only on whether parsed content exists. A document with diagnostics but with
    // content is still "valid", and its count goes into the next column.
    statement.bind_text(16, parsed != nullptr ? "valid" : "invalid");
    statement.bind_unsigned(17, row.diagnostic_count);
    if (parsed != nullptr) {
        statement.bind_text(18, parsed->raw_markdown);
        statement.bind_text(19, parsed->plain_text);
        statement.bind_text_or_null(20, parsed->title);
    } else {
        // An invalid document still gets its row, with its raw text, plain text and title all
        // NULL.
        for (int index : {18, 19, 20}) {
            statement.bind_null(index);
        }
    }
    if (auto done = statement.execute(); !done) {
        return sqlite_failure("insert document", std::move(done).error());
    }
    return {};
}

}  // namespace

Result<void> insert_documents(platform::sqlite::Connection& connection,
                              std::span<const DocumentRow> batch) {
    // An empty batch prepares both statements, writes nothing and succeeds.
    auto documents = connection.cached(kInsertDocument);
    if (!documents) {
        return sqlite_failure("prepare document insertion", std::move(documents).error());
    }
    for (const DocumentRow& row : batch) {
        if (auto done = insert_document(*documents.value(), row); !done) {
            return done;
        }
    }
    auto keys = connection.cached(kInsertKey);
    if (!keys) {
        return sqlite_failure("prepare document key insertion", std::move(keys).error());
    }
    // Runs after the whole first pass, so each key row names an identity whose document row is
    // already in place.
    for (const DocumentRow& row : batch) {
        keys.value()->bind_unsigned(1, row.key);
        keys.value()->bind_text(2, row.document->identity);
        if (auto done = keys.value()->execute(); !done) {
            return sqlite_failure("insert document key", std::move(done).error());
        }
    }
    return {};
}

}  // namespace tovra::memory::engine::publication::detail
