#pragma once

#include <string_view>
#include <type_traits>

#include "facts/program/program_handle.hpp"

namespace tovra::facts::program {

// Runs an extractor on what it reads of the program: the program data itself; or the module, its
// line index and its source; or those and the target version.
template <class Extract>
auto run_extractor(const Extract& extract, const ProgramData& data) {
    const auto& module = data.parsed.module();
    const std::string_view source = data.parsed.source();
    if constexpr (std::is_invocable_v<const Extract&, const ProgramData&>) {
        return extract(data);
    } else if constexpr (std::is_invocable_v<const Extract&, decltype(module), decltype(data.lines),
                                             std::string_view>) {
        return extract(module, data.lines, source);
    } else {
        return extract(module, data.lines, source, data.major, data.minor);
    }
}

}  // namespace tovra::facts::program
