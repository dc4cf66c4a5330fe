/*
 * Empties a block tree and takes a block out of its parent's child list. Unlinking changes links
 * only: the block keeps its index and its own children.
 */
#include "platform/commonmark/detail/block_tree.hpp"

namespace tovra::platform::commonmark::detail {

void BlockTree::clear() {
    blocks.clear();
    lines.clear();
    heading_attributes.clear();
    alignments.clear();
}

void BlockTree::unlink(std::uint32_t block) {
    Block& node = blocks[block];
    if (node.parent == kNone) {
        return;
    }
    Block& owner = blocks[node.parent];
    if (node.previous == kNone) {
        owner.first_child = node.next;
    } else {
        blocks[node.previous].next = node.next;
    }
    if (node.next == kNone) {
        owner.last_child = node.previous;
    } else {
        blocks[node.next].previous = node.previous;
    }
    // Cleared links make a second unlink return early and leave the block ready for append_child.
    node.parent = kNone;
    node.previous = kNone;
    node.next = kNone;
}

}  // namespace tovra::platform::commonmark::detail
