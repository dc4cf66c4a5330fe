#include "platform/commonmark/detail/block_tree.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

// A block as it starts, copied in place of building a temporary for each new block.
constexpr Block kFreshBlock{};

}  // namespace

void BlockTree::clear() {
    blocks.clear();
    lines.clear();
    heading_attributes.clear();
    alignments.clear();
}

std::uint32_t BlockTree::add(BlockKind kind, std::uint32_t parent, std::uint32_t start) {
    const auto index = static_cast<std::uint32_t>(blocks.size());
    Block& block = blocks.push_back(kFreshBlock);
    block.kind = kind;
    block.start = start;
    block.end = start;
    block.lines_begin = static_cast<std::uint32_t>(lines.size());
    block.lines_end = block.lines_begin;
    if (parent != kNone) {
        append_child(parent, index);
    }
    return index;
}

void BlockTree::append_child(std::uint32_t parent, std::uint32_t child) {
    Block& node = blocks[child];
    Block& owner = blocks[parent];
    node.parent = parent;
    node.next = kNone;
    node.previous = owner.last_child;
    if (owner.last_child == kNone) {
        owner.first_child = child;
    } else {
        blocks[owner.last_child].next = child;
    }
    owner.last_child = child;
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
    node.parent = kNone;
    node.previous = kNone;
    node.next = kNone;
}

}  // namespace tovra::platform::commonmark::detail
