#pragma once

#include "facts/families/project/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::project {

// The project family of a module (see ProjectRows). Calls are resolved within the module only:
// against the functions of its body and the imports of its body (`from` imports without leading
// dots for a called name, `import` statements for a call through a module name); names a
// function binds itself (parameters, assignment, loop, `with` and walrus targets at any depth
// below it) hide the functions and `from` imports. Calls inside nested functions, classes and
// lambdas are not looked at, nor calls inside the arguments of a discarded call. The calls are
// read from the walk the program shares between families.
ProjectRows extract_project_facts(const program::ParsedProgram& program);

// The same rows without the walks the program shares: each function of the module body visited
// on its own. For one question about a module whose other families are not read (the Python
// function project_facts, which the front end asks about the files a finding leads to), where
// making the shared walk would cost several times the visit.
ProjectRows project_facts_by_function(const program::ParsedProgram& program);

// Whether a function's return annotation says it gives back something (see ProjectFunctionRow).
bool project_function_meaningful_result(const platform::python_syntax::FunctionDef& function);

}  // namespace tovra::facts::families::project
