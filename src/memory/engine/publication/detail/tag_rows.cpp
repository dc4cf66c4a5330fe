/*
 * Writes the tags of a batch of parsed documents to the `tags` table through one `MultiRowInsert`
 * buffer shared by all the documents. `insert_tags` pairs each tag with its document's identity
 * and its section, and `TagRowTable` describes how such a row is bound. The buffered rows refer to
 * the batch's parsed content, which must stay in place until `finish` has returned.
 */
#include "memory/engine/publication/detail/tag_rows.hpp"

#include <optional>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/multi_row_insert.hpp"
#include "memory/markdown/section_locator.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using platform::sqlite::Statement;

// One buffered tag row: the tag, its document's identity and its section.
struct TagRow {
    std::string_view identity;
    // Borrowed from the parsed document, not owned.
    const markdown::MarkdownTag* tag = nullptr;
    std::optional<std::uint64_t> section;
};

struct TagRowTable {
    using Row = TagRow;
    static constexpr std::string_view kTable = "tags";
    static constexpr int kColumns = 10;
    // With 10 columns a full statement carries 1000 parameters.
    static constexpr std::size_t kRowsPerStatement = kTagsPerStatement;
    static constexpr std::string_view kPrepare = "prepare tag insertion";
    static constexpr std::string_view kExecute = "insert tag";
    static void bind(Statement& statement, int first, const TagRow& row);
    static bool refers_to(const TagRow& row, const DocumentIdentities& written) {
        return written.contains(row.identity);
    }
};

void TagRowTable::bind(Statement& statement, int first, const TagRow& row) {
    const markdown::MarkdownTag& tag = *row.tag;
    // Columns count from 0 here, so `at(0)` is `first` itself; in a statement's second row `first`
    // is 11 and `at(2)` is parameter 13.
    const auto at = [first](int column) { return first + column; };
    statement.bind_text(at(0), row.identity);
    statement.bind_unsigned(at(1), tag.ordinal);
    // Null when the locator finds no section for the tag's start.
    statement.bind_unsigned_or_null(at(2), row.section);
    statement.bind_text(at(3), tag.name);
    statement.bind_text(at(4), tag.raw_source);
    statement.bind_unsigned(at(5), tag.source_line);
    statement.bind_unsigned(at(6), tag.range.start_byte);
    statement.bind_unsigned(at(7), tag.range.end_byte);
    statement.bind_unsigned(at(8), tag.range.start_line);
    statement.bind_unsigned(at(9), tag.range.end_line);
}

}  // namespace

Result<void> prepare_tag_rows(platform::sqlite::Connection& connection) {
    // Goes through the same row table as `insert_tags`, so a change to the table name, column
    // count or statement size reaches both.
    return MultiRowInsert<TagRowTable>::prepare(connection);
}

Result<std::uint64_t> insert_tags(platform::sqlite::Connection& connection,
                                  std::span<const BatchDocument> batch,
                                  const DocumentIdentities* written) {
    MultiRowInsert<TagRowTable> writer(connection, written);
    for (const BatchDocument& document : batch) {
        // Spares building a section locator for a document that has nothing to look up.
        if (document.parsed->tags.empty()) {
            continue;
        }
        const markdown::SectionLocator sections(*document.parsed);
        for (const auto& tag : document.parsed->tags) {
            // Only the tag's first byte decides its section; its end plays no part.
            if (auto added =
                    writer.add({document.identity, &tag, sections.locate(tag.range.start_byte)});
                !added) {
                return failure(std::move(added).error());
            }
        }
    }
    // Writes the last, partly filled statement before the rows are counted.
    if (auto done = writer.finish(); !done) {
        return failure(std::move(done).error());
    }
    return writer.rows();
}

}  // namespace tovra::memory::engine::publication::detail
