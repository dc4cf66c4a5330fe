/*
 * Writes the `links` rows of a build through `MultiRowInsert`, several rows to a statement.
 * `insert_links` walks the documents in order, pairs each link with the next outcome by position
 * alone, and hands the writer a row that `LinkRowTable` later binds. Rows refer to the caller's
 * documents and outcomes instead of owning them, so these must stay in place until `finish`
 * returns. When a set of written documents is given, each row also carries whether both ends of
 * its link are in it.
 */
#include "memory/engine/publication/detail/link_rows.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/multi_row_insert.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using platform::sqlite::Statement;

std::optional<std::string_view> link_optional_text(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

// One buffered link row: the link with its section, its document's identity and its outcome,
// and whether the documents it refers to are all among the written ones (when that is checked).
struct LinkRow {
    std::string_view identity;
    graph::LinkView link;
    // Must be set before the row is bound, since `bind` reads through it without a check.
    const graph::LinkOutcome* outcome = nullptr;
    bool refers_to_written = true;
};

struct LinkRowTable {
    using Row = LinkRow;
    static constexpr std::string_view kTable = "links";
    // Every link row is explicit: the column is the literal 1, not a parameter.
    static constexpr std::string_view kRow =
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)";
    // Counts the parameters, not the values: a row has 20 values, one of them the literal. `kRow`,
    // this number and the offsets in `bind` must change together.
    static constexpr int kColumns = 19;
    static constexpr std::size_t kRowsPerStatement = kLinksPerStatement;
    static constexpr std::string_view kPrepare = "prepare link insertion";
    static constexpr std::string_view kExecute = "insert link";
    static void bind(Statement& statement, int first, const LinkRow& row);
    // The set is ignored because `insert_links` has already worked out the answer for the row.
    static bool refers_to(const LinkRow& row, const DocumentIdentities&) {
        return row.refers_to_written;
    }
};

// A row whose first parameter is 1 fills 1 to 19, so a row following it starts at 20.
void LinkRowTable::bind(Statement& statement, int first, const LinkRow& row) {
    const graph::LinkView& link = row.link;
    const graph::LinkOutcome& outcome = *row.outcome;
    const auto at = [first](int column) { return first + column; };
    statement.bind_text(at(0), row.identity);
    statement.bind_unsigned(at(1), link.ordinal);
    statement.bind_unsigned_or_null(at(2), link.section);
    statement.bind_unsigned_or_null(at(3), link.list_item_ordinal);
    statement.bind_text(at(4), markdown::text_of(link.syntax_kind));
    statement.bind_text(at(5), link.target);
    statement.bind_text_or_null(at(6), link.alias);
    statement.bind_text_or_null(at(7), link.display_text);
    statement.bind_text_or_null(at(8), link.heading_fragment);
    if (outcome.document != nullptr) {
        statement.bind_text(at(9), outcome.document->document.identity);
    } else {
        statement.bind_null(at(9));
    }
    statement.bind_unsigned_or_null(at(10), outcome.section);
    statement.bind_text(at(11), graph::text_of(outcome.status));
    // A kind whose text is empty is stored as null, not as an empty string.
    statement.bind_text_or_null(at(12),
                                link_optional_text(markdown::text_of(link.relationship_kind)));
    // From here on the offset lags the place in the row by one more: offset 13 is the fifteenth
    // value, as the literal before it takes no parameter.
    statement.bind_text(at(13), link.raw_source);
    statement.bind_unsigned(at(14), link.source_line);
    statement.bind_unsigned(at(15), link.range.start_byte);
    statement.bind_unsigned(at(16), link.range.end_byte);
    statement.bind_unsigned(at(17), link.range.start_line);
    statement.bind_unsigned(at(18), link.range.end_line);
}

}  // namespace

Result<void> prepare_link_rows(platform::sqlite::Connection& connection) {
    return MultiRowInsert<LinkRowTable>::prepare(connection);
}

Result<std::uint64_t> insert_links(platform::sqlite::Connection& connection,
                                   std::span<const corpus::CorpusDocument> documents,
                                   const graph::PackedLinks& links,
                                   std::span<const graph::LinkOutcome> outcomes,
                                   const DocumentIdentities* written) {
    MultiRowInsert<LinkRowTable> writer(connection, written);
    // The set of written documents stays as it is while the links go in, so each document is
    // looked up once, not once for every link from or to it.
    std::vector<unsigned char> was_written;
    if (written != nullptr) {
        was_written.reserve(documents.size());
        for (const corpus::CorpusDocument& document : documents) {
            was_written.push_back(written->contains(document.document.identity) ? 1 : 0);
        }
    }
    // Called only when `written` is given. A link that leads to no document refers to nothing that
    // could be missing, so it passes.
    const auto target_written = [&](const corpus::CorpusDocument* target) {
        if (target == nullptr) {
            return true;
        }
        // Outcomes point into the corpus of these documents; any other target is looked up.
        const corpus::CorpusDocument* first = documents.data();
        // The function objects order even pointers into unrelated arrays, which the built-in
        // operators do not promise. A target at `first + 2` reads entry 2; the end pointer itself
        // is outside.
        if (std::less_equal<>()(first, target) && std::less<>()(target, first + documents.size())) {
            return was_written[static_cast<std::size_t>(target - first)] != 0;
        }
        return written->contains(target->document.identity);
    };
    // Runs on across documents and is never reset: if the first document has 3 links, the second
    // starts at outcome 3.
    std::size_t next = 0;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const std::string& identity = documents[i].document.identity;
        const bool source_written = written == nullptr || was_written[i] != 0;
        graph::PackedLinks::Cursor cursor = links.links_of(i);
        for (graph::LinkView link; cursor.next(link);) {
            // Tested before the outcome is read. Returning here skips `finish`, though statements
            // that were already full may have run.
            if (next == outcomes.size()) {
                return failure(MemoryIndexError::missing_graph_link(identity, link.ordinal));
            }
            const graph::LinkOutcome& outcome = outcomes[next++];
            // The null test comes first because `was_written` is empty without a set; a source
            // that is not written settles the answer without looking at the target.
            const bool refers_to_written =
                written == nullptr || (source_written && target_written(outcome.document));
            if (auto added = writer.add({identity, link, &outcome, refers_to_written}); !added) {
                return failure(std::move(added).error());
            }
        }
    }
    // Writes the rows still buffered, which did not fill a statement; the count is taken only
    // after this succeeds.
    if (auto done = writer.finish(); !done) {
        return failure(std::move(done).error());
    }
    return writer.rows();
}

Result<std::uint64_t> insert_links(platform::sqlite::Connection& connection,
                                   std::span<const corpus::CorpusDocument> documents,
                                   std::span<const graph::LinkOutcome> outcomes) {
    // The packed links are a temporary that lives until the call returns, so the buffered rows can
    // view it through `finish`.
    return insert_links(connection, documents, graph::PackedLinks::of(documents), outcomes);
}

}  // namespace tovra::memory::engine::publication::detail
