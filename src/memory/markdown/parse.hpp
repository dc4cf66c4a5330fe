#pragma once

#include <string>
#include <string_view>

#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown {

// Parses one memory document (CommonMark with tables, footnotes, strikethrough, task lists,
// heading attributes, alert block quotes and definition lists, plus wiki links, embeds, bare web
// addresses and tags) into its headings, sections, list items, code blocks, links and tags.
// Accepts every text and keeps no state: any number of threads may parse at once.
ParsedMarkdown parse(std::string_view text);

// The same for a text the caller gives up: it becomes the result's `raw_markdown` without a copy.
ParsedMarkdown parse_owned(std::string text);

}  // namespace tovra::memory::markdown
