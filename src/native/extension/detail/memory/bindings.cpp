/*
 * Turns Python calls into memory-engine operations and their outcomes back into Python objects. A
 * typical call binds its arguments through a constant signature, copies them into C++ strings and
 * numbers, gives them to the engine and converts the result, or raises from the error. The copying
 * has to finish before the lock is released, because the engine lambdas may then read C++ values
 * alone. A null return tells the interpreter that the call failed, so a Python exception has to be
 * set by that point.
 */
#include "native/extension/detail/memory/bindings.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "memory/engine/main/archive_memory.hpp"
#include "memory/engine/main/check_memory.hpp"
#include "memory/engine/main/memory_overview.hpp"
#include "memory/engine/main/memory_schema.hpp"
#include "memory/engine/main/probe_dependencies.hpp"
#include "memory/engine/main/query_memory_graph.hpp"
#include "memory/engine/main/query_memory_index.hpp"
#include "memory/engine/main/rebuild_memory_index.hpp"
#include "memory/engine/main/summarize_memory.hpp"
#include "memory/engine/main/sync_memory_index.hpp"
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

// A name's position in its list is the index by which a binding reads the argument: for kQuery,
// (*bound)[2] is limit. Reordering a list means renumbering the reads as well.
constexpr Signature<1> kRelationSchema{"memory_relation_schema", {"name"}};
constexpr Signature<1> kDependencyProbe{"memory_dependency_probe", {"repository_root"}};
constexpr Signature<1> kSummary{"memory_summary", {"repository_root"}};
constexpr Signature<1> kOverview{"memory_overview", {"database_path"}};
constexpr Signature<3> kQuery{"memory_query", {"database_path", "sql", "limit"}};
constexpr Signature<2> kGraph{"memory_graph", {"database_path", "request"}};
constexpr Signature<2> kRebuild{"memory_rebuild", {"repository_root", "database_path"}};
constexpr Signature<2> kCheck{"memory_check", {"repository_root", "database_path"}};
constexpr Signature<2> kSync{"memory_sync", {"repository_root", "database_path"}};
// The two paths have to stay first here, as in the other signatures that take both, because
// root_and_database reads positions 0 and 1.
constexpr Signature<5> kArchive{
    "memory_archive",
    {"repository_root", "database_path", "requested_paths", "archive_after_days", "confirmed"}};

// A RuntimeError whose one argument is the error's message.
PyObject* memory_index_error(const engine::MemoryIndexError& error) {
    // Building the message can itself fail. In that case no RuntimeError is set over that failure,
    // and null is returned all the same.
    const cpython::OwnedRef message = cpython::new_str(error.message());
    if (message) {
        PyErr_SetObject(PyExc_RuntimeError, message.get());
    }
    return nullptr;
}

// The relationship of a walk named by the text, or the graph query error that refuses it.
engine::Result<engine::MemoryGraphRelationship> graph_relationship(std::string_view name) {
    // The lookup gives an optional, so an unknown name becomes an error that quotes the text as
    // received: "foo" yields "unsupported relationship: foo".
    if (const auto relationship = engine::relationship_named(name)) {
        return *relationship;
    }
    return engine::failure(
        engine::MemoryIndexError::graph_query("unsupported relationship: " + std::string(name)));
}

// The engine's request from the converted tuple: the direction is checked first, then the
// relationship names in order.
engine::Result<engine::MemoryGraphRequest> graph_request(GraphRequestArguments arguments) {
    // A request with both a bad direction and a bad relationship reports the direction only, since
    // this return comes before any name is looked at.
    const auto direction = engine::direction_named(arguments.direction);
    if (!direction) {
        return engine::failure(
            engine::MemoryIndexError::graph_query("unsupported direction: " + arguments.direction));
    }
    engine::MemoryGraphRequest request;
    // The arguments were taken by value, so the selector can be moved out; the remaining fields
    // are untouched and still readable below.
    request.selector = std::move(arguments.selector);
    request.direction = *direction;
    request.relationships.reserve(arguments.relationships.size());
    // The loop stops at the first unknown name and the partly filled request is dropped. A
    // repeated name is kept as a repeated entry, and an empty list leaves the relationships empty.
    for (const std::string& name : arguments.relationships) {
        auto relationship = graph_relationship(name);
        if (!relationship) {
            return engine::failure(std::move(relationship).error());
        }
        request.relationships.push_back(relationship.value());
    }
    // The limits are handed on as given. No range is checked here, so a depth of 0 reaches the
    // engine as 0.
    request.depth = arguments.depth;
    request.max_nodes = arguments.max_nodes;
    request.max_edges = arguments.max_edges;
    request.include_archived = arguments.include_archived;
    return request;
}

// The repository root and the database path of a call, converted in that order.
struct RootAndDatabase {
    std::string repository_root;
    std::string database_path;
};

// The parameter is a template so that the bind results of the two-argument signatures and of the
// five-argument kArchive are both accepted.
template <class Bound>
std::optional<RootAndDatabase> root_and_database(const Bound& bound) {
    RootAndDatabase paths;
    // The chain stops at its first failure: the bind result is tested before it is dereferenced,
    // and the database path is not converted once the root has failed.
    if (!bound ||
        !cpython::convert_argument("repository_root",
                                   [&] { return to_path((*bound)[0], paths.repository_root); }) ||
        !cpython::convert_argument("database_path",
                                   [&] { return to_path((*bound)[1], paths.database_path); })) {
        // An empty result means that the call has already failed, so callers return null without
        // raising anything of their own.
        return std::nullopt;
    }
    return paths;
}

// Runs the archival of the converted arguments without the interpreter lock and converts its
// result.
PyObject* run_archive(engine::MemoryArchiveRequest request) {
    // The request is captured by reference, which works because the call returns the engine's
    // result only after the lambda has run, while this frame still holds the request.
    auto archived = cpython::without_lock([&] { return engine::main::archive_memory(request); });
    if (!archived) {
        return memory_index_error(archived.error());
    }
    // Calling release gives the reference to the caller of this function; without it the wrapper
    // would drop the new object on return. A failed conversion passes through as null.
    return memory_archive_result_object(std::move(archived).value()).release();
}

}  // namespace

PyObject* memory_dependency_probe(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = kDependencyProbe.bind(args, nargs, kwnames);
        // Declared outside the condition because one lambda fills it during conversion and another
        // reads it later without the lock.
        std::string repository_root;
        if (!bound || !cpython::convert_argument("repository_root", [&] {
                return to_path((*bound)[0], repository_root);
            })) {
            return nullptr;
        }
        auto probed = cpython::without_lock(
            [&] { return engine::main::probe_dependencies(repository_root); });
        // The error of a probe is plain text, not a MemoryIndexError, so the RuntimeError is built
        // here instead of through memory_index_error.
        if (!probed) {
            const cpython::OwnedRef message = cpython::new_str(probed.error());
            if (message) {
                PyErr_SetObject(PyExc_RuntimeError, message.get());
            }
            return nullptr;
        }
        return cpython::new_str(probed.value()).release();
    });
}

PyObject* memory_summary(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = kSummary.bind(args, nargs, kwnames);
        std::string repository_root;
        if (!bound || !cpython::convert_argument("repository_root", [&] {
                return to_path((*bound)[0], repository_root);
            })) {
            return nullptr;
        }
        // The summary comes back as a plain value and not as a Result, so this function has no
        // engine-error branch.
        const engine::MemorySummary summary =
            cpython::without_lock([&] { return engine::main::summarize_memory(repository_root); });
        return memory_summary_object(summary).release();
    });
}

PyObject* memory_overview(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = kOverview.bind(args, nargs, kwnames);
        std::string database_path;
        if (!bound || !cpython::convert_argument(
                          "database_path", [&] { return to_path((*bound)[0], database_path); })) {
            return nullptr;
        }
        // The qualification matters: inside this function the bare name memory_overview means the
        // binding itself, not the engine operation.
        auto overview =
            cpython::without_lock([&] { return engine::main::memory_overview(database_path); });
        if (!overview) {
            return memory_index_error(overview.error());
        }
        return memory_overview_object(overview.value()).release();
    });
}

PyObject* memory_query(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = kQuery.bind(args, nargs, kwnames);
        std::string database_path;
        std::string sql;
        std::uint64_t limit = 0;
        // Conversion follows the signature's order, so a call with both a bad path and a bad limit
        // raises for the path.
        if (!bound ||
            !cpython::convert_argument("database_path",
                                       [&] { return to_path((*bound)[0], database_path); }) ||
            !cpython::convert_argument("sql", [&] { return to_text((*bound)[1], sql); }) ||
            !cpython::convert_argument("limit",
                                       [&] { return cpython::to_u64((*bound)[2], limit); })) {
            return nullptr;
        }
        // The text and the limit go to the engine unchanged: nothing here parses the statement or
        // caps the number.
        auto result = cpython::without_lock(
            [&] { return engine::main::query_memory_index(database_path, sql, limit); });
        if (!result) {
            return memory_index_error(result.error());
        }
        // The result is moved because it is not needed again, which lets the conversion take over
        // its contents instead of copying them.
        return memory_query_result_object(std::move(result).value()).release();
    });
}

PyObject* memory_graph(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = kGraph.bind(args, nargs, kwnames);
        std::string database_path;
        GraphRequestArguments arguments;
        // This step settles only the Python shape of the request. Whether its direction and
        // relationship names exist is decided afterwards by graph_request.
        if (!bound ||
            !cpython::convert_argument("database_path",
                                       [&] { return to_path((*bound)[0], database_path); }) ||
            !cpython::convert_argument("request",
                                       [&] { return to_graph_request((*bound)[1], arguments); })) {
            return nullptr;
        }
        // The arguments are spent after this move. An unknown name ends the call here as a
        // RuntimeError, before query_memory_graph is run.
        auto request = graph_request(std::move(arguments));
        if (!request) {
            return memory_index_error(request.error());
        }
        auto result = cpython::without_lock(
            [&] { return engine::main::query_memory_graph(database_path, request.value()); });
        if (!result) {
            return memory_index_error(result.error());
        }
        return memory_graph_result_object(std::move(result).value()).release();
    });
}

PyObject* memory_rebuild(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        // The bind result is a temporary that is gone after this statement; that is enough because
        // paths holds its own copies of both strings.
        const auto paths = root_and_database(kRebuild.bind(args, nargs, kwnames));
        if (!paths) {
            return nullptr;
        }
        auto summary = cpython::without_lock([&] {
            return engine::main::rebuild_memory_index(paths->repository_root, paths->database_path);
        });
        if (!summary) {
            return memory_index_error(summary.error());
        }
        return index_summary_object(summary.value()).release();
    });
}

PyObject* memory_check(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto paths = root_and_database(kCheck.bind(args, nargs, kwnames));
        if (!paths) {
            return nullptr;
        }
        auto checked = cpython::without_lock([&] {
            return engine::main::check_memory(paths->repository_root, paths->database_path);
        });
        if (!checked) {
            return memory_index_error(checked.error());
        }
        // Diagnostics are part of a successful result and come back in the tuple. RuntimeError is
        // raised only when the check yields an error instead of a result.
        return memory_check_result_object(std::move(checked).value()).release();
    });
}

PyObject* memory_archive(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        // Kept as a named local, unlike in the other functions that take both paths, because
        // positions 2 to 4 are still read after the paths are converted.
        const auto bound = kArchive.bind(args, nargs, kwnames);
        auto paths = root_and_database(bound);
        engine::MemoryArchiveRequest request;
        // Testing paths first also covers bound: a failed bind gives no paths, so the chain ends
        // before (*bound)[2] is evaluated.
        if (!paths ||
            !cpython::convert_argument(
                "requested_paths",
                [&] { return to_sequence((*bound)[2], request.requested_paths, to_path); }) ||
            !cpython::convert_argument(
                "archive_after_days",
                [&] { return cpython::to_u64((*bound)[3], request.archive_after_days); }) ||
            !cpython::convert_argument("confirmed",
                                       [&] { return to_flag((*bound)[4], request.confirmed); })) {
            return nullptr;
        }
        // The request is complete only from here on: the conversions above filled its other
        // fields, and the two paths are moved in once all of them have succeeded.
        request.repository_root = std::move(paths->repository_root);
        request.database_path = std::move(paths->database_path);
        return run_archive(std::move(request));
    });
}

PyObject* memory_sync(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto paths = root_and_database(kSync.bind(args, nargs, kwnames));
        if (!paths) {
            return nullptr;
        }
        auto summary = cpython::without_lock([&] {
            return engine::main::sync_memory_index(paths->repository_root, paths->database_path);
        });
        if (!summary) {
            return memory_index_error(summary.error());
        }
        // The flow matches memory_rebuild, but the result goes through sync_summary_object and not
        // index_summary_object, so the two conversions can be changed separately.
        return sync_summary_object(summary.value()).release();
    });
}

// A function without arguments still receives two parameters under the C calling convention, the
// module and an unused second one; neither is needed here.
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
        // The lock stays held for this lookup, so there is no without_lock around it as there is
        // in the functions that take a path.
        auto relation = engine::main::memory_relation_schema(name);
        // An unknown name is an ordinary answer, not an error: the caller gets None and no
        // exception is raised.
        if (!relation) {
            return cpython::none().release();
        }
        // Dereferencing the moved optional gives an rvalue, so the relation and its column list
        // are moved into the by-value parameter, not copied.
        return memory_relation_schema_object(*std::move(relation)).release();
    });
}

}  // namespace tovra::native::extension::detail::memory
