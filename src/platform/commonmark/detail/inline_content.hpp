#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/commonmark/detail/text_arena.hpp"

namespace tovra::platform::commonmark::detail {

// A stretch of the source that belongs to an inline content: [start, end), line ending
// included where one follows inside the content.
struct Piece {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// The text inline parsing reads: the pieces of a block's content joined together (container
// prefixes and stripped indentation left out), with the mapping from its positions back to the
// source. When the pieces lie back to back in the source the text is a view of the source.
class InlineContent {
  public:
    void assign(std::string_view source, const std::vector<Piece>& pieces);
    // The content source[start, end), one piece (start < end).
    void assign_view(std::string_view source, std::uint32_t start, std::uint32_t end) {
        source_ = source;
        contiguous_ = true;
        base_ = start;
        text_ = source.substr(start, end - start);
        readable_ = source.size() - start;
    }

    std::string_view text() const { return text_; }
    // How many bytes from text().data() on may be read: the text and what follows it in the
    // same memory (the rest of the source, or the padding of a joined copy), so that a scan may
    // read whole blocks past the text's end and ignore what lies beyond it.
    std::size_t readable() const { return readable_; }
    // Whether the text is one view of the source (positions map by adding a constant).
    bool contiguous() const { return contiguous_; }

    // Source offset of the byte at `position` (a start) / just after `position - 1` (an end).
    std::uint32_t source_start(std::uint32_t position) const {
        return contiguous_ ? base_ + position : mapped_start(position);
    }
    std::uint32_t source_end(std::uint32_t position) const {
        return contiguous_ ? base_ + position : mapped_end(position);
    }

    // A copy of text()[start, end) that lives as long as the parser: a view of the source when
    // the span lies within one piece, else stored in `arena`.
    std::string_view stable(std::uint32_t start, std::uint32_t end, TextArena& arena) const {
        if (contiguous_) {
            return source_.substr(base_ + start, end - start);
        }
        return mapped_stable(start, end, arena);
    }

    // Whether text()[start, end) lies within one piece (so it is a slice of the source).
    bool within_one_piece(std::uint32_t start, std::uint32_t end) const;

  private:
    // Bytes of zeros after the text of a joined copy (see readable()).
    static constexpr std::size_t kPadding = 16;

    std::size_t piece_of_start(std::uint32_t position) const;
    std::size_t piece_of_end(std::uint32_t position) const;
    std::uint32_t mapped_start(std::uint32_t position) const;
    std::uint32_t mapped_end(std::uint32_t position) const;
    std::string_view mapped_stable(std::uint32_t start, std::uint32_t end, TextArena& arena) const;

    std::string_view source_;
    std::string_view text_;
    std::string buffer_;
    std::vector<Piece> pieces_;
    std::vector<std::uint32_t> offsets_;  // where each piece starts in text()
    std::uint32_t base_ = 0;              // where text() starts in the source, when contiguous
    std::size_t readable_ = 0;
    bool contiguous_ = true;
};

}  // namespace tovra::platform::commonmark::detail
