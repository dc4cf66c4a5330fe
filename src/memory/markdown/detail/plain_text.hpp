#pragma once

#include <string>
#include <string_view>

#include "platform/commonmark/models.hpp"

namespace tovra::memory::markdown::detail {

// Gathers the words a reader sees from a fragment's events, one block per line: text, inline
// code and footnote labels; "[x] " or "[ ] " for a task-list marker; a line break at the end of
// a paragraph, heading, code block, list item, table head or row, and at breaks and rules. Markup,
// destinations and HTML leave nothing.
class PlainTextPass {
  public:
    void on(const platform::commonmark::Event& event);

    // The gathered text with every line trimmed, blank lines dropped and the whole trimmed.
    std::string take() const;

  private:
    void end_line();

    std::string buffer_;
};

// The plain text of a markdown fragment, parsed on its own.
std::string plain_text(std::string_view markdown);

}  // namespace tovra::memory::markdown::detail
