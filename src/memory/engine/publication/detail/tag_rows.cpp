#include "memory/engine/publication/detail/tag_rows.hpp"

#include <optional>
#include <string>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/markdown/section_locator.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using platform::sqlite::Statement;

constexpr int kTagColumns = 10;
constexpr std::string_view kTagRowGroup = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// "INSERT INTO tags VALUES (?, ...), (?, ...)" with one group per row.
std::string tag_statement_text(std::size_t rows) {
    std::string text = "INSERT INTO tags VALUES ";
    text.reserve(text.size() + rows * (kTagRowGroup.size() + 2));
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += kTagRowGroup;
    }
    return text;
}

// One buffered tag row: the tag, its document's identity and its section.
struct TagRow {
    std::string_view identity;
    const markdown::MarkdownTag* tag = nullptr;
    std::optional<std::uint64_t> section;
};

void bind_tag(Statement& statement, int first, const TagRow& row) {
    const markdown::MarkdownTag& tag = *row.tag;
    const auto at = [first](int column) { return first + column; };
    statement.bind_text(at(0), row.identity);
    statement.bind_unsigned(at(1), tag.ordinal);
    statement.bind_unsigned_or_null(at(2), row.section);
    statement.bind_text(at(3), tag.name);
    statement.bind_text(at(4), tag.raw_source);
    statement.bind_unsigned(at(5), tag.source_line);
    statement.bind_unsigned(at(6), tag.range.start_byte);
    statement.bind_unsigned(at(7), tag.range.end_byte);
    statement.bind_unsigned(at(8), tag.range.start_line);
    statement.bind_unsigned(at(9), tag.range.end_line);
}

// Writes the buffered rows with one statement; `full` is the text for a full buffer.
Result<void> append_tags(platform::sqlite::Connection& connection, const std::string& full,
                         std::span<const TagRow> rows) {
    const std::string partial =
        rows.size() == kTagsPerStatement ? std::string() : tag_statement_text(rows.size());
    auto prepared = connection.cached(partial.empty() ? full : partial);
    if (!prepared) {
        return sqlite_failure("prepare tag insertion", std::move(prepared).error());
    }
    Statement& statement = *prepared.value();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bind_tag(statement, static_cast<int>(i) * kTagColumns + 1, rows[i]);
    }
    if (auto done = statement.execute(); !done) {
        return sqlite_failure("insert tag", std::move(done).error());
    }
    return {};
}

}  // namespace

Result<std::uint64_t> insert_tags(platform::sqlite::Connection& connection,
                                  std::span<const BatchDocument> batch) {
    const std::string full = tag_statement_text(kTagsPerStatement);
    std::vector<TagRow> buffer;
    buffer.reserve(kTagsPerStatement);
    std::uint64_t rows = 0;
    const auto flush = [&]() -> Result<void> {
        if (auto done = append_tags(connection, full, buffer); !done) {
            return done;
        }
        rows += buffer.size();
        buffer.clear();
        return {};
    };
    for (const BatchDocument& document : batch) {
        if (document.parsed->tags.empty()) {
            continue;
        }
        const markdown::SectionLocator sections(*document.parsed);
        for (const auto& tag : document.parsed->tags) {
            buffer.push_back({document.identity, &tag, sections.locate(tag.range.start_byte)});
            if (buffer.size() == kTagsPerStatement) {
                if (auto done = flush(); !done) {
                    return failure(std::move(done).error());
                }
            }
        }
    }
    if (!buffer.empty()) {
        if (auto done = flush(); !done) {
            return failure(std::move(done).error());
        }
    }
    return rows;
}

}  // namespace tovra::memory::engine::publication::detail
