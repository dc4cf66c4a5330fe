/*
 * Presents the pieces of a block's content as one text and maps positions in it back to the
 * source. assign chooses between a view of the source and a joined copy in buffer_; for the copy
 * it records the pieces and their offsets, which the mapping functions search. A later join
 * overwrites buffer_, so text that must last longer is taken through mapped_stable.
 */
#include "platform/commonmark/detail/inline_content.hpp"

#include <algorithm>

namespace tovra::platform::commonmark::detail {

void InlineContent::assign(std::string_view source, const std::vector<Piece>& pieces) {
    source_ = source;
    // Most contents lie back to back in the source: their text is a view and needs no map.
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool any = false;
    bool back_to_back = true;
    for (const Piece& piece : pieces) {
        // Empty pieces are passed over so that they cannot break a run: [3,5), [7,7), [5,9) still
        // gives the view [3,9).
        if (piece.end <= piece.start) {
            continue;
        }
        if (!any) {
            first = piece.start;
            any = true;
        } else if (last != piece.start) {
            back_to_back = false;
            break;
        }
        last = piece.end;
    }
    if (any && back_to_back) {
        contiguous_ = true;
        base_ = first;
        text_ = source.substr(first, last - first);
        readable_ = source.size() - first;
        return;
    }
    pieces_.clear();
    offsets_.clear();
    contiguous_ = true;
    std::uint32_t offset = 0;
    for (const Piece& piece : pieces) {
        if (piece.end <= piece.start) {
            continue;
        }
        if (!pieces_.empty() && pieces_.back().end != piece.start) {
            contiguous_ = false;
        }
        pieces_.push_back(piece);
        // With empty pieces left out the offsets strictly increase, as the binary search needs:
        // [2,6) and [9,12) get offsets 0 and 4.
        offsets_.push_back(offset);
        offset += piece.end - piece.start;
    }
    if (pieces_.empty()) {
        text_ = {};
        readable_ = 0;
        // Empty content still maps to a place in the source, the start of its first piece.
        base_ = pieces.empty() ? 0 : pieces.front().start;
        pieces_.push_back({base_, base_});
        offsets_.push_back(0);
        return;
    }
    base_ = pieces_.front().start;
    if (contiguous_) {
        text_ = source.substr(base_, offset);
        readable_ = source.size() - base_;
        return;
    }
    buffer_.clear();
    buffer_.reserve(offset + kPadding);
    for (const Piece& piece : pieces_) {
        buffer_.append(source.substr(piece.start, piece.end - piece.start));
    }
    buffer_.append(kPadding, '\0');
    text_ = std::string_view(buffer_).substr(0, offset);
    readable_ = buffer_.size();
}

std::size_t InlineContent::piece_of_start(std::uint32_t position) const {
    // Finds the last offset not above position. The first offset is 0, so the subtraction cannot
    // wrap.
    const auto after = std::upper_bound(offsets_.begin(), offsets_.end(), position);
    return static_cast<std::size_t>(after - offsets_.begin()) - 1;
}

std::size_t InlineContent::piece_of_end(std::uint32_t position) const {
    if (position == 0) {
        return 0;
    }
    // An end belongs to the piece of the byte before it. With the pieces [2,6) and [9,12),
    // position 4 maps to 6 as an end but to 9 as a start.
    return piece_of_start(position - 1);
}

std::uint32_t InlineContent::mapped_start(std::uint32_t position) const {
    if (position >= text_.size()) {
        return pieces_.back().end;
    }
    const std::size_t piece = piece_of_start(position);
    return pieces_[piece].start + (position - offsets_[piece]);
}

std::uint32_t InlineContent::mapped_end(std::uint32_t position) const {
    if (position == 0) {
        return pieces_.front().start;
    }
    const std::size_t piece = piece_of_end(position);
    return pieces_[piece].start + (position - offsets_[piece]);
}

bool InlineContent::within_one_piece(std::uint32_t start, std::uint32_t end) const {
    return contiguous_ || start >= end || piece_of_start(start) == piece_of_end(end);
}

std::string_view InlineContent::mapped_stable(std::uint32_t start, std::uint32_t end,
                                              TextArena& arena) const {
    if (start >= end) {
        return {};
    }
    if (within_one_piece(start, end)) {
        return source_.substr(source_start(start), end - start);
    }
    // Only a span that crosses pieces needs a copy.
    return arena.store(text_.substr(start, end - start));
}

}  // namespace tovra::platform::commonmark::detail
