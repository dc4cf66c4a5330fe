#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "facts/program/program_handle.hpp"
#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::loader {

// A module-level function that builds definitions: decorated `definitions`.
struct DefinitionsProvider {
    std::string_view name;
    std::uint32_t line = 0;  // of its `def`
};

// The module-level functions decorated `definitions`, in module order.
std::vector<DefinitionsProvider> definitions_providers(
    const facts::program::ProgramHandle& program);

// TPDG024: loading a code location reaches no outside system. For a module below defs (other
// than "_script.py"), the calls that run while its definitions are built (module-level calls and
// the calls in its `definitions` functions) are followed through the project's functions, module
// by module across the project plane; each call on the way that reaches a process, HTTP, a cloud
// or database client or a socket is a finding at the call, with the path of its module, sorted
// by path and position and reported once. The option "approved_loader_boundaries", a JSON array
// of module.function names, lists functions the walk does not enter; an unreadable option fails
// the request. A module outside the plane reports its own module-level calls only, without path.
rules::engine::RuleStatus autoload_external_discovery(const rules::engine::RuleCall& call,
                                                      rules::engine::Findings& findings);

}  // namespace tovra::native::dagster::loader
