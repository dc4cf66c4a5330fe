#pragma once

#include "extension/binding/function.hpp"

// The Python functions of the result cache. Each converts its arguments with the interpreter
// lock held and runs the store's work without it (except cache_mutate_batch, whose decision calls
// back into Python). A store that cannot be opened answers "unavailable" rather than raising.
namespace tovra::extension::cache {

// cache_encode_record(kind, payload, payload_is_validated, maximum_decoded_bytes) -> bytes
extern const binding::Function cache_encode_record;

// cache_decode_record(data, expected_kind, maximum_decoded_bytes) -> None | (kind, payload, fp)
extern const binding::Function cache_decode_record;

// cache_read_batch(repo_root, reads, maximum_decoded_bytes)
//   -> (available, [None | (kind, payload, fingerprint)], metrics)
extern const binding::Function cache_read_batch;

// cache_write_batch(repo_root, writes) -> (committed, metrics)
extern const binding::Function cache_write_batch;

// cache_mutate_batch(repo_root, reads, maximum_decoded_bytes, mutate) -> (available, mutated,
// metrics); mutate(records) answers None or (writes, prune_prefix, retained_keys, deleted_keys).
extern const binding::Function cache_mutate_batch;

// cache_replay_generation(repo_root, global_fingerprint, targets, maximum_decoded_bytes)
//   -> (None | (targets, plain_output, color_output, exit_code, index_fingerprint), metrics)
extern const binding::Function cache_replay_generation;

// cache_plan_generation(repo_root, global_fingerprint, targets, allow_edit, maximum_decoded_bytes)
//   -> (None | (mode, index_fingerprint, retained_entries, cached_payloads, contributions,
//               to_evaluate, reused_count, uncached_count, invalidated_count), metrics)
extern const binding::Function cache_plan_generation;

// cache_publish_generation(repo_root, global_fingerprint, expected_index_fingerprint,
//                          retained_entries, evaluations, options)
//   -> ((published_count, skipped_count, not_applied, rejected, new_index_fingerprint), metrics)
// options: (keep_all_observations, maximum_decoded_bytes).
extern const binding::Function cache_publish_generation;

// cache_store_check_output(repo_root, global_fingerprint, expected_index_fingerprint, surface,
//                          maximum_decoded_bytes) -> (stored, metrics)
// surface: (targets, plain_output, color_output, exit_code).
extern const binding::Function cache_store_check_output;

}  // namespace tovra::extension::cache
