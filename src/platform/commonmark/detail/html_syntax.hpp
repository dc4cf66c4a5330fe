#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace tovra::platform::commonmark::detail {

// Raw HTML as markdown recognises it: tags, comments, processing instructions, declarations
// and CDATA sections, in inline content and at the start of HTML blocks.

// Remembers, for the constructs whose end is searched for, from where on no end exists, so
// that repeated attempts in one text take linear time.
struct HtmlScanMemo {
    static constexpr std::uint32_t kUnknown = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t no_comment_end_after = kUnknown;
    std::uint32_t no_instruction_end_after = kUnknown;
    std::uint32_t no_declaration_end_after = kUnknown;
    std::uint32_t no_cdata_end_after = kUnknown;
};

// The end (position after the final `>`) of the HTML construct at `pos` (a `<`), if any.
std::optional<std::uint32_t> scan_inline_html(std::string_view text, std::uint32_t pos,
                                              HtmlScanMemo& memo);

// Which of the seven HTML block start conditions the line (from its first non-space) meets;
// 0 when none. Condition 7 is not tested when `may_interrupt_paragraph` is false.
int html_block_start(std::string_view line, bool may_interrupt_paragraph);

// Whether the line meets the end condition of blocks opened by condition 1 to 5.
bool html_block_ends(std::string_view line, int condition);

}  // namespace tovra::platform::commonmark::detail
