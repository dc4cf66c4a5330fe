/*
 * Fills a module from one constant table whose steps are either a function or a class. The first
 * registration turns the function steps into PyMethodDef records in a static array, and later ones
 * reuse them. _native then walks the table and the array together by index, so both must keep the
 * same length and order. A class is fetched through its step's pointer only when the walk reaches
 * it.
 */
#include "extension/registration.hpp"

#include <array>
#include <cstddef>

#include "extension/batch/execution_batch_object.hpp"
#include "extension/facts/program_handle_object.hpp"
#include "extension/functions.hpp"
#include "platform/cpython/module_building.hpp"

namespace tovra::extension {
namespace {

// One step of the registration: a function, or a class made on first use.
struct Step {
    // Exactly one of the two pointers is set in each table entry. Both loops below test this one
    // and take null to mean a class.
    const binding::Function* function = nullptr;
    PyObject* (*class_object)() noexcept = nullptr;
};

constexpr Step function(const binding::Function& function) {
    return {&function, nullptr};
}

// Keeps the getter rather than the class, since the table is constexpr and a class object exists
// only at run time.
constexpr Step class_of(PyObject* (*class_object)() noexcept) {
    return {nullptr, class_object};
}

// The registration table: the module's `__all__` lists these names in this order.
constexpr Step kSteps[] = {
    function(facts::annotation_facts),
    function(facts::backend_version),
    function(facts::check_syntax),
    function(facts::dataclass_facts),
    function(facts::project_facts),
    function(facts::list_syntax_nodes),
    function(facts::mapping_index_facts),
    function(facts::mapping_declaration_facts),
    function(facts::comment_facts),
    function(facts::evaluate_rule_call_facts),
    function(facts::function_contract_facts),
    function(facts::function_facts),
    function(facts::locate_byte_offset),
    function(facts::parameter_mutation_facts),
    function(facts::module_declaration_facts),
    function(facts::outer_state_mutation_facts),
    function(facts::parse_program),
    function(facts::parse_programs),
    function(facts::reference_facts),
    function(facts::test_function_facts),
    function(facts::test_module_facts),
    function(facts::hygiene_facts),
    function(facts::control_flow_facts),
    function(facts::class_declaration_facts),
    function(facts::assignment_reference_facts),
    function(facts::named_call_facts),
    function(facts::local_call_edge_facts),
    function(facts::comparison_facts),
    function(facts::parameter_mutation_occurrence_facts),
    function(snapshot::walk_python_files),
    function(snapshot::hash_source_files),
    class_of(facts::program_handle_type),
    class_of(batch::execution_batch_type),
    function(batch::plan_native_execution_batch),
    function(batch::evaluate_native_execution_batch),
    function(batch::native_execution_programs),
    function(batch::native_rule_fact_families),
    function(batch::select_native_execution_files),
    function(batch::plan_native_execution_owners),
    function(batch::partition_native_execution_targets),
    function(cache::cache_encode_record),
    function(cache::cache_decode_record),
    function(cache::cache_read_batch),
    function(cache::cache_write_batch),
    function(cache::cache_mutate_batch),
    function(cache::cache_replay_generation),
    function(cache::cache_plan_generation),
    function(cache::cache_publish_generation),
    function(cache::cache_store_check_output),
    function(memory::memory_dependency_probe),
    function(memory::memory_summary),
    function(memory::memory_rebuild),
    function(memory::memory_check),
    function(memory::memory_archive),
    function(memory::memory_sync),
    function(memory::memory_overview),
    function(memory::memory_schema_sql),
    function(memory::memory_schema),
    function(memory::memory_relation_schema),
    function(memory::memory_query),
    function(memory::memory_graph),
};

// The definitions the function objects are made from: they must outlive every registration, so
// they are made once, the first time.
std::array<PyMethodDef, std::size(kSteps)>& method_definitions() noexcept {
    // A function-local static is initialised once even when threads race to it, and its elements
    // keep their addresses for the rest of the process.
    static std::array<PyMethodDef, std::size(kSteps)> definitions = [] {
        std::array<PyMethodDef, std::size(kSteps)> made{};
        for (std::size_t i = 0; i < made.size(); ++i) {
            // Class steps leave a zeroed entry instead of being skipped, which keeps the indexes
            // equal: program_handle_type at 31 and execution_batch_type at 32 leave blanks, so
            // plan_native_execution_batch is at 33 in both.
            if (kSteps[i].function != nullptr) {
                made[i] = binding::method_definition(*kSteps[i].function);
            }
        }
        return made;
    }();
    return definitions;
}

}  // namespace

bool _native(PyObject* module) noexcept {
    auto& definitions = method_definitions();
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
        // The test must match the one that filled the array: a class step has only a blank
        // definition, which must not reach add_function. The getter is called here, inside the
        // branch, because it is null for function steps.
        const bool added = kSteps[i].function != nullptr
                               ? platform::cpython::add_function(module, definitions[i])
                               : platform::cpython::add_class(module, kSteps[i].class_object());
        if (!added) {
            return false;
        }
    }
    return true;
}

}  // namespace tovra::extension
