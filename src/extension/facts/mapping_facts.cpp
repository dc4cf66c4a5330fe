/*
 * Serves the mapping index of a program to Python in a full and a declarations-only form. Both run
 * through mapping_object, which builds the rows without the interpreter lock and turns them into
 * nested tuples, so the two forms share one shape.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/mapping_tuples.hpp"
#include "extension/functions.hpp"
#include "facts/mapping/build_mapping_rows.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using tovra::facts::program::ProgramHandle;

namespace mapping = tovra::facts::mapping;

// Sets a MemoryError and answers null, which makes the Python call raise it. The shift by 20 turns
// bytes into whole MiB: 268435456 bytes print as 256.
OwnedRef too_large(const mapping::MappingTooLarge& refusal) {
    PyErr_Format(PyExc_MemoryError, "the mapping index of this module would pass %zu MiB",
                 refusal.limit_bytes >> 20);
    return {};
}

// The index is built anew on every call, without the interpreter lock (the handle held for the
// call keeps the program alive), and converted holding it.
OwnedRef mapping_object(const ProgramHandle& program, bool declarations_only) {
    // The lambda must not touch Python objects, since it runs without the lock. A refusal
    // therefore comes back as a value, and its exception is set only once the lock is held again.
    const auto rows = cpython::without_lock([&] {
        return mapping::build_mapping_rows(program.module().body, program.lines(),
                                           program.source(), declarations_only);
    });
    return rows ? mapping_rows_object(rows.value()) : too_large(rows.error());
}

OwnedRef index_object(const ProgramHandle& program) {
    return mapping_object(program, false);
}

OwnedRef declaration_object(const ProgramHandle& program) {
    return mapping_object(program, true);
}

// These signatures take no path, because the tuples hold bare line numbers and no location
// objects.
constexpr binding::Signature kMappingIndexFacts{"mapping_index_facts", kHandle};
constexpr binding::Signature kMappingDeclarationFacts{"mapping_declaration_facts", kHandle};

}  // namespace

constinit const binding::Function mapping_index_facts =
    binding::function<kMappingIndexFacts, index_object>();
constinit const binding::Function mapping_declaration_facts =
    binding::function<kMappingDeclarationFacts, declaration_object>();

}  // namespace tovra::extension::facts
