#pragma once

#include <string>
#include <vector>

#include "facts/families/reference/models.hpp"
#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::rules::layer {

// A dotted module path, one component per element.
using ModulePath = std::vector<std::string>;

// Whether the evaluated file is a package's "__init__.py".
bool is_package_file(const engine::NativeRuleContext& context);

// The evaluated file's module path: the package, then its module parts with ".py" taken off the
// file name, which is dropped when it is then "__init__".
ModulePath current_module_parts(const engine::NativeRuleContext& context);

// The absolute module paths an import statement names, resolved against the importing module's
// path: one per alias of a plain import, the module of an absolute `from` import, and the module
// of a relative one counted from the package that holds the importer. `from . import x` and a
// relative import climbing above the top package name none.
std::vector<ModulePath> normalized_targets(const facts::families::reference::ImportRow& row,
                                           const ModulePath& base, bool package_file);

// The targets of the import, and for a `from` import each target followed by each imported
// name, without repeats, in that order.
std::vector<ModulePath> import_candidates(const facts::families::reference::ImportRow& row,
                                          const ModulePath& base, bool package_file);

// The components of a dotted name.
ModulePath split_dotted(std::string_view name);

// The components joined with the separator.
std::string joined(const ModulePath& parts, std::string_view separator);

}  // namespace tovra::native::rules::layer
