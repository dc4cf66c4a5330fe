/*
 * Installs the gateway functions and the ProgramHandle class in a Python module. The table pairs
 * each Python name with its entry point and a docstring whose text before the "--" marker is what
 * Python reports as the signature. That text is separate from the Signature constants that the
 * bindings bind against, so a renamed parameter has to be changed in both places. The table has
 * static lifetime, which the function objects need because they keep pointers to its entries.
 */
#include "facts/extension/main/register_module.hpp"

#include <array>

#include "facts/extension/detail/gateway/bindings.hpp"
#include "facts/extension/detail/gateway/fact_bindings.hpp"
#include "facts/extension/detail/gateway/handle_objects.hpp"
#include "facts/extension/detail/gateway/repository_bindings.hpp"
#include "platform/cpython/module_building.hpp"

namespace tovra::facts::extension::main {
namespace {

namespace cpython = platform::cpython;
namespace gateway = detail::gateway;

// The registration table: the module's `__all__` lists these names in this order.
PyMethodDef kFactFunctions[] = {
    cpython::no_argument_function("backend_version", gateway::backend_version,
                                  "backend_version()\n--\n\n"),
    cpython::fast_function("check_syntax", gateway::check_syntax,
                           "check_syntax(source, major, minor)\n--\n\n"),
    cpython::fast_function("list_syntax_nodes", gateway::list_syntax_nodes,
                           "list_syntax_nodes(source, major, minor)\n--\n\n"),
    cpython::fast_function("comment_facts", gateway::comment_facts,
                           "comment_facts(handle, path)\n--\n\n"),
    cpython::fast_function("locate_byte_offset", gateway::locate_byte_offset,
                           "locate_byte_offset(source, offset)\n--\n\n"),
    cpython::fast_function("parse_program", gateway::parse_program,
                           "parse_program(source, major, minor)\n--\n\n"),
    cpython::fast_function("parse_programs", gateway::parse_programs,
                           "parse_programs(sources, major, minor)\n--\n\n"),
    cpython::fast_function("walk_python_files", gateway::walk_python_files,
                           "walk_python_files(roots)\n--\n\n"),
    cpython::fast_function("hash_source_files", gateway::hash_source_files,
                           "hash_source_files(paths)\n--\n\n"),
};

}  // namespace

// The `&&` keeps the order: the class is created and added only after the functions went in, so no
// type is built while an error is pending. The type reference is borrowed, so nothing is released
// here.
bool register_fact_functions(PyObject* module) noexcept {
    return cpython::add_functions(module, kFactFunctions) &&
           cpython::add_class(module, gateway::program_handle_type());
}

}  // namespace tovra::facts::extension::main
