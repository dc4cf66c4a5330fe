#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "facts/syntax/breadth.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::annotation::detail {

namespace python_syntax = platform::python_syntax;

// The names each function and class declares `global` or `nonlocal`: Python decides a name's
// scope from its whole body, so a declaration counts for every assignment of the body, those
// before it included. A declaration belongs to the innermost `def`, `async def` or `class` whose
// body holds it; those of a nested definition are its own. Module-level declarations change
// nothing and are left out. Most modules and functions declare nothing, which costs next to nothing
// to ask about.
class DeclaredNames {
  public:
    // From the positions of the `global` and `nonlocal` statements in the module's walk.
    DeclaredNames(const syntax::NodesWithParents& walk, std::span<const std::uint32_t> globals,
                  std::span<const std::uint32_t> nonlocals);

    // The names `definition` (a `def` or `class` statement) declares, sorted (for binary search),
    // a name declared twice listed twice.
    std::span<const std::string_view> of(const python_syntax::Statement& definition) const {
        if (declaring_ == 0 || (declaring_ & bit(definition)) == 0) {
            return {};
        }
        return find(definition);
    }

    // Whether `name` is among `declared`, as `of` lists them.
    static bool holds(std::span<const std::string_view> declared, std::string_view name) {
        return !declared.empty() && std::binary_search(declared.begin(), declared.end(), name);
    }

    // Whether `definition` declares `name`: holds(of(definition), name) in one search.
    bool declares(const python_syntax::Statement& definition, std::string_view name) const {
        return (declaring_ & bit(definition)) != 0 && find(definition, name);
    }

  private:
    // A bit picked by the definition's address.
    static std::uint64_t bit(const python_syntax::Statement& definition) noexcept {
        const auto address = reinterpret_cast<std::uintptr_t>(&definition);
        return std::uint64_t{1} << ((address * 0x9E3779B97F4A7C15ULL) >> 58);
    }

    std::span<const std::string_view> find(const python_syntax::Statement& definition) const;
    bool find(const python_syntax::Statement& definition, std::string_view name) const;

    struct Declaration {
        const python_syntax::Statement* definition;
        std::string_view name;
    };
    // By definition, then name; names_ holds the names in the same order.
    std::vector<Declaration> declarations_;
    std::vector<std::string_view> names_;
    // The bits of the definitions that declare names: a definition whose bit is clear declares
    // none, known without a search.
    std::uint64_t declaring_ = 0;
};

}  // namespace tovra::facts::families::annotation::detail
