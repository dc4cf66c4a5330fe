/*
 * Ties the count of large-workspace keepers to object lifetime: construction adds one, destruction
 * takes one away.
 */
#include "platform/commonmark/keep_workspaces.hpp"

#include "platform/commonmark/detail/workspace.hpp"

namespace tovra::platform::commonmark {

KeepWorkspaces::KeepWorkspaces() {
    detail::keep_large_workspaces();
}

KeepWorkspaces::~KeepWorkspaces() {
    detail::stop_keeping_large_workspaces();
}

}  // namespace tovra::platform::commonmark
