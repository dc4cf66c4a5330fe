#include "native/extension/detail/memory/bindings.hpp"

#include <string>

#include "memory/engine/main/memory_schema.hpp"
#include "native/extension/detail/memory/arguments.hpp"
#include "native/extension/detail/memory/conversion.hpp"
#include "platform/cpython/arguments.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::native::extension::detail::memory {
namespace {

namespace cpython = platform::cpython;
namespace engine = tovra::memory::engine;

template <std::size_t N>
using Signature = cpython::Signature<N>;

constexpr Signature<1> kRelationSchema{"memory_relation_schema", {"name"}};

}  // namespace

PyObject* memory_schema_sql(PyObject*, PyObject*) {
    return cpython::guarded(
        [] { return cpython::new_str(engine::main::memory_schema_sql()).release(); });
}

PyObject* memory_schema(PyObject*, PyObject*) {
    return cpython::guarded(
        [] { return memory_schema_object(engine::main::memory_schema()).release(); });
}

PyObject* memory_relation_schema(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = kRelationSchema.bind(args, nargs, kwnames);
        std::string name;
        if (!bound ||
            !cpython::convert_argument("name", [&] { return to_text((*bound)[0], name); })) {
            return nullptr;
        }
        auto relation = engine::main::memory_relation_schema(name);
        if (!relation) {
            return cpython::none().release();
        }
        return memory_relation_schema_object(*std::move(relation)).release();
    });
}

}  // namespace tovra::native::extension::detail::memory
