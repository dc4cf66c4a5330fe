#pragma once

#include <memory>
#include <string_view>

#include "platform/commonmark/models.hpp"

namespace tovra::platform::commonmark {

namespace detail {
struct ParserState;
}

// A pull parser over one markdown text: CommonMark plus the extensions `options` switches on.
//
// The constructor reads the block structure of the whole text (link reference definitions may
// come after their use); each call of `next` then yields the following event, parsing inline
// content one block at a time. Every text is accepted: invalid UTF-8 passes through as bytes, NUL
// becomes U+FFFD, and nesting deeper than `kMaxBlockNesting` containers is read as text. The
// time taken is linear in the length of the text, and so is what it produces: reference links
// expand at most max(text length, 100,000) bytes of destinations and titles in all, and later
// references stay literal text; table rows with fewer cells than their header are padded with
// empty cells, at most as many in all as the text has bytes, and later short rows keep only the
// cells they write. Texts of 4 GiB or more are read up to their last byte below 4 GiB.
//
// Separate parsers may run on separate threads at once. A thread keeps the emptied lists of the
// last parser it ended (after a text of at most 64 KiB) for the next one it starts, so that many
// small texts do not each grow them anew; those of larger texts are kept while a
// `KeepWorkspaces` lives.
class Parser {
  public:
    static constexpr unsigned kMaxBlockNesting = 100;

    explicit Parser(std::string_view text, Options options = Options::memory_dialect());
    ~Parser();
    Parser(Parser&&) noexcept;
    Parser& operator=(Parser&&) noexcept;

    // The next event, or nullptr at the end. The event stays valid until the next call; the views
    // it holds stay valid as long as the parser.
    const Event* next();

    // The blocks of the text by kind, counted over the block structure that the constructor
    // read, so that a reader can make room for its records before the first event. Each block
    // makes one start event, but for a paragraph of link reference definitions alone (a block
    // without events) and the cells that pad a short table row (events without blocks).
    BlockCounts block_counts() const;

  private:
    std::unique_ptr<detail::ParserState> state_;
};

}  // namespace tovra::platform::commonmark
