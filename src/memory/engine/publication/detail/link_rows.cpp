#include "memory/engine/publication/detail/link_rows.hpp"

#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/markdown/section_locator.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using markdown::MarkdownLink;
using platform::sqlite::Statement;

constexpr std::string_view kInsertLink =
    "INSERT INTO links VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
    "?16, ?17, ?18, ?19, ?20)";

std::optional<std::string_view> optional_text(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

void bind_link(Statement& statement, std::string_view identity, const MarkdownLink& link,
               const graph::LinkOutcome& outcome, const markdown::SectionLocator& sections) {
    statement.bind_text(1, identity);
    statement.bind_unsigned(2, link.ordinal);
    statement.bind_unsigned_or_null(3, sections.locate(link.range.start_byte));
    statement.bind_unsigned_or_null(4, link.list_item_ordinal);
    statement.bind_text(5, markdown::text_of(link.syntax_kind));
    statement.bind_text(6, link.target);
    statement.bind_text_or_null(7, link.alias);
    statement.bind_text_or_null(8, link.display_text);
    statement.bind_text_or_null(9, link.heading_fragment);
    if (outcome.document != nullptr) {
        statement.bind_text(10, outcome.document->document.identity);
    } else {
        statement.bind_null(10);
    }
    statement.bind_unsigned_or_null(11, outcome.section);
    statement.bind_text(12, graph::text_of(outcome.status));
    statement.bind_text_or_null(13, optional_text(markdown::text_of(link.relationship_kind)));
    statement.bind_flag(14, true);
    statement.bind_text(15, link.raw_source);
    statement.bind_unsigned(16, link.source_line);
    statement.bind_unsigned(17, link.range.start_byte);
    statement.bind_unsigned(18, link.range.end_byte);
    statement.bind_unsigned(19, link.range.start_line);
    statement.bind_unsigned(20, link.range.end_line);
}

}  // namespace

Result<std::uint64_t> insert_links(platform::sqlite::Connection& connection,
                                   std::span<const corpus::CorpusDocument> documents,
                                   std::span<const graph::LinkOutcome> outcomes) {
    auto prepared = connection.cached(kInsertLink);
    if (!prepared) {
        return sqlite_failure("prepare link insertion", std::move(prepared).error());
    }
    Statement& statement = *prepared.value();
    std::uint64_t rows = 0;
    for (const auto& document : documents) {
        if (!document.parsed || document.parsed->links.empty()) {
            continue;
        }
        const std::string& identity = document.document.identity;
        const markdown::SectionLocator sections(*document.parsed);
        for (const MarkdownLink& link : document.parsed->links) {
            if (rows == outcomes.size()) {
                return failure(MemoryIndexError::missing_graph_link(identity, link.ordinal));
            }
            bind_link(statement, identity, link, outcomes[rows], sections);
            if (auto done = statement.execute(); !done) {
                return sqlite_failure("insert link", std::move(done).error());
            }
            ++rows;
        }
    }
    return rows;
}

}  // namespace tovra::memory::engine::publication::detail
