#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "facts/families/reference/models.hpp"

namespace tovra::native::dagster::loader::detail {

// The names a module's imports bind, each to the first import alias that binds it (imports in
// row order, each import's aliases in order).
class ImportBindings {
  public:
    explicit ImportBindings(std::span<const facts::families::reference::ImportRow> imports);

    // The callee's dotted parts rewritten through the imports: when an alias binds the first
    // part, the module of a from-import (nothing for a plain import), then the alias's imported
    // name split at ".", then the callee's other parts; otherwise the parts unchanged. The
    // relative level of an import is not read. No parts give none.
    std::vector<std::string> absolute_call_parts(std::span<const std::string_view> callee) const;

  private:
    struct Binding {
        const facts::families::reference::ImportRow* row;
        const facts::families::reference::ImportAliasRow* alias;
    };
    std::unordered_map<std::string_view, Binding> bindings_;
};

// Whether a call with these resolved parts reaches a system outside the process: its dotted name
// begins with one of the known client prefixes (subprocesses, HTTP, cloud, remote shells, Redis,
// MongoDB, SQLAlchemy engines, os.system and os.popen, sockets), or it is the `connect` or
// `create_pool` of a known database driver.
bool external_sink(std::span<const std::string> parts);

// Whether the parts joined with "." read the text, without joining them.
bool dotted_equals(std::span<const std::string> parts, std::string_view text);

}  // namespace tovra::native::dagster::loader::detail
