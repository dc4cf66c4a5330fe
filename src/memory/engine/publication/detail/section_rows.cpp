#include "memory/engine/publication/detail/section_rows.hpp"

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/row_values.hpp"
#include "memory/markdown/section_locator.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using markdown::MarkdownHeading;
using markdown::ParsedMarkdown;
using markdown::SourceRange;
using platform::sqlite::Statement;

constexpr std::string_view kInsertSection =
    "INSERT INTO sections VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
    "?15, ?16)";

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
    if (ordinal >= 1 && ordinal <= headings.size() && headings[ordinal - 1].ordinal == ordinal) {
        return &headings[ordinal - 1];
    }
    for (const auto& heading : headings) {
        if (heading.ordinal == ordinal) {
            return &heading;
        }
    }
    return nullptr;
}

Result<void> insert_preamble(Statement& statement, const BatchDocument& document,
                             const SourceRange& range) {
    const ParsedMarkdown& parsed = *document.parsed;
    std::string heading_path;
    for (const auto& heading : parsed.headings) {
        if (heading.level == 1) {
            heading_path = joined_heading_path(heading.heading_path);
            break;
        }
    }
    statement.bind_text(1, document.identity);
    statement.bind_int(2, 0);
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

Result<void> insert_section(Statement& statement, const BatchDocument& document,
                            const markdown::MarkdownSection& section) {
    const MarkdownHeading* heading = opening_heading(*document.parsed, section.heading_ordinal);
    const std::string heading_path = joined_heading_path(section.heading_path);
    statement.bind_text(1, document.identity);
    statement.bind_unsigned(2, section.ordinal);
    statement.bind_unsigned(3, section.heading_ordinal);
    if (heading != nullptr) {
        statement.bind_unsigned(4, heading->level);
        statement.bind_text(5, heading->text);
        statement.bind_text(6, heading->slug);
        const std::string_view kind = markdown::text_of(heading->semantic_kind);
        statement.bind_text_or_null(8, kind.empty() ? std::nullopt : std::optional(kind));
        statement.bind_text_or_null(9, heading->phase_key);
        statement.bind_text_or_null(10, heading->phase_title);
    } else {
        for (int index : {4, 5, 6, 8, 9, 10}) {
            statement.bind_null(index);
        }
    }
    statement.bind_text(7, heading_path);
    statement.bind_text(11, section.raw_markdown);
    statement.bind_text(12, section.plain_text);
    bind_range(statement, section.range);
    auto done = statement.execute();
    if (!done) {
        return sqlite_failure("insert authored section", std::move(done).error());
    }
    return {};
}

}  // namespace

Result<std::uint64_t> insert_sections(platform::sqlite::Connection& connection,
                                      std::span<const BatchDocument> batch,
                                      const DocumentIdentities* written) {
    auto prepared = connection.cached(kInsertSection);
    if (!prepared) {
        return sqlite_failure("prepare section insertion", std::move(prepared).error());
    }
    Statement& statement = *prepared.value();
    std::uint64_t rows = 0;
    for (const BatchDocument& document : batch) {
        if (const auto range = markdown::preamble_range(*document.parsed)) {
            if (auto done = insert_preamble(statement, document, *range); !done) {
                return failure(std::move(done).error());
            }
            if (auto checked =
                    check_document_reference(written, document.identity, "insert preamble section");
                !checked) {
                return failure(std::move(checked).error());
            }
            ++rows;
        }
        for (const auto& section : document.parsed->sections) {
            if (auto done = insert_section(statement, document, section); !done) {
                return failure(std::move(done).error());
            }
            if (auto checked =
                    check_document_reference(written, document.identity, "insert authored section");
                !checked) {
                return failure(std::move(checked).error());
            }
            ++rows;
        }
    }
    return rows;
}

}  // namespace tovra::memory::engine::publication::detail
