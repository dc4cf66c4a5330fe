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
// workspace of the last parser it ended, emptied, and hands it to the next parser it starts; the
// workspaces of large texts are kept only on request, for any thread.
struct Workspace {
    BlockTree tree;
    Definitions definitions;
    TextArena arena;
    BlockParser::Lists block_lists;
    EventWalker::Lists walk_lists;
};

// A workspace for a new parser of a text of `text_size` bytes: for a text of more than 64 KiB
// one kept while large workspaces are kept, else the one this thread kept, else a fresh one.
std::unique_ptr<Workspace> take_workspace(std::size_t text_size);

// The workspace of a parser that ends, after a text of `text_size` bytes: kept for the next
// parser on this thread when the text was small enough that keeping its room costs little
// (the lists grow with the largest text); for a larger text, kept for the next parser of a large
// text while large workspaces are kept, released otherwise.
void return_workspace(std::unique_ptr<Workspace> workspace, std::size_t text_size);

// Large workspaces are kept from the first call until as many calls of the second (see
// KeepWorkspaces); the last gives back what was kept.
void keep_large_workspaces();
void stop_keeping_large_workspaces();

}  // namespace tovra::platform::commonmark::detail
