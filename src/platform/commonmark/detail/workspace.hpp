#pragma once

#include <cstddef>
#include <memory>

#include "platform/commonmark/detail/block_parser.hpp"
#include "platform/commonmark/detail/block_tree.hpp"
#include "platform/commonmark/detail/definitions.hpp"
#include "platform/commonmark/detail/event_walker.hpp"
#include "platform/commonmark/detail/text_arena.hpp"

namespace tovra::platform::commonmark::detail {

// Everything a parser fills while it reads one text: what its events point into (the block
// tree, the definitions, the arena) and the lists its passes work in. Parsing many small texts
// one after the other spends much of its time growing these anew, so a thread keeps the
// workspace of the last parser it ended, emptied, and hands it to the next parser it starts.
struct Workspace {
    BlockTree tree;
    Definitions definitions;
    TextArena arena;
    BlockParser::Lists block_lists;
    EventWalker::Lists walk_lists;
};

// A workspace for a new parser: the one this thread kept, or a fresh one.
std::unique_ptr<Workspace> take_workspace();

// The workspace of a parser that ends, after a text of `text_size` bytes: kept for the next
// parser on this thread when the text was small enough that keeping its room costs little
// (the lists grow with the largest text), released otherwise.
void return_workspace(std::unique_ptr<Workspace> workspace, std::size_t text_size);

}  // namespace tovra::platform::commonmark::detail
