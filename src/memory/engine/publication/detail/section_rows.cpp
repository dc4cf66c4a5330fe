/*
 * Writes the rows of the 16-column `sections` table for a batch of parsed documents.
 * `insert_sections` walks the batch in order with two writers: a cached one-row statement for
 * preambles and a `MultiRowInsert` buffer for authored sections. The buffer is finished before
 * each preamble and once more at the end, which keeps the rows in document order. Both writers
 * share one column layout, so `insert_preamble`, `bind_range` and `AuthoredRowTable::bind` have to
 * change together. Buffered rows point into the batch, whose parsed content must therefore stay in
 * place until the last `finish`.
 */
#include "memory/engine/publication/detail/section_rows.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/multi_row_insert.hpp"
#include "memory/engine/publication/detail/row_values.hpp"
#include "memory/markdown/heading_path.hpp"
#include "memory/markdown/section_locator.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using markdown::MarkdownHeading;
using markdown::ParsedMarkdown;
using markdown::SourceRange;
using platform::sqlite::Statement;

// The columns are not named, so the parameters follow the table's column order; a column added to
// `sections` shifts the numbers used here and in `AuthoredRowTable`.
constexpr std::string_view kInsertSection =
    "INSERT INTO sections VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
    "?15, ?16)";

// Binds by fixed parameter number, which suits only the one-row statement; rows of a multi-row
// statement shift their numbers by `first`.
void bind_range(Statement& statement, const SourceRange& range) {
    statement.bind_unsigned(13, range.start_byte);
    statement.bind_unsigned(14, range.end_byte);
    statement.bind_unsigned(15, range.start_line);
    statement.bind_unsigned(16, range.end_line);
}

// The first heading with the ordinal. Ordinals run 1..n in heading order, so it normally sits at
// index ordinal - 1.
const MarkdownHeading* opening_heading(const ParsedMarkdown& parsed, std::uint64_t ordinal) {
    const auto& headings = parsed.headings;
    // The test for 1 comes first because an ordinal of 0 would wrap in `ordinal - 1`. The heading
    // found is compared as well: ordinal 3 looks at index 2, and if that heading carries another
    // ordinal the scan below decides.
    if (ordinal >= 1 && ordinal <= headings.size() && headings[ordinal - 1].ordinal == ordinal) {
        return &headings[ordinal - 1];
    }
    for (const auto& heading : headings) {
        if (heading.ordinal == ordinal) {
            return &heading;
        }
    }
    // Not an error: the section is still written, with its heading columns null and an empty
    // heading path.
    return nullptr;
}

Result<void> insert_preamble(Statement& statement, const BatchDocument& document,
                             const SourceRange& range) {
    const ParsedMarkdown& parsed = *document.parsed;
    std::string heading_path;
    // No heading opens a preamble, so it takes the path of the document's first level 1 heading.
    // Without one the path stays empty text, not null.
    for (const auto& heading : parsed.headings) {
        if (heading.level == 1) {
            heading_path = joined_heading_path(markdown::heading_path(parsed.headings, heading));
            break;
        }
    }
    statement.bind_text(1, document.identity);
    statement.bind_int(2, 0);
    // Columns 3 to 6 (heading ordinal, level, text, slug) and 8 to 10 (semantic kind, phase key,
    // phase title) describe an opening heading. They are bound to null explicitly, so that each
    // execution of the shared statement sets all 16 parameters.
    for (int index = 3; index <= 6; ++index) {
        statement.bind_null(index);
    }
    statement.bind_text(7, heading_path);
    for (int index = 8; index <= 10; ++index) {
        statement.bind_null(index);
    }
    statement.bind_text(11, parsed.preamble_markdown);
    statement.bind_text(12, parsed.preamble_plain_text);
    bind_range(statement, range);
    auto done = statement.execute();
    if (!done) {
        return sqlite_failure("insert preamble section", std::move(done).error());
    }
    return {};
}

// One buffered authored section row: the section, the heading that opens it (none when its
// ordinal names no heading) and its heading path joined.
struct AuthoredRow {
    // A view into the batch document, like the two pointers below; only the joined path is owned,
    // since it is built for this row.
    std::string_view identity;
    const markdown::MarkdownSection* section = nullptr;
    const MarkdownHeading* heading = nullptr;
    std::string heading_path;
};

// Authored sections go in multi-row statements of their own, so that a failure still names the
// kind of section; a document's authored sections follow its preamble row, so they come in runs
// of a few rows, which the small remainder sizes take in one to three statements.
struct AuthoredRowTable {
    using Row = AuthoredRow;
    static constexpr std::string_view kTable = "sections";
    // Must equal the number of parameters `bind` sets for a row; a full statement thus carries 16
    // * 16 = 256 parameters.
    static constexpr int kColumns = 16;
    static constexpr std::size_t kRowsPerStatement = 16;
    // Ending in 1, the sizes can make up any remainder below 16: 13 rows are 8 + 4 + 1.
    static constexpr std::size_t kRemainderRows[] = {8, 4, 2, 1};
    static constexpr std::string_view kPrepare = "prepare section insertion";
    static constexpr std::string_view kExecute = "insert authored section";
    static void bind(Statement& statement, int first, const AuthoredRow& row);
    static bool refers_to(const AuthoredRow& row, const DocumentIdentities& written) {
        return written.contains(row.identity);
    }
};

void AuthoredRowTable::bind(Statement& statement, int first, const AuthoredRow& row) {
    const markdown::MarkdownSection& section = *row.section;
    const MarkdownHeading* heading = row.heading;
    // `first` is the parameter of the row's column 1, and columns count from 1 as in
    // `kInsertSection`. For the second row of a statement `first` is 17, so column 13 is parameter
    // 29.
    const auto at = [first](int column) { return first + column - 1; };
    statement.bind_text(at(1), row.identity);
    statement.bind_unsigned(at(2), section.ordinal);
    statement.bind_unsigned(at(3), section.heading_ordinal);
    if (heading != nullptr) {
        statement.bind_unsigned(at(4), heading->level);
        statement.bind_text(at(5), heading->text);
        statement.bind_text(at(6), heading->slug);
        // An empty kind text is stored as null, so a null in column 8 means either no opening
        // heading or a heading without a semantic kind.
        const std::string_view kind = markdown::text_of(heading->semantic_kind);
        statement.bind_text_or_null(at(8), kind.empty() ? std::nullopt : std::optional(kind));
        statement.bind_text_or_null(at(9), heading->phase_key);
        statement.bind_text_or_null(at(10), heading->phase_title);
    } else {
        // Column 3 is not among these: it keeps the section's heading ordinal even when no heading
        // has it.
        for (int index : {4, 5, 6, 8, 9, 10}) {
            statement.bind_null(at(index));
        }
    }
    statement.bind_text(at(7), row.heading_path);
    statement.bind_text(at(11), section.raw_markdown);
    statement.bind_text(at(12), section.plain_text);
    statement.bind_unsigned(at(13), section.range.start_byte);
    statement.bind_unsigned(at(14), section.range.end_byte);
    statement.bind_unsigned(at(15), section.range.start_line);
    statement.bind_unsigned(at(16), section.range.end_line);
}

}  // namespace

// Stops at the first error and undoes nothing itself; rows of statements already executed are left
// to the caller's rollback.
Result<std::uint64_t> insert_sections(platform::sqlite::Connection& connection,
                                      std::span<const BatchDocument> batch,
                                      const DocumentIdentities* written) {
    auto prepared = connection.cached(kInsertSection);
    if (!prepared) {
        return sqlite_failure("prepare section insertion", std::move(prepared).error());
    }
    Statement& statement = *prepared.value();
    MultiRowInsert<AuthoredRowTable> authored(connection, written);
    std::uint64_t rows = 0;
    for (const BatchDocument& document : batch) {
        if (const auto range = markdown::preamble_range(*document.parsed)) {
            // The authored sections before it go in first.
            if (auto done = authored.finish(); !done) {
                return failure(std::move(done).error());
            }
            if (auto done = insert_preamble(statement, document, *range); !done) {
                return failure(std::move(done).error());
            }
            // Looked at after the insert, so that an error of the insert itself is the one
            // reported when both would fail.
            if (auto checked =
                    check_document_reference(written, document.identity, "insert preamble section");
                !checked) {
                return failure(std::move(checked).error());
            }
            // Counts preambles only, as `authored` counts its own rows. Two documents with a
            // preamble and three sections each give 2 here and 6 there, 8 in all.
            ++rows;
        }
        for (const auto& section : document.parsed->sections) {
            const MarkdownHeading* heading =
                opening_heading(*document.parsed, section.heading_ordinal);
            // `&section` points at the element in the parsed document, which the loop's reference
            // names; a loop over copies would leave the buffered row dangling.
            AuthoredRow row{document.identity, &section, heading,
                            heading == nullptr ? std::string()
                                               : joined_heading_path(markdown::heading_path(
                                                     document.parsed->headings, *heading))};
            if (auto added = authored.add(std::move(row)); !added) {
                return failure(std::move(added).error());
            }
        }
    }
    // Writes the rows still buffered after the last document; it has to come before
    // `authored.rows()` is read for the result.
    if (auto done = authored.finish(); !done) {
        return failure(std::move(done).error());
    }
    return rows + authored.rows();
}

}  // namespace tovra::memory::engine::publication::detail
