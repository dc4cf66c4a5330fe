/*
 * Turns the Python arguments of the cache calls into native request structs, and the native
 * counters back into a Python tuple. The sequence converters hand a per-item converter to
 * to_vector; the per-item ones join their steps with &&, so the first failing step ends the
 * conversion. Meaning lies in the tuple positions, so their order is a contract with the Python
 * callers.
 */
#include "extension/cache/detail/requests.hpp"

#include <string>
#include <string_view>

#include "platform/cpython/conversions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::cache::detail {
namespace {

namespace cpython = platform::cpython;
using native::cache::CacheMutation;
using native::cache::EncodedWrite;
using native::cache::RecordRead;

// The length check has to come first: on a tuple that is too short, PyTuple_GetItem gives null and
// sets IndexError. The items are borrowed, so nothing is released here.
bool to_read(PyObject* item, RecordRead& read) {
    return cpython::check_tuple(item, 2) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 0), read.key) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 1), read.kind);
}

bool to_write(PyObject* item, EncodedWrite& write) {
    return cpython::check_tuple(item, 4) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 0), write.key) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 1), write.kind) &&
           cpython::to_bytes(PyTuple_GetItem(item, 2), write.data) &&
           cpython::to_bool(PyTuple_GetItem(item, 3), write.insert_only);
}

bool to_target(PyObject* item, native::cache::GenerationTarget& target) {
    return cpython::check_tuple(item, 2) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 0), target.path) &&
           to_optional_text(PyTuple_GetItem(item, 1), target.source_fingerprint);
}

// All four items are strs, so a swapped pair would compile and convert without an error.
bool to_index_entry(PyObject* item, native::cache::NativeIndexEntry& entry) {
    return cpython::check_tuple(item, 4) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 0), entry.path) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 1), entry.source_fingerprint) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 2), entry.result_fingerprint) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 3), entry.record_fingerprint);
}

}  // namespace

bool to_optional_text(PyObject* object, std::optional<std::string>& out) {
    if (object == Py_None) {
        out.reset();
        return true;
    }
    // The emplace puts an empty string in out before the conversion runs, so out holds a value
    // even after a failure: callers must go by the returned bool.
    return cpython::to_utf8_copy(object, out.emplace());
}

bool to_reads(PyObject* object, std::vector<RecordRead>& out) {
    return cpython::to_vector(object, out, to_read);
}

bool prepare_writes(PyObject* object, std::vector<EncodedWrite>& out) {
    return cpython::to_vector(object, out, to_write);
}

// None at position 1 leaves prune_prefix without a value, distinct from an empty str. A false
// answer can leave out partly filled.
bool to_mutation(PyObject* object, CacheMutation& out) {
    return cpython::check_tuple(object, 4) &&
           prepare_writes(PyTuple_GetItem(object, 0), out.writes) &&
           to_optional_text(PyTuple_GetItem(object, 1), out.prune_prefix) &&
           cpython::to_utf8_list(PyTuple_GetItem(object, 2), out.retained_keys) &&
           cpython::to_utf8_list(PyTuple_GetItem(object, 3), out.deleted_keys);
}

bool to_targets(PyObject* object, std::vector<native::cache::GenerationTarget>& out) {
    return cpython::to_vector(object, out, to_target);
}

bool to_index_entries(PyObject* object, std::vector<native::cache::NativeIndexEntry>& out) {
    return cpython::to_vector(object, out, to_index_entry);
}

PyObject* metrics_to_python(const native::cache::CacheMetrics& metrics) {
    // Each K reads one unsigned long long from the variable arguments, which get no conversion to
    // that type by themselves, hence the casts.
    return Py_BuildValue("(KKKKKK)", static_cast<unsigned long long>(metrics.requested),
                         static_cast<unsigned long long>(metrics.bytes_read),
                         static_cast<unsigned long long>(metrics.written),
                         static_cast<unsigned long long>(metrics.bytes_written),
                         static_cast<unsigned long long>(metrics.prefix_matches),
                         static_cast<unsigned long long>(metrics.deleted));
}

PyObject* with_metrics(cpython::OwnedRef answer, const native::cache::CacheMetrics& metrics) {
    // Stops before the metrics are built, so no Python object is made while an error is pending.
    if (!answer) {
        return nullptr;
    }
    return cpython::tuple_of_items(std::move(answer), cpython::OwnedRef(metrics_to_python(metrics)))
        .release();
}

}  // namespace tovra::extension::cache::detail
