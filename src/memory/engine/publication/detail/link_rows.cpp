#include "memory/engine/publication/detail/link_rows.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/multi_row_insert.hpp"
#include "memory/markdown/section_locator.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using markdown::MarkdownLink;
using platform::sqlite::Statement;

std::optional<std::string_view> link_optional_text(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

// One buffered link row: the link, its document's identity, its section and its outcome.
struct LinkRow {
    std::string_view identity;
    const MarkdownLink* link = nullptr;
    const graph::LinkOutcome* outcome = nullptr;
    std::optional<std::uint64_t> section;
};

struct LinkRowTable {
    using Row = LinkRow;
    static constexpr std::string_view kTable = "links";
    static constexpr int kColumns = 20;
    static constexpr std::size_t kRowsPerStatement = kLinksPerStatement;
    static constexpr std::string_view kPrepare = "prepare link insertion";
    static constexpr std::string_view kExecute = "insert link";
    static void bind(Statement& statement, int first, const LinkRow& row);
    static bool refers_to(const LinkRow& row, const DocumentIdentities& written) {
        const corpus::CorpusDocument* target = row.outcome->document;
        return written.contains(row.identity) &&
               (target == nullptr || written.contains(target->document.identity));
    }
};

void LinkRowTable::bind(Statement& statement, int first, const LinkRow& row) {
    const MarkdownLink& link = *row.link;
    const graph::LinkOutcome& outcome = *row.outcome;
    const auto at = [first](int column) { return first + column; };
    statement.bind_text(at(0), row.identity);
    statement.bind_unsigned(at(1), link.ordinal);
    statement.bind_unsigned_or_null(at(2), row.section);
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
    statement.bind_text_or_null(at(12),
                                link_optional_text(markdown::text_of(link.relationship_kind)));
    statement.bind_flag(at(13), true);
    statement.bind_text(at(14), link.raw_source);
    statement.bind_unsigned(at(15), link.source_line);
    statement.bind_unsigned(at(16), link.range.start_byte);
    statement.bind_unsigned(at(17), link.range.end_byte);
    statement.bind_unsigned(at(18), link.range.start_line);
    statement.bind_unsigned(at(19), link.range.end_line);
}

}  // namespace

void append_link_sections(const markdown::ParsedMarkdown& parsed,
                          std::vector<std::optional<std::uint64_t>>& sections) {
    if (parsed.links.empty()) {
        return;
    }
    const markdown::SectionLocator locator(parsed);
    for (const MarkdownLink& link : parsed.links) {
        sections.push_back(locator.locate(link.range.start_byte));
    }
}

Result<std::uint64_t> insert_links(platform::sqlite::Connection& connection,
                                   std::span<const corpus::CorpusDocument> documents,
                                   std::span<const graph::LinkOutcome> outcomes,
                                   std::span<const std::optional<std::uint64_t>> sections,
                                   const DocumentIdentities* written) {
    MultiRowInsert<LinkRowTable> writer(connection, written);
    std::size_t next = 0;
    for (const auto& document : documents) {
        if (!document.parsed || document.parsed->links.empty()) {
            continue;
        }
        const std::string& identity = document.document.identity;
        for (const MarkdownLink& link : document.parsed->links) {
            if (next == outcomes.size() || next == sections.size()) {
                return failure(MemoryIndexError::missing_graph_link(identity, link.ordinal));
            }
            const std::size_t at = next++;
            if (auto added = writer.add({identity, &link, &outcomes[at], sections[at]}); !added) {
                return failure(std::move(added).error());
            }
        }
    }
    if (auto done = writer.finish(); !done) {
        return failure(std::move(done).error());
    }
    return writer.rows();
}

Result<std::uint64_t> insert_links(platform::sqlite::Connection& connection,
                                   std::span<const corpus::CorpusDocument> documents,
                                   std::span<const graph::LinkOutcome> outcomes) {
    std::vector<std::optional<std::uint64_t>> sections;
    for (const auto& document : documents) {
        if (document.parsed) {
            append_link_sections(*document.parsed, sections);
        }
    }
    return insert_links(connection, documents, outcomes, sections);
}

}  // namespace tovra::memory::engine::publication::detail
