/*
 * Turns source text into program data shared behind const handles, for one source or for many on
 * the worker pool. A refused parse returns before any ProgramData is built, so a handle made here
 * has a complete parse behind it.
 */
#include "facts/program/program_handle.hpp"

#include <utility>

#include "facts/parsing/parse_strict.hpp"
#include "facts/program/detail/source_lines.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::facts::program {

platform::result::Result<ProgramHandle, parsing::ParseFailure> ProgramHandle::parse(
    std::string_view source, std::uint8_t major, std::uint8_t minor) {
    auto parsed = parsing::parse_strict(source, major, minor);
    if (!parsed) {
        return platform::result::failure(std::move(parsed).error());
    }
    return ProgramHandle(
        std::make_shared<const ProgramData>(std::move(parsed).value(), major, minor));
}

std::vector<std::optional<ProgramHandle>> ProgramHandle::parse_many(
    std::span<const std::string_view> sources, std::uint8_t major, std::uint8_t minor) {
    return platform::workers::parallel_map(
        sources, [&](std::string_view source) -> std::optional<ProgramHandle> {
            auto parsed = parse(source, major, minor);
            if (!parsed) {
                // The ParseFailure is dropped here; a caller that needs the reason has to use
                // parse().
                return std::nullopt;
            }
            return std::move(parsed).value();
        });
}

// Nothing is cached, so each call scans the whole source again.
std::size_t ProgramHandle::source_line_count() const noexcept {
    return detail::count_source_lines(source());
}

}  // namespace tovra::facts::program
