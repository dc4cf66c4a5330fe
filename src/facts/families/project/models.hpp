#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovra::facts::families::project {

// A function of the module body (`def` or `async def`).
struct ProjectFunctionRow {
    std::string name;
    // Its return annotation says it gives back something: there is one, and it is neither
    // `None` nor a name or attribute `None`, `NoReturn` or `Never`, nor a string whose last
    // dotted part is one of these three.
    bool meaningful_result = false;

    friend bool operator==(const ProjectFunctionRow&, const ProjectFunctionRow&) = default;
};

// A call that a module-level function makes as a statement of its own (`f()`, `await f()`) to a
// function the module defines or imports by name.
struct DiscardedCallRow {
    // Where the statement starts (the `await` keyword of `await f()`).
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // None for a function the module defines; the module of `from M import f`; the module of
    // `import M` (or `import M as m`) for a call through it.
    std::optional<std::string> qualifier;
    // The function's own name: as defined, as imported (not its `as` name), or the attribute.
    std::string callee;

    friend bool operator==(const DiscardedCallRow&, const DiscardedCallRow&) = default;
};

// The project family of a module: its functions in body order, and the discarded calls function
// by function (body order), each function's in the order of its statements.
struct ProjectRows {
    std::vector<ProjectFunctionRow> functions;
    std::vector<DiscardedCallRow> discarded_calls;

    friend bool operator==(const ProjectRows&, const ProjectRows&) = default;
};

}  // namespace tovra::facts::families::project
