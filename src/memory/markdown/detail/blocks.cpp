/*
 * Builds one record per code block out of parser events: a start event opens a pending block, text
 * events append to its code, and the end event completes it and moves it to the list. Events that
 * arrive while no block is pending leave no trace. Since take() moves the list out, it belongs
 * after the walk, as extract_code_blocks does it.
 */
#include "memory/markdown/detail/blocks.hpp"

#include "memory/markdown/detail/event_walk.hpp"
#include "memory/markdown/detail/inline_text.hpp"
#include "memory/markdown/detail/source_text.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::markdown::detail {

namespace commonmark = platform::commonmark;
namespace unicode = platform::text;

namespace {

// Cuts the info string at its first white space, so "rust ignore" gives "rust"; without an info
// string there is no language either. Stepping by whole code points lets white space beyond ASCII
// end the word too.
std::optional<std::string> first_word(const std::optional<std::string>& info) {
    if (!info) {
        return std::nullopt;
    }
    std::size_t end = 0;
    while (end < info->size()) {
        const unicode::DecodedCodePoint character = unicode::decode_code_point(*info, end);
        if (unicode::is_white_space(character.value)) {
            break;
        }
        end += character.length;
    }
    return info->substr(0, end);
}

}  // namespace

void CodeBlockPass::on(const commonmark::Event& event) {
    if (is_start(event, commonmark::Container::code_block)) {
        open_.emplace();
        open_->range = event.range;
        open_->block.indented = event.code_block_kind == commonmark::CodeBlockKind::indented;
        const std::string_view info = unicode::trim(event.info);
        // A blank info string is left unset rather than stored empty, which in turn leaves the
        // language unset.
        if (!open_->block.indented && !info.empty()) {
            open_->block.info_string = std::string(info);
        }
    } else if (is_end(event, commonmark::Container::code_block)) {
        if (open_) {
            finish();
        }
    } else if (open_ && event.kind == commonmark::EventKind::text) {
        open_->block.code.append(event.text);
    }
}

void CodeBlockPass::finish() {
    MarkdownCodeBlock& block = open_->block;
    block.language = first_word(block.info_string);
    block.range = index_.source_range(open_->range.start, open_->range.end);
    // The raw text is cut by the block's source range, so that range has to be set first.
    block.raw_markdown = source_text(text_, block.range);
    block.ordinal = blocks_.size() + 1;
    block.source_line = block.range.start_line;
    blocks_.push_back(std::move(block));
    open_.reset();
}

std::vector<MarkdownCodeBlock> extract_code_blocks(std::string_view text, const LineIndex& index) {
    CodeBlockPass pass(text, index);
    walk_events(text, pass);
    return pass.take();
}

}  // namespace tovra::memory::markdown::detail
