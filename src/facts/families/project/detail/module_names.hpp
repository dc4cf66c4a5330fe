#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "facts/common/numbered_texts.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::project::detail {

namespace ps = platform::python_syntax;

// Where a called name or module name leads, as the module body defines and imports it.
struct QualifiedCallee {
    std::optional<std::string_view> qualifier;
    std::string_view callee;
};

// The functions and imports of the module body, first one of each name; gathered when first
// asked about (many modules call nothing that needs them). One table numbers the names of the
// three kinds in the order first met (a kind per group), without a node or a copy per name.
class ModuleNames {
  public:
    explicit ModuleNames(const ps::Module& module) : module_(module) {}

    // A called name: a function of the module, else a name a `from` import binds.
    std::optional<QualifiedCallee> called_name(std::string_view name) {
        gather();
        if (known(kFunctions, name)) {
            return QualifiedCallee{std::nullopt, name};
        }
        const std::uint32_t at = names_.id(kFromImported, name);
        if (at >= known_) {
            return std::nullopt;
        }
        return QualifiedCallee{values_[at].first, values_[at].second};
    }

    // The module an `import` binds to a name.
    std::optional<std::string_view> imported_module(std::string_view name) {
        gather();
        const std::uint32_t at = names_.id(kImported, name);
        return at >= known_ ? std::nullopt : std::optional(values_[at].first);
    }

  private:
    enum Group : std::uint32_t { kFunctions, kFromImported, kImported };

    void gather() {
        if (gathered_) {
            return;
        }
        gathered_ = true;
        for (const ps::Statement* statement : module_.body) {
            if (const auto* function = statement->as<ps::FunctionDef>()) {
                add(kFunctions, function->name, {});
            } else if (const auto* import = statement->as<ps::ImportFrom>()) {
                add_from_import(*import);
            } else if (const auto* import = statement->as<ps::Import>()) {
                add_import(*import);
            }
        }
        known_ = static_cast<std::uint32_t>(values_.size());
    }

    // Numbers the name in its group, with its value when it is the first of its name there.
    void add(Group group, std::string_view name,
             std::pair<std::string_view, std::string_view> value) {
        if (names_.id(group, name) == values_.size()) {
            values_.push_back(value);
        }
    }

    // Whether the group holds the name: numbered while gathering (a name first met in a lookup
    // is numbered after them).
    bool known(Group group, std::string_view name) { return names_.id(group, name) < known_; }

    void add_from_import(const ps::ImportFrom& import) {
        if (import.level != 0 || import.module.empty()) {
            return;
        }
        for (const ps::Alias* alias : import.names) {
            add(kFromImported, alias->asname.empty() ? alias->name : alias->asname,
                {import.module, alias->name});
        }
    }

    void add_import(const ps::Import& import) {
        for (const ps::Alias* alias : import.names) {
            if (!alias->asname.empty()) {
                add(kImported, alias->asname, {alias->name, {}});
            } else if (alias->name.find('.') == std::string_view::npos) {
                add(kImported, alias->name, {alias->name, {}});
            }
        }
    }

    const ps::Module& module_;
    bool gathered_ = false;
    common::NumberedTexts names_;
    // Per number given while gathering: the module and imported name of a `from` import, the
    // module of an `import`, nothing for a function.
    std::vector<std::pair<std::string_view, std::string_view>> values_;
    std::uint32_t known_ = 0;  // the numbers given while gathering
};

// The call of a statement that is a call or an awaited call, else none.
const ps::Call* bare_call(const ps::Statement& statement) noexcept;

}  // namespace tovra::facts::families::project::detail
