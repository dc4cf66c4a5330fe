#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "facts/parsing/models.hpp"
#include "facts/positions/models.hpp"
#include "facts/program/fact_family.hpp"
#include "facts/program/fact_row_cache.hpp"
#include "facts/program/parsed_program.hpp"
#include "platform/python_syntax/parser.hpp"
#include "platform/result/result.hpp"

namespace tovra::facts::program {

// One parsed module and its fact rows: the rows of each family are extracted at most once, on
// first demand, from what the parse holds.
struct ProgramData : ParsedProgram {
    using ParsedProgram::ParsedProgram;

    mutable FactRowCache cache;
};

// A shared handle on one parsed module: copies share the data, which goes with the last copy.
// Handles may be sent to and used from any thread; the first request for a fact family extracts
// it, on whichever thread asks, and every later request reads the same rows.
class ProgramHandle {
  public:
    // A new program for the source parsed strictly for the target version, or why it was refused.
    static platform::result::Result<ProgramHandle, parsing::ParseFailure> parse(
        std::string_view source, std::uint8_t major, std::uint8_t minor);

    // Every source parsed on the worker pool, in input order: the program of source i, or nothing
    // when source i was refused.
    static std::vector<std::optional<ProgramHandle>> parse_many(
        std::span<const std::string_view> sources, std::uint8_t major, std::uint8_t minor);

    const ProgramData& data() const noexcept { return *data_; }
    std::string_view source() const noexcept { return data_->parsed.source(); }
    const platform::python_syntax::Module& module() const noexcept {
        return data_->parsed.module();
    }
    const positions::LineIndex& lines() const noexcept { return data_->lines; }
    std::uint8_t major() const noexcept { return data_->major; }
    std::uint8_t minor() const noexcept { return data_->minor; }

    // The number of lines of the source as Python's `len(source.splitlines())` counts them (more
    // line breaks than the line index knows: CR, FF, VT, NEL and others end lines too).
    std::size_t source_line_count() const noexcept;

    // Extracts the family's rows unless they are there already. A number that is no family's code
    // is an internal fault (std::logic_error).
    void extract_rows(FactFamily family) const;

    // The rows of each fact family of TOVRA_FACT_FAMILIES, extracted on first demand:
    // `<family>_rows()`.
#define TOVRA_FACT_ACCESSOR(family, slot, part) \
    const fact_parts::Rows<fact_parts::part, decltype(FactRowCache::slot)>& family##_rows() const;
    TOVRA_FACT_FAMILIES(TOVRA_FACT_ACCESSOR)
#undef TOVRA_FACT_ACCESSOR

  private:
    explicit ProgramHandle(std::shared_ptr<const ProgramData> data) : data_(std::move(data)) {}

    std::shared_ptr<const ProgramData> data_;
};

}  // namespace tovra::facts::program
