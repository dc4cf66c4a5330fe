#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/commonmark/models.hpp"

namespace tovra::memory::markdown::detail {

// Gathers the words a reader sees from a fragment's events, one block per line: text, inline
// code and footnote labels; "[x] " or "[ ] " for a task-list marker; a line break at the end of
// a paragraph, heading, code block, list item, table head or row, and at breaks and rules. Markup,
// destinations and HTML leave nothing.
class PlainTextPass {
  public:
    // With `marks`, the pass also notes where the gathered text stands at the start and at the
    // end of every heading outside any container, so that `take_between` can give the plain text
    // of the source between two such places without parsing it again.
    explicit PlainTextPass(bool marks = false) : marking_(marks) {}

    void on(const platform::commonmark::Event& event);

    // The gathered text with every line trimmed, blank lines dropped and the whole trimmed.
    std::string take() const;

    // What `plain_text` gives for the source bytes from `start` to `end` of the text of
    // `length` bytes that was walked, when both are noted places (0 and `length` always are):
    // such a fragment, parsed on its own, opens and closes the blocks the whole text has there.
    // Nothing when either is not, or when the text defines link references or footnotes (a
    // fragment parsed on its own would not see them): `plain_text` of the fragment then gives
    // it. `defines` tells whether the text may hold such a definition.
    std::optional<std::string> take_between(std::uint64_t start, std::uint64_t end,
                                            std::uint64_t length, bool defines) const;

  private:
    struct Mark {
        std::uint64_t offset;  // in the source
        std::size_t gathered;  // the size of the gathered text there
    };

    void end_line();
    void mark(std::uint64_t offset);
    std::optional<std::size_t> gathered_at(std::uint64_t offset, std::uint64_t length) const;

    std::string buffer_;
    bool marking_ = false;
    std::size_t depth_ = 0;    // elements open
    std::vector<Mark> marks_;  // by offset, ascending
};

// Whether a text may define link references or footnotes: a definition's label ends in "]:".
bool may_define_references(std::string_view text);

// The plain text of a markdown fragment, parsed on its own.
std::string plain_text(std::string_view markdown);

}  // namespace tovra::memory::markdown::detail
