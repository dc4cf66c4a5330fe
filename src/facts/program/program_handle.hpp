#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/parsing/models.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/positions/models.hpp"
#include "facts/program/fact_family.hpp"
#include "facts/program/fact_row_cache.hpp"
#include "facts/program/once_slot.hpp"
#include "facts/syntax/breadth.hpp"
#include "platform/python_syntax/parser.hpp"
#include "platform/result/result.hpp"

namespace tovra::facts::program {

// One parsed module and its fact rows. Everything but the cache is fixed once the program is
// built, so it is read without a lock.
struct ProgramData {
    ProgramData(platform::python_syntax::ParsedModule parsed, std::uint8_t major,
                std::uint8_t minor)
        : parsed(std::move(parsed)), lines(this->parsed.source()), major(major), minor(minor) {}
    ProgramData(const ProgramData&) = delete;
    ProgramData& operator=(const ProgramData&) = delete;

    // The module's tree and tokens, with the parse's own copy of the source text.
    platform::python_syntax::ParsedModule parsed;
    positions::LineIndex lines;
    // The target version the module was parsed for.
    std::uint8_t major;
    std::uint8_t minor;
    mutable FactRowCache cache;

    // Every node of the module breadth first, with the position of each node's parent: the one
    // walk over the whole tree that the fact families looking at every node share. Made on first
    // demand, like a family's rows, and kept with them.
    const syntax::NodesWithParents& module_nodes() const;

    // The class and function definitions around each node of that walk, and the module's table
    // of definitions that rows of several families refer to (rows keep the table alive). Made on
    // first demand, over module_nodes().
    const std::shared_ptr<const common::EnclosingDefinitions>& enclosing_definitions() const;

    // The lines of the source, for families that locate many nodes. Made on first demand.
    const positions::LineLocator& line_locator() const;

  private:
    mutable OnceSlot<syntax::NodesWithParents> module_nodes_;
    mutable OnceSlot<std::shared_ptr<const common::EnclosingDefinitions>> enclosing_definitions_;
    mutable OnceSlot<positions::LineLocator> line_locator_;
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
