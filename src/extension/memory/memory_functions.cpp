/*
 * Connects Python calls to the memory engine. Each binding::Function at the end pairs a signature,
 * which names the parameters and their converters, with a function here that receives the
 * converted C++ values. Engine operations run with the interpreter lock released, and their
 * results become Python objects through the detail converters once it is held again; the schema
 * functions skip the release. An engine failure surfaces as a RuntimeError carrying its message.
 * The query differs from the rest in making its rows into Python objects while the engine is still
 * running.
 */
#include "extension/functions.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extension/memory/detail/arguments.hpp"
#include "extension/memory/detail/conversion.hpp"
#include "extension/memory/detail/query_rows.hpp"
#include "memory/engine/archival/archive_memory.hpp"
#include "memory/engine/probe_dependencies.hpp"
#include "memory/engine/publication/check_memory.hpp"
#include "memory/engine/publication/rebuild_memory_index.hpp"
#include "memory/engine/querying/memory_overview.hpp"
#include "memory/engine/querying/query_memory_graph.hpp"
#include "memory/engine/querying/query_memory_index.hpp"
#include "memory/engine/schema/memory_schema.hpp"
#include "memory/engine/summarize_memory.hpp"
#include "memory/engine/synchronization/sync_memory_index.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/values.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::extension::memory {
namespace {

namespace cpython = platform::cpython;
namespace engine = tovra::memory::engine;
using cpython::OwnedRef;

// A RuntimeError whose one argument is the message.
void raise_runtime_error(std::string_view message) {
    // If the str cannot be made, the error from that attempt is left standing instead of the
    // RuntimeError.
    const OwnedRef text = cpython::new_str(message);
    if (text) {
        PyErr_SetObject(PyExc_RuntimeError, text.get());
    }
}

// Python callers get the message alone, so the text is the only thing that tells one engine error
// from another.
void raise_index_error(const engine::MemoryIndexError& error) {
    raise_runtime_error(error.message());
}

// The relationship of a walk named by the text, or the graph query error that refuses it.
engine::Result<engine::MemoryGraphRelationship> graph_relationship(std::string_view name) {
    if (const auto relationship = engine::relationship_named(name)) {
        return *relationship;
    }
    return engine::failure(
        engine::MemoryIndexError::graph_query("unsupported relationship: " + std::string(name)));
}

// The engine's request from the converted tuple: the direction is checked first, then the
// relationship names in order.
engine::Result<engine::MemoryGraphRequest> graph_request(detail::GraphRequestArguments arguments) {
    // With both a bad direction and a bad relationship name, the caller hears only of the
    // direction.
    const auto direction = engine::direction_named(arguments.direction);
    if (!direction) {
        return engine::failure(
            engine::MemoryIndexError::graph_query("unsupported direction: " + arguments.direction));
    }
    engine::MemoryGraphRequest request;
    request.selector = std::move(arguments.selector);
    request.direction = *direction;
    request.relationships.reserve(arguments.relationships.size());
    // Names are mapped one for one: a repeated name gives a repeated entry, an empty list leaves
    // the request's relationships empty, and the first unknown name ends the conversion.
    for (const std::string& name : arguments.relationships) {
        auto relationship = graph_relationship(name);
        if (!relationship) {
            return engine::failure(std::move(relationship).error());
        }
        request.relationships.push_back(relationship.value());
    }
    // The three counts pass through as given; no bound is applied at this step.
    request.depth = arguments.depth;
    request.max_nodes = arguments.max_nodes;
    request.max_edges = arguments.max_edges;
    request.include_archived = arguments.include_archived;
    return request;
}

// The answer of an engine operation run without the interpreter lock: `build` of its value, or
// RuntimeError for its error. Ctrl-C interrupts it (cpython::without_lock).
template <class Work, class Build>
PyObject* unlocked(Work&& work, Build&& build) {
    // The work is a call argument, so it has finished and the lock is held again before
    // binding::answer uses `build` or raise_index_error, which both make Python objects. The work
    // itself must not touch Python objects unless it takes the lock, as the query's row receiver
    // does.
    return binding::answer(cpython::without_lock(std::forward<Work>(work)),
                           std::forward<Build>(build), raise_index_error);
}

// The same for an operation that takes an interruption check: the call's own, asked by SQLite
// while a statement runs.
template <class Work, class Build>
PyObject* interruptible(Work&& work, Build&& build) {
    // The reference captures hold because the work is over before this call returns.
    return unlocked([&] { return work(engine::Interruption(platform::interruption::poll)); },
                    std::forward<Build>(build));
}

PyObject* probe(const std::string& repository_root) {
    // Does not go through `unlocked`, because the error of this operation is plain text rather
    // than a MemoryIndexError and so needs raise_runtime_error. The value is text too, and becomes
    // a str.
    return binding::answer(
        cpython::without_lock([&] { return engine::probe_dependencies(repository_root); }),
        cpython::new_str, raise_runtime_error);
}

// The engine call gives the summary itself, with no error branch to handle, so the object is
// returned directly instead of through binding::answer.
OwnedRef summary(const std::string& repository_root) {
    return detail::memory_summary_object(
        cpython::without_lock([&] { return engine::summarize_memory(repository_root); }));
}

PyObject* overview(const std::string& database_path) {
    return interruptible(
        [&](engine::Interruption interrupted) {
            return engine::querying::memory_overview(database_path, std::move(interrupted));
        },
        detail::memory_overview_object);
}

// The rows are made into Python values while the query runs, each row holding the interpreter
// lock only as long as its values are made, as Python's own `sqlite3` does.
PyObject* query(const std::string& database_path, const std::string& sql, std::uint64_t limit) {
    // Looked up while the lock is still held, before the query starts. The receiver compares it
    // with the built-in type, and calls it on the decimal text if `builtins.int` has been
    // replaced.
    OwnedRef int_type = cpython::import_attribute("builtins", "int");
    if (!int_type) {
        return nullptr;
    }
    // The receiver reserves room for this many rows at once, so the limit is capped first: a
    // caller passing 18446744073709551615 causes a reservation of kMaximumLimit rows, not of that
    // number. The engine below still receives the limit as the caller gave it.
    detail::PythonQueryRows rows(std::move(int_type),
                                 std::min(limit, engine::querying::kMaximumLimit));
    auto outline = cpython::without_lock([&] {
        return engine::querying::query_memory_index(database_path, sql, limit, rows,
                                                    platform::interruption::poll);
    });
    // Must come before the outline is looked at: the Python error from making a value is already
    // set, and raising the engine's error as well would replace it.
    if (rows.failed()) {
        return nullptr;
    }
    // The outline supplies columns, types and the truncated flag, the receiver the rows. result()
    // moves the gathered rows out, so it can be called only once.
    return binding::answer(
        std::move(outline),
        [&](const engine::MemoryQueryResult& answer) { return rows.result(answer); },
        raise_index_error);
}

PyObject* graph(const std::string& database_path, detail::GraphRequestArguments& arguments) {
    // The names are mapped with the lock held, so a refused request can raise at once and no
    // engine work starts. The converted arguments are used up by the move.
    auto request = graph_request(std::move(arguments));
    if (!request) {
        raise_index_error(request.error());
        return nullptr;
    }
    return interruptible(
        [&](engine::Interruption interrupted) {
            return engine::querying::query_memory_graph(database_path, request.value(),
                                                        std::move(interrupted));
        },
        detail::memory_graph_result_object);
}

PyObject* rebuild(const std::string& repository_root, const std::string& database_path) {
    return unlocked(
        [&] { return engine::publication::rebuild_memory_index(repository_root, database_path); },
        detail::index_summary_object);
}

PyObject* check(const std::string& repository_root, const std::string& database_path) {
    return unlocked(
        [&] { return engine::publication::check_memory(repository_root, database_path); },
        detail::memory_check_result_object);
}

PyObject* archive(std::string& repository_root, std::string& database_path,
                  std::vector<std::string>& requested_paths, std::uint64_t archive_after_days,
                  bool confirmed) {
    // The references are not const so that the converted strings and paths can be moved into the
    // request rather than copied; they must not be read after this.
    engine::MemoryArchiveRequest request;
    request.repository_root = std::move(repository_root);
    request.database_path = std::move(database_path);
    request.requested_paths = std::move(requested_paths);
    request.archive_after_days = archive_after_days;
    request.confirmed = confirmed;
    return unlocked([&] { return engine::archival::archive_memory(request); },
                    detail::memory_archive_result_object);
}

PyObject* sync(const std::string& repository_root, const std::string& database_path) {
    return interruptible(
        [&](engine::Interruption interrupted) {
            return engine::synchronization::sync_memory_index(repository_root, database_path,
                                                              std::move(interrupted));
        },
        detail::sync_summary_object);
}

OwnedRef schema_sql() {
    return cpython::new_str(engine::schema::memory_schema_sql());
}

OwnedRef schema() {
    return detail::memory_schema_object(engine::schema::memory_schema());
}

// An unknown name is not an error: the caller gets None, and a found relation is moved into its
// converter.
OwnedRef relation_schema(const std::string& name) {
    auto relation = engine::schema::memory_relation_schema(name);
    if (!relation) {
        return cpython::none();
    }
    return detail::memory_relation_schema_object(*std::move(relation));
}

// Gives to_sequence a fixed element converter, so that it has the plain (object, out) form a
// parameter needs. One bad path refuses the whole list.
bool to_path_list(PyObject* object, std::vector<std::string>& out) noexcept {
    return detail::to_sequence(object, out, detail::to_path);
}

// Shared by the signatures below, so that a path has the same name and conversion in each function
// that takes it.
constexpr auto kRepositoryRoot = binding::parameter("repository_root", detail::to_path);
constexpr auto kDatabasePath = binding::parameter("database_path", detail::to_path);

constexpr binding::Signature kDependencyProbe{"memory_dependency_probe", kRepositoryRoot};
constexpr binding::Signature kSummary{"memory_summary", kRepositoryRoot};
constexpr binding::Signature kRebuild{"memory_rebuild", kRepositoryRoot, kDatabasePath};
constexpr binding::Signature kCheck{"memory_check", kRepositoryRoot, kDatabasePath};
// The order must follow the parameters of `archive`, since each converter fills the value at its
// place: two strings, a vector of strings, a 64-bit count and a bool.
constexpr binding::Signature kArchive{"memory_archive",
                                      kRepositoryRoot,
                                      kDatabasePath,
                                      binding::parameter("requested_paths", to_path_list),
                                      binding::parameter("archive_after_days", cpython::to_u64),
                                      binding::parameter("confirmed", detail::to_flag)};
constexpr binding::Signature kSync{"memory_sync", kRepositoryRoot, kDatabasePath};
constexpr binding::Signature kOverview{"memory_overview", kDatabasePath};
constexpr binding::Signature kSchemaSql{"memory_schema_sql"};
constexpr binding::Signature kSchema{"memory_schema"};
constexpr binding::Signature kRelationSchema{"memory_relation_schema",
                                             binding::parameter("name", detail::to_text)};
constexpr binding::Signature kQuery{"memory_query", kDatabasePath,
                                    binding::parameter("sql", detail::to_text),
                                    binding::parameter("limit", cpython::to_u64)};
// The walk's seven settings arrive as one tuple, so Python passes two arguments here, and `graph`
// receives the tuple already unpacked into GraphRequestArguments.
constexpr binding::Signature kGraph{"memory_graph", kDatabasePath,
                                    binding::parameter("request", detail::to_graph_request)};

}  // namespace

// constinit makes the compiler refuse an initializer that would have to run at load time, so these
// objects are ready before any dynamic initialization. Signature and function are template
// arguments, which ties each pair together at compile time.
constinit const binding::Function memory_dependency_probe =
    binding::function<kDependencyProbe, probe>();
constinit const binding::Function memory_summary = binding::function<kSummary, summary>();
constinit const binding::Function memory_rebuild = binding::function<kRebuild, rebuild>();
constinit const binding::Function memory_check = binding::function<kCheck, check>();
constinit const binding::Function memory_archive = binding::function<kArchive, archive>();
constinit const binding::Function memory_sync = binding::function<kSync, sync>();
constinit const binding::Function memory_overview = binding::function<kOverview, overview>();
constinit const binding::Function memory_schema_sql = binding::function<kSchemaSql, schema_sql>();
constinit const binding::Function memory_schema = binding::function<kSchema, schema>();
constinit const binding::Function memory_relation_schema =
    binding::function<kRelationSchema, relation_schema>();
constinit const binding::Function memory_query = binding::function<kQuery, query>();
constinit const binding::Function memory_graph = binding::function<kGraph, graph>();

}  // namespace tovra::extension::memory
