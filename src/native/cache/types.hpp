#pragma once

#include <cstdint>
#include <string_view>

namespace tovra::native::cache {

// How much of the stored generation a plan reuses.
enum class GenerationMode : std::uint8_t {
    cold,     // nothing: every target is evaluated
    edit,     // the stored contributions of unchanged files
    results,  // the stored result record of each unchanged file, one by one
};

// The mode's name as the front end receives it.
constexpr std::string_view generation_mode_name(GenerationMode mode) {
    switch (mode) {
        case GenerationMode::cold:
            return "cold";
        case GenerationMode::edit:
            return "edit";
        case GenerationMode::results:
            return "results";
    }
    return {};
}

}  // namespace tovra::native::cache
