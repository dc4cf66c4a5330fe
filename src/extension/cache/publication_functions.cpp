/*
 * Offers Python two calls that write to the cache: one publishes a new index generation from
 * evaluations, the other stores the output of a check. The converters first turn the arguments
 * into native values, under the interpreter lock; the store then works on them without it, and the
 * result goes back paired with the metrics. The converted arguments are moved into the store's
 * calls, so they are spent afterwards.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "extension/cache/detail/python_values.hpp"
#include "extension/cache/detail/requests.hpp"
#include "extension/functions.hpp"
#include "native/cache/publish_generation.hpp"
#include "native/cache/store_check_output.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::cache {
namespace {

namespace cpython = platform::cpython;
namespace store = native::cache;
using cpython::OwnedRef;

// Every evaluation as a record payload, in order; the list is read afresh at every step.
bool to_evaluations(PyObject* object, std::vector<store::CanonicalValue>& out) {
    // Accepts a list or a subclass of it; another sequence, such as a tuple, is refused.
    if (!PyList_Check(object)) {
        cpython::raise_not_instance(object, "list");
        return false;
    }
    std::vector<store::CanonicalValue> evaluations;
    // Only a first guess at the capacity: the loop does not rely on this size.
    evaluations.reserve(static_cast<std::size_t>(PyList_Size(object)));
    // The size is asked again each round. If the list shrinks from 5 items to 3 meanwhile, the
    // loop ends after the third instead of asking for a missing one.
    for (Py_ssize_t i = 0; i < PyList_Size(object); ++i) {
        // PyList_GetItem lends its reference, so the item is held here in case the list drops it
        // during the conversion.
        OwnedRef item = OwnedRef::borrow(PyList_GetItem(object, i));
        if (!item || !detail::canonical_from_python(item.get(), evaluations.emplace_back())) {
            return false;
        }
    }
    // Reached only when every item converted, so a failure leaves out as it was. An empty list
    // gives an empty vector and true.
    out = std::move(evaluations);
    return true;
}

// (keep_all_observations, maximum_decoded_bytes).
struct PublicationOptions {
    bool keep_all_observations = false;
    std::uint64_t maximum_decoded_bytes = 0;
};

// The decoding limit travels inside this tuple, which is why the publish signature has no
// kMaximumDecodedBytes of its own.
bool to_options(PyObject* object, PublicationOptions& options) {
    return cpython::check_tuple(object, 2) &&
           cpython::to_bool(PyTuple_GetItem(object, 0), options.keep_all_observations) &&
           cpython::to_u64(PyTuple_GetItem(object, 1), options.maximum_decoded_bytes);
}

// The outputs are the UTF-8 read of the strs, which the call holds (through its argument tuple)
// while the store reads them without the interpreter lock.
bool to_surface(PyObject* object, store::NativeCheckSurface& surface) {
    // The exit code is read as signed, so a negative one is kept; the replay call gives it back as
    // signed too.
    return cpython::check_tuple(object, 4) &&
           cpython::to_utf8_list(PyTuple_GetItem(object, 0), surface.targets) &&
           cpython::to_utf8(PyTuple_GetItem(object, 1), surface.plain_output) &&
           cpython::to_utf8(PyTuple_GetItem(object, 2), surface.color_output) &&
           cpython::to_i64(PyTuple_GetItem(object, 3), surface.exit_code);
}

OwnedRef result_to_python(const store::NativePublicationResult& result) {
    return cpython::tuple_of_items(
        cpython::new_int(result.published_count), cpython::new_int(result.skipped_count),
        cpython::new_bool(result.not_applied), cpython::new_bool(result.rejected),
        detail::optional_str(result.new_index_fingerprint));
}

// The arguments taken by non-const reference are moved from, which spares copies of what may be
// large vectors.
PyObject* publish(const std::string& repo_root, std::string& global_fingerprint,
                  std::optional<std::string>& expected_index_fingerprint,
                  std::vector<store::NativeIndexEntry>& retained_entries,
                  std::vector<store::CanonicalValue>& evaluations,
                  const PublicationOptions& options) {
    store::PublicationRequest request;
    request.global_fingerprint = std::move(global_fingerprint);
    request.expected_index_fingerprint = std::move(expected_index_fingerprint);
    request.retained_entries = std::move(retained_entries);
    request.keep_all_observations = options.keep_all_observations;
    request.maximum_decoded_bytes = options.maximum_decoded_bytes;
    // Preparing needs no lock because the evaluations are already native values. Its three results
    // must be in the request before the request is moved into publish_generation.
    const auto outcome = cpython::without_lock([&] {
        store::NativePublicationPreparation preparation =
            store::prepare_publication(std::move(evaluations));
        request.candidates = std::move(preparation.candidates);
        request.skipped_count = preparation.skipped_count;
        // A rejected preparation does not end the call here: the flag goes on with the request,
        // and publish_generation is still called.
        request.rejected = preparation.rejected;
        return store::publish_generation(repo_root, std::move(request));
    });
    return detail::with_metrics(result_to_python(outcome.result), outcome.metrics);
}

PyObject* store_output(const std::string& repo_root, const std::string& global_fingerprint,
                       const std::string& expected_index_fingerprint,
                       store::NativeCheckSurface& surface, std::uint64_t maximum_decoded_bytes) {
    const auto metrics = cpython::without_lock([&] {
        return store::store_check_output(repo_root, global_fingerprint, expected_index_fingerprint,
                                         std::move(surface), maximum_decoded_bytes);
    });
    // Metrics with a value give True and their counters; without one the answer is False with
    // fresh counters, and no exception is set.
    return detail::with_metrics(cpython::new_bool(metrics.has_value()),
                                metrics.value_or(store::CacheMetrics{}));
}

constexpr binding::Signature kPublishGeneration{
    "cache_publish_generation",
    detail::kRepoRoot,
    detail::kGlobalFingerprint,
    binding::parameter("expected_index_fingerprint", detail::to_optional_text),
    binding::parameter("retained_entries", detail::to_index_entries),
    binding::parameter("evaluations", to_evaluations),
    binding::parameter("options", to_options)};
// Unlike publishing, this call requires a str as the expected fingerprint: None is not accepted as
// "no index".
constexpr binding::Signature kStoreCheckOutput{
    "cache_store_check_output",
    detail::kRepoRoot,
    detail::kGlobalFingerprint,
    binding::parameter("expected_index_fingerprint", cpython::to_utf8_copy),
    binding::parameter("surface", to_surface),
    detail::kMaximumDecodedBytes};

}  // namespace

constinit const binding::Function cache_publish_generation =
    binding::function<kPublishGeneration, publish>();
constinit const binding::Function cache_store_check_output =
    binding::function<kStoreCheckOutput, store_output>();

}  // namespace tovra::extension::cache
