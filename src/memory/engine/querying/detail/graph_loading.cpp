/*
 * Loads the documents and links of an index into memory in the form a graph walk uses, with
 * identities in links replaced by numbers. The order of the steps matters: documents are loaded
 * and sorted first, because their positions become their numbers, and links are loaded after that,
 * because reading them looks up and extends the same numbering. Both loads share one template that
 * steps a statement, hands each row to a callback through a RowReader, and gives up at the first
 * SQLite error or column of an unexpected type. No partial table is returned: a failure in either
 * load fails the whole result.
 */
#include "memory/engine/querying/detail/graph_loading.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "memory/engine/errors.hpp"
#include "memory/engine/querying/detail/query_values.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::engine::querying::detail {
namespace {

using platform::sqlite::Statement;

// SQLite sorts by the index of the primary key; a file written by the build needs no sort
// step, and an endless view is sorted in SQLite's temporary storage rather than collected here.
constexpr const char* kDocumentsSql =
    "SELECT identity, artifact_kind, archive_state, repository_relative_path, basename, slug, "
    "title FROM documents ORDER BY identity";

// A NULL relationship arrives as 'link', so it passes the Text check of the reader and a filter
// can match it like a stored kind.
constexpr const char* kLinksSql =
    "SELECT document_identity, ordinal, target, resolution_status, resolved_document_identity, "
    "coalesce(relationship_kind, 'link') FROM links ORDER BY document_identity, ordinal";

// The failure phrases of one statement: preparing it, running it up to its first row, and
// reading any later row or a column.
struct Phrases {
    std::string_view prepare;
    std::string_view query;
    std::string_view decode;
};

constexpr Phrases kDocumentPhrases{"prepare memory graph documents", "query memory graph documents",
                                   "decode memory graph document"};
constexpr Phrases kLinkPhrases{"prepare memory graph links", "query memory graph links",
                               "decode memory graph link"};

// A column whose storage class is not the one the walk reads.
platform::sqlite::Error column_type_error(const Statement& statement, int column,
                                          std::string_view expected) {
    std::string message = "column ";
    message.append(statement.column_name(column));
    message.append(" holds ");
    message.append(storage_class_name(statement.column_type(column)));
    message.append(" where ");
    message.append(expected);
    message.append(" is expected");
    return platform::sqlite::Error{SQLITE_MISMATCH, std::move(message)};
}

// Reads the columns of one row; the first failure is kept and later reads give empty values.
class RowReader {
  public:
    explicit RowReader(const Statement& statement) : statement_(statement) {}

    // The text of the column as SQLite holds it, valid until the next step.
    std::optional<std::string_view> raw_text(int column) {
        // The storage class is checked before the value is read, so a number or blob is reported
        // as a mismatch and not silently converted to text.
        if (statement_.column_type(column) != SQLITE_TEXT) {
            fail(column, "Text");
            return std::nullopt;
        }
        return statement_.column_text(column);
    }

    // A column that is not text gives an empty string here, but the failure is recorded and `load`
    // then drops the row and returns the error. Bytes that are not valid UTF-8 are replaced and do
    // not fail the load.
    std::string text(int column) {
        const auto raw = raw_text(column);
        return raw ? platform::text::lossy_utf8(*raw) : std::string();
    }

    std::optional<std::string> optional_text(int column) {
        if (statement_.column_type(column) == SQLITE_NULL) {
            return std::nullopt;
        }
        return text(column);
    }

    // The number of the identity in the column (NULL gives none when `optional`).
    std::optional<std::uint32_t> identity(int column, GraphIdentities& identities,
                                          bool optional = false) {
        // Without `optional`, a NULL goes on to raw_text and is recorded there as a type failure.
        if (optional && statement_.column_type(column) == SQLITE_NULL) {
            return std::nullopt;
        }
        const auto raw = raw_text(column);
        if (!raw) {
            return std::nullopt;
        }
        // Document identities were read through text(), which repairs invalid UTF-8. The same
        // repair is needed here, or a link would get a new number and not the one of its document.
        // Valid bytes are looked up directly, without building a string.
        if (!platform::text::is_valid_utf8(*raw)) {
            return identities.number(platform::text::lossy_utf8(*raw));
        }
        return identities.number(*raw);
    }

    std::uint64_t ordinal(int column) {
        // The sign has to be checked before the cast: -1 would otherwise become
        // 18446744073709551615 and sort after every real ordinal.
        if (statement_.column_type(column) != SQLITE_INTEGER || statement_.column_int(column) < 0) {
            fail(column, "a non-negative Integer");
            return 0;
        }
        return static_cast<std::uint64_t>(statement_.column_int(column));
    }

    std::optional<platform::sqlite::Error>& failure() { return failure_; }

  private:
    void fail(int column, std::string_view expected) {
        if (!failure_) {
            failure_ = column_type_error(statement_, column, expected);
        }
    }

    const Statement& statement_;
    std::optional<platform::sqlite::Error> failure_;
};

// Runs the statement and collects every row that `read` turns into a record; `read` returns
// false for a row to leave out.
template <class Row, class Read>
Result<std::vector<Row>> load(platform::sqlite::Connection& connection, const char* sql,
                              const Phrases& phrases, Read read) {
    auto prepared = connection.prepare(sql);
    if (!prepared) {
        return sqlite_failure(phrases.prepare, std::move(prepared).error());
    }
    Statement& statement = prepared.value();
    std::vector<Row> rows;
    for (bool first = true;; first = false) {
        auto stepped = statement.step();
        if (!stepped) {
            return sqlite_failure(first ? phrases.query : phrases.decode,
                                  std::move(stepped).error());
        }
        if (!stepped.value()) {
            return rows;
        }
        // Each row gets a fresh reader, so the recorded failure belongs to this row alone.
        RowReader reader(statement);
        Row row;
        const bool kept = read(reader, row);
        // This test comes before `kept`, so a row that the callback leaves out still fails the
        // load when a column it read had the wrong type. A numeric relationship, for example,
        // reads as empty text and may be filtered out, yet is reported.
        if (reader.failure()) {
            return sqlite_failure(phrases.decode, *std::move(reader.failure()));
        }
        if (kept) {
            rows.push_back(std::move(row));
        }
    }
}

// Puts rows into the order the walk relies on, when the file did not deliver them so (a
// column with another collation than the bytes' order, for example).
void sort_documents(std::vector<GraphDocumentRow>& documents) {
    const auto by_identity = [](const GraphDocumentRow& a, const GraphDocumentRow& b) {
        return a.identity < b.identity;
    };
    // The check is one linear pass, so rows that already arrive in order cost no sort.
    if (!std::is_sorted(documents.begin(), documents.end(), by_identity)) {
        std::stable_sort(documents.begin(), documents.end(), by_identity);
    }
}

void sort_links(std::vector<GraphLinkRow>& links, const GraphIdentities& identities) {
    // Compares the texts and not the numbers, because identities without a document are numbered
    // as they are met. With documents "a" and "c" numbered 0 and 1, a link from "b" gets 2
    // although it belongs between them.
    const auto by_key = [&identities](const GraphLinkRow& a, const GraphLinkRow& b) {
        return std::tuple(identities.text(a.source), a.ordinal) <
               std::tuple(identities.text(b.source), b.ordinal);
    };
    if (!std::is_sorted(links.begin(), links.end(), by_key)) {
        std::stable_sort(links.begin(), links.end(), by_key);
    }
}

}  // namespace

// Numbers equal positions in `documents`, so the vector must already be in its final order. A
// repeated identity still takes a position but keeps its first number: "a", "a", "b" gives "a" 0
// and "b" 2, and so the later positions stay aligned.
GraphIdentities::GraphIdentities(const std::vector<GraphDocumentRow>& documents) {
    numbers_.reserve(documents.size());
    for (const GraphDocumentRow& document : documents) {
        texts_.push_back(document.identity);
        // The key views the copy in `texts_`, not the caller's string, so the map does not depend
        // on the vector's lifetime.
        numbers_.emplace(texts_.back(), static_cast<std::uint32_t>(texts_.size() - 1));
    }
}

std::uint32_t GraphIdentities::number(std::string_view identity) {
    if (const auto found = numbers_.find(identity); found != numbers_.end()) {
        return found->second;
    }
    // The text is stored before the map entry is made, because the key must view the stored copy;
    // the argument can be SQLite's own buffer, which is valid only until the next step.
    texts_.emplace_back(identity);
    const auto added = static_cast<std::uint32_t>(texts_.size() - 1);
    numbers_.emplace(texts_.back(), added);
    return added;
}

// Unlike number(), this adds nothing: an unknown identity gives no value and the numbering stays
// as it was.
std::optional<std::uint32_t> GraphIdentities::find(std::string_view identity) const {
    const auto found = numbers_.find(identity);
    return found == numbers_.end() ? std::nullopt : std::optional(found->second);
}

Result<std::vector<GraphDocumentRow>> load_documents(platform::sqlite::Connection& connection) {
    return load<GraphDocumentRow>(connection, kDocumentsSql, kDocumentPhrases,
                                  [](RowReader& reader, GraphDocumentRow& row) {
                                      // The indexes follow the column order of kDocumentsSql, so
                                      // the two must be changed together. Only the title may be
                                      // NULL.
                                      row.identity = reader.text(0);
                                      row.artifact_kind = reader.text(1);
                                      row.archive_state = reader.text(2);
                                      row.repository_relative_path = reader.text(3);
                                      row.basename = reader.text(4);
                                      row.slug = reader.text(5);
                                      row.title = reader.optional_text(6);
                                      return true;
                                  });
}

Result<std::vector<GraphLinkRow>> load_links(
    platform::sqlite::Connection& connection,
    const std::vector<MemoryGraphRelationship>& relationships, GraphIdentities& identities) {
    const auto wanted = [&relationships](std::string_view relationship) {
        return relationships.empty() ||
               std::any_of(relationships.begin(), relationships.end(),
                           [&](auto kept) { return relationship_name(kept) == relationship; });
    };
    // Rows come grouped by their source: most of them name the source of the row before.
    std::optional<std::uint32_t> previous_source;
    return load<GraphLinkRow>(
        connection, kLinksSql, kLinkPhrases, [&](RowReader& reader, GraphLinkRow& row) {
            // The relationship is read first so that a link left out by the filter adds no
            // identities to the numbering.
            row.relationship = reader.text(5);
            if (!wanted(row.relationship)) {
                return false;
            }
            const auto source = reader.raw_text(0);
            // While the source repeats, its number is reused without a hash lookup. A source with
            // invalid UTF-8 never equals its repaired text, so it takes the lookup on each row and
            // gets the same number again.
            if (!previous_source || !source || identities.text(*previous_source) != *source) {
                previous_source = reader.identity(0, identities);
            }
            // The 0 is only a placeholder: there is no source number only when the column failed
            // to read, and `load` then discards the row.
            row.source = previous_source.value_or(0);
            row.ordinal = reader.ordinal(1);
            row.target = reader.text(2);
            row.resolution_status = reader.text(3);
            row.resolved = reader.identity(4, identities, true);
            return true;
        });
}

Result<GraphTables> load_graph_tables(platform::sqlite::Connection& connection,
                                      const std::vector<MemoryGraphRelationship>& relationships) {
    auto documents = load_documents(connection);
    if (!documents) {
        return failure(std::move(documents).error());
    }
    // Sorting has to happen before the numbering below, which ties number i to position i.
    sort_documents(documents.value());
    GraphIdentities identities(documents.value());
    auto links = load_links(connection, relationships, identities);
    if (!links) {
        return failure(std::move(links).error());
    }
    sort_links(links.value(), identities);
    // Moving the identities keeps the map's views valid, because a moved deque hands over its
    // strings without relocating them.
    return GraphTables{std::move(documents).value(), std::move(identities),
                       std::move(links).value()};
}

}  // namespace tovra::memory::engine::querying::detail
