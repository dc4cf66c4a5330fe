/*
 * Takes results from Python and writes them to the cache, either as a generation of evaluations or
 * as the output of a check tied to an expected index fingerprint. Each entry point converts its
 * arguments in signature order and stops at the first failure, then does the store work inside
 * without_lock on C++ values alone. For a generation, the evaluations are first turned into
 * candidates, and only then is the request complete enough to publish. A refusal by the store
 * comes back as a flag in the answer; a null return means a Python error is set.
 */
#include "native/extension/detail/cache/publication_functions.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "native/cache/main/publish_generation.hpp"
#include "native/cache/main/store_check_output.hpp"
#include "native/extension/detail/cache/python_values.hpp"
#include "native/extension/detail/cache/requests.hpp"
#include "platform/cpython/arguments.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::native::extension::detail::cache {
namespace {

namespace cpython = platform::cpython;
namespace store = native::cache;
using cpython::OwnedRef;

// Shared by both entry points so that a bad value is reported under the same parameter name.
bool convert_global_fingerprint(PyObject* object, std::string& global_fingerprint) {
    return cpython::convert_argument(
        "global_fingerprint", [&] { return cpython::to_utf8_copy(object, global_fingerprint); });
}

// Every evaluation as a record payload, in order; the list is read afresh at every step.
bool to_evaluations(PyObject* object, std::vector<store::CanonicalValue>& out) {
    if (!PyList_Check(object)) {
        cpython::raise_not_instance(object, "list");
        return false;
    }
    // Filled apart from out, which therefore keeps its old content if an item fails.
    std::vector<store::CanonicalValue> evaluations;
    evaluations.reserve(static_cast<std::size_t>(PyList_Size(object)));
    // The size is asked for in each round, and the reserve above is no more than a hint. If a list
    // of 3 shrinks to 1 while its first item is converted, the test 1 < 1 ends the loop with one
    // evaluation and no read past the end.
    for (Py_ssize_t i = 0; i < PyList_Size(object); ++i) {
        // PyList_GetItem lends its reference, so the item is given one of its own and stays alive
        // even if the list drops it during conversion. The new element is converted in place; a
        // half-built one goes away with the local vector.
        OwnedRef item = OwnedRef::borrow(PyList_GetItem(object, i));
        if (!item || !canonical_from_python(item.get(), evaluations.emplace_back())) {
            return false;
        }
    }
    out = std::move(evaluations);
    return true;
}

// Sets just two fields of the request. The length check has to come first, since it is what makes
// slots 0 and 1 valid to read.
bool to_options(PyObject* object, store::PublicationRequest& request) {
    return cpython::check_tuple(object, 2) &&
           cpython::to_bool(PyTuple_GetItem(object, 0), request.keep_all_observations) &&
           cpython::to_u64(PyTuple_GetItem(object, 1), request.maximum_decoded_bytes);
}

// A failure part way leaves the earlier fields filled, so the surface may be used only after true
// is returned.
bool to_surface(PyObject* object, store::NativeCheckSurface& surface) {
    return cpython::check_tuple(object, 4) &&
           cpython::to_utf8_list(PyTuple_GetItem(object, 0), surface.targets) &&
           cpython::to_utf8_copy(PyTuple_GetItem(object, 1), surface.plain_output) &&
           cpython::to_utf8_copy(PyTuple_GetItem(object, 2), surface.color_output) &&
           cpython::to_i64(PyTuple_GetItem(object, 3), surface.exit_code);
}

// The arguments of cache_publish_generation, converted in signature order.
struct PublicationArguments {
    std::string repo_root;
    store::PublicationRequest request;
    // Kept outside the request because they are still raw payloads: prepare_publication has to
    // turn them into the request's candidates.
    std::vector<store::CanonicalValue> evaluations;

    bool convert(PyObject* const* bound) {
        return convert_root(bound[0], repo_root) &&
               convert_global_fingerprint(bound[1], request.global_fingerprint) &&
               cpython::convert_argument("expected_index_fingerprint",
                                         [&] {
                                             // Goes through to_optional_text, unlike the same
                                             // parameter of cache_store_check_output, which has to
                                             // be text.
                                             return to_optional_text(
                                                 bound[2], request.expected_index_fingerprint);
                                         }) &&
               cpython::convert_argument(
                   "retained_entries",
                   [&] { return to_index_entries(bound[3], request.retained_entries); }) &&
               cpython::convert_argument("evaluations",
                                         [&] { return to_evaluations(bound[4], evaluations); }) &&
               cpython::convert_argument("options", [&] { return to_options(bound[5], request); });
    }
};

OwnedRef result_to_python(const store::NativePublicationResult& result) {
    return cpython::tuple_of_items(
        cpython::new_int(result.published_count), cpython::new_int(result.skipped_count),
        cpython::new_bool(result.not_applied), cpython::new_bool(result.rejected),
        optional_str(result.new_index_fingerprint));
}

}  // namespace

PyObject* cache_publish_generation(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        static constexpr cpython::Signature<6> kSignature{
            "cache_publish_generation",
            {"repo_root", "global_fingerprint", "expected_index_fingerprint", "retained_entries",
             "evaluations", "options"}};
        const auto bound = kSignature.bind(args, nargs, kwnames);
        PublicationArguments arguments;
        if (!bound || !arguments.convert(bound->data())) {
            return nullptr;
        }
        const auto outcome = cpython::without_lock([&] {
            // The evaluations are moved out, so they must not be used after this call. The
            // preparation runs inside without_lock together with the publishing.
            store::NativePublicationPreparation preparation =
                store::prepare_publication(std::move(arguments.evaluations));
            store::PublicationRequest& request = arguments.request;
            request.candidates = std::move(preparation.candidates);
            request.skipped_count = preparation.skipped_count;
            request.rejected = preparation.rejected;
            return store::publish_generation(arguments.repo_root, request);
        });
        return with_metrics(result_to_python(outcome.result), outcome.metrics);
    });
}

PyObject* cache_store_check_output(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        static constexpr cpython::Signature<5> kSignature{
            "cache_store_check_output",
            {"repo_root", "global_fingerprint", "expected_index_fingerprint", "surface",
             "maximum_decoded_bytes"}};
        const auto bound = kSignature.bind(args, nargs, kwnames);
        std::string repo_root;
        std::string global_fingerprint;
        std::string expected_index_fingerprint;
        store::NativeCheckSurface surface;
        std::uint64_t maximum_decoded_bytes = 0;
        if (!bound || !convert_root((*bound)[0], repo_root) ||
            !convert_global_fingerprint((*bound)[1], global_fingerprint) ||
            !cpython::convert_argument(
                "expected_index_fingerprint",
                [&] { return cpython::to_utf8_copy((*bound)[2], expected_index_fingerprint); }) ||
            !cpython::convert_argument("surface",
                                       [&] { return to_surface((*bound)[3], surface); }) ||
            !convert_limit((*bound)[4], maximum_decoded_bytes)) {
            return nullptr;
        }
        const auto metrics = cpython::without_lock([&] {
            return store::store_check_output(repo_root, global_fingerprint,
                                             expected_index_fingerprint, surface,
                                             maximum_decoded_bytes);
        });
        // Metrics are present when the output was stored. Without them the answer is False, and
        // default metrics keep the pair's shape.
        return with_metrics(cpython::new_bool(metrics.has_value()),
                            metrics.value_or(store::CacheMetrics{}));
    });
}

}  // namespace tovra::native::extension::detail::cache
