/*
 * Collects the cache entry points in one method table and adds them to the extension module. Each
 * row pairs a Python name with its C++ function and a docstring in CPython's signature form, the
 * call followed by "--" and a blank line, from which inspect reads the parameters. That text is
 * separate from the Signature that binds the arguments, so a renamed parameter has to be changed
 * in both. The table has static storage because CPython function objects keep pointing at their
 * PyMethodDef rows.
 */
#include "native/extension/detail/cache/register_cache_functions.hpp"

#include "native/extension/detail/cache/batch_functions.hpp"
#include "native/extension/detail/cache/generation_functions.hpp"
#include "native/extension/detail/cache/publication_functions.hpp"
#include "native/extension/detail/cache/record_functions.hpp"
#include "platform/cpython/module_building.hpp"

namespace tovra::native::extension::detail::cache {
namespace {

namespace cpython = platform::cpython;

// The registration table: the module's `__all__` lists these names in this order.
PyMethodDef kCacheFunctions[] = {
    cpython::fast_function(
        "cache_encode_record", cache_encode_record,
        "cache_encode_record(kind, payload, payload_is_validated, maximum_decoded_bytes)\n--\n\n"),
    cpython::fast_function(
        "cache_decode_record", cache_decode_record,
        "cache_decode_record(data, expected_kind, maximum_decoded_bytes)\n--\n\n"),
    cpython::fast_function("cache_read_batch", cache_read_batch,
                           "cache_read_batch(repo_root, reads, maximum_decoded_bytes)\n--\n\n"),
    cpython::fast_function("cache_write_batch", cache_write_batch,
                           "cache_write_batch(repo_root, writes)\n--\n\n"),
    cpython::fast_function(
        "cache_mutate_batch", cache_mutate_batch,
        "cache_mutate_batch(repo_root, reads, maximum_decoded_bytes, mutate)\n--\n\n"),
    cpython::fast_function("cache_replay_generation", cache_replay_generation,
                           "cache_replay_generation(repo_root, global_fingerprint, targets, "
                           "maximum_decoded_bytes)\n--\n\n"),
    cpython::fast_function("cache_plan_generation", cache_plan_generation,
                           "cache_plan_generation(repo_root, global_fingerprint, targets, "
                           "allow_edit, maximum_decoded_bytes)\n--\n\n"),
    cpython::fast_function("cache_publish_generation", cache_publish_generation,
                           "cache_publish_generation(repo_root, global_fingerprint, "
                           "expected_index_fingerprint, retained_entries, evaluations, "
                           "options)\n--\n\n"),
    cpython::fast_function("cache_store_check_output", cache_store_check_output,
                           "cache_store_check_output(repo_root, global_fingerprint, "
                           "expected_index_fingerprint, surface, maximum_decoded_bytes)\n--\n\n"),
};

}  // namespace

// Passes the table as an array: it has no null row to mark its end, so the length has to come from
// the array itself. Being noexcept, it reports failure through the returned bool.
bool register_cache_functions(PyObject* module) noexcept {
    return cpython::add_functions(module, kCacheFunctions);
}

}  // namespace tovra::native::extension::detail::cache
