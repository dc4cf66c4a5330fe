#pragma once

namespace tovra::platform::commonmark {

// While an object of this class lives, a parser that ends after a text of more than 64 KiB keeps
// its workspace (its emptied tree and working lists), for the next parser of such a text on any
// thread, instead of giving it back to the system; when the last one goes, what was kept is
// given back. A task that parses large texts one after another, or one text several times, holds
// one for as long as it runs, so that each parse does not take its room from the system anew; a
// process that no longer parses keeps nothing beyond the small workspace of each thread.
class KeepWorkspaces {
  public:
    KeepWorkspaces();
    ~KeepWorkspaces();
    KeepWorkspaces(const KeepWorkspaces&) = delete;
    KeepWorkspaces& operator=(const KeepWorkspaces&) = delete;
};

}  // namespace tovra::platform::commonmark
