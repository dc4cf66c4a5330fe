#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extension/cache/detail/python_values.hpp"
#include "extension/cache/detail/requests.hpp"
#include "extension/functions.hpp"
#include "native/cache/record_store.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/owned_ref.hpp"

namespace tovra::extension::cache {
namespace {

namespace cpython = platform::cpython;
namespace store = native::cache;
using cpython::OwnedRef;
using Records = std::vector<std::optional<store::DecodedRecord>>;

// A tuple of the booleans followed by the objects, whose references it takes over (null items
// mean that building them failed, and so does this).
PyObject* answer(std::initializer_list<bool> flags, std::initializer_list<PyObject*> objects) {
    std::vector<OwnedRef> items;
    for (bool flag : flags) {
        items.push_back(OwnedRef::borrow(flag ? Py_True : Py_False));
    }
    for (PyObject* object : objects) {
        items.emplace_back(object);
    }
    OwnedRef tuple(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!tuple || !items[i] ||
            PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), items[i].release()) < 0) {
            return nullptr;
        }
    }
    return tuple.release();
}

PyObject* zero_metrics() {
    return detail::metrics_to_python(store::CacheMetrics{});
}

// The decision of cache_mutate_batch: the records go to the Python callback, whose answer is the
// decision. An exception raised on the way is kept for the caller to raise once the transaction
// has been rolled back. Runs holding the interpreter lock.
class PythonDecision {
  public:
    explicit PythonDecision(PyObject* mutate) : mutate_(mutate) {}

    store::MutationDecision operator()(Records records) {
        OwnedRef list(detail::records_to_python(records));
        if (!list) {
            return keep_exception();
        }
        PyObject* call_args[] = {list.get()};
        OwnedRef result(PyObject_Vectorcall(mutate_, call_args, 1, nullptr));
        if (!result) {
            return keep_exception();
        }
        if (result.get() == Py_None) {
            return store::DeclineMutation{};
        }
        store::CacheMutation mutation;
        if (!detail::to_mutation(result.get(), mutation)) {
            return keep_exception();
        }
        return mutation;
    }

    // Raises the kept exception, if any; true when there was one.
    bool raise_kept() {
        if (!pending_) {
            return false;
        }
        PyErr_SetRaisedException(pending_.release());
        return true;
    }

  private:
    store::MutationDecision keep_exception() {
        pending_.reset(PyErr_GetRaisedException());
        return store::AbortMutation{};
    }

    PyObject* mutate_;
    OwnedRef pending_;
};

PyObject* read_batch(const std::string& repo_root, const std::vector<store::RecordRead>& reads,
                     std::uint64_t maximum_decoded_bytes) {
    auto outcome = cpython::without_lock(
        [&] { return store::read_records(repo_root, reads, maximum_decoded_bytes); });
    if (!outcome) {
        return answer({false}, {detail::records_to_python(Records(reads.size())), zero_metrics()});
    }
    return answer({true}, {detail::records_to_python(outcome->records),
                           detail::metrics_to_python(outcome->metrics)});
}

PyObject* write_batch(const std::string& repo_root,
                      const std::vector<store::EncodedWrite>& writes) {
    const auto metrics =
        cpython::without_lock([&] { return store::write_records(repo_root, writes); });
    if (!metrics) {
        return answer({false}, {zero_metrics()});
    }
    return answer({true}, {detail::metrics_to_python(*metrics)});
}

PyObject* mutate_batch(const std::string& repo_root, const std::vector<store::RecordRead>& reads,
                       std::uint64_t maximum_decoded_bytes, PyObject* mutate) {
    // The mutation runs without the interpreter lock (it reads on the worker pool); the decision
    // takes it back, on this thread, to call into Python.
    PythonDecision decision(mutate);
    std::optional<store::MutationOutcome> outcome;
    cpython::SignalWatch watch;  // Ctrl-C interrupts it (see cpython::without_lock)
    {
        cpython::ReleasedLock released;
        outcome = store::mutate_records(repo_root, reads, maximum_decoded_bytes,
                                        [&](Records records) {
                                            const cpython::ReleasedLock::Held held(released);
                                            return decision(std::move(records));
                                        });
    }
    if (decision.raise_kept()) {
        return nullptr;
    }
    watch.settle();
    if (!outcome) {
        return answer({false, false}, {zero_metrics()});
    }
    return answer({true, outcome->applied.has_value()},
                  {detail::metrics_to_python(outcome->metrics)});
}

constexpr auto kReads = binding::parameter("reads", detail::to_reads);

constexpr binding::Signature kReadBatch{"cache_read_batch", detail::kRepoRoot, kReads,
                                        detail::kMaximumDecodedBytes};
constexpr binding::Signature kWriteBatch{"cache_write_batch", detail::kRepoRoot,
                                         binding::parameter("writes", detail::prepare_writes)};
constexpr binding::Signature kMutateBatch{"cache_mutate_batch", detail::kRepoRoot, kReads,
                                          detail::kMaximumDecodedBytes,
                                          binding::object_parameter("mutate")};

}  // namespace

constinit const binding::Function cache_read_batch = binding::function<kReadBatch, read_batch>();
constinit const binding::Function cache_write_batch = binding::function<kWriteBatch, write_batch>();
constinit const binding::Function cache_mutate_batch =
    binding::function<kMutateBatch, mutate_batch>();

}  // namespace tovra::extension::cache
