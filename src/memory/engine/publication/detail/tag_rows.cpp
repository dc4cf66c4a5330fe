#include "memory/engine/publication/detail/tag_rows.hpp"

#include "memory/engine/errors.hpp"
#include "memory/markdown/section_locator.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

constexpr std::string_view kInsertTag =
    "INSERT INTO tags VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";

}  // namespace

Result<std::uint64_t> insert_tags(platform::sqlite::Connection& connection,
                                  std::span<const BatchDocument> batch) {
    auto prepared = connection.cached(kInsertTag);
    if (!prepared) {
        return sqlite_failure("prepare tag insertion", std::move(prepared).error());
    }
    platform::sqlite::Statement& statement = *prepared.value();
    std::uint64_t rows = 0;
    for (const BatchDocument& document : batch) {
        if (document.parsed->tags.empty()) {
            continue;
        }
        const markdown::SectionLocator sections(*document.parsed);
        for (const auto& tag : document.parsed->tags) {
            statement.bind_text(1, document.identity);
            statement.bind_unsigned(2, tag.ordinal);
            statement.bind_unsigned_or_null(3, sections.locate(tag.range.start_byte));
            statement.bind_text(4, tag.name);
            statement.bind_text(5, tag.raw_source);
            statement.bind_unsigned(6, tag.source_line);
            statement.bind_unsigned(7, tag.range.start_byte);
            statement.bind_unsigned(8, tag.range.end_byte);
            statement.bind_unsigned(9, tag.range.start_line);
            statement.bind_unsigned(10, tag.range.end_line);
            if (auto done = statement.execute(); !done) {
                return sqlite_failure("insert tag", std::move(done).error());
            }
            ++rows;
        }
    }
    return rows;
}

}  // namespace tovra::memory::engine::publication::detail
