/*
 * Gives Python batch access to the record store for reading, writing and mutating. Each entry
 * point binds its arguments, converts them to C++ values, calls the store and packs the result
 * into a tuple that starts with one or two booleans. A store call that yields nothing is reported
 * as a false flag with zero metrics, not as an exception, while a failed binding or conversion
 * returns null. Reads and writes run without the interpreter lock; a mutation keeps it.
 */
#include "native/extension/detail/cache/batch_functions.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/cache/main/record_store.hpp"
#include "native/extension/detail/cache/python_values.hpp"
#include "native/extension/detail/cache/requests.hpp"
#include "platform/cpython/arguments.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/owned_ref.hpp"

namespace tovra::native::extension::detail::cache {
namespace {

namespace cpython = platform::cpython;
namespace store = native::cache;
using cpython::OwnedRef;
using Records = std::vector<std::optional<store::DecodedRecord>>;

bool convert_reads(PyObject* object, std::vector<store::RecordRead>& reads) {
    return cpython::convert_argument("reads", [&] { return to_reads(object, reads); });
}

// The arguments that reading and mutating batches share: repo_root, reads,
// maximum_decoded_bytes.
struct ReadArguments {
    std::string repo_root;
    std::vector<store::RecordRead> reads;
    std::uint64_t maximum_decoded_bytes = 0;

    // Expects the first three bound values in the order of the fields. The chain stops at the
    // first failure, so no later conversion runs after one has failed.
    bool convert(PyObject* const* bound) {
        return convert_root(bound[0], repo_root) && convert_reads(bound[1], reads) &&
               convert_limit(bound[2], maximum_decoded_bytes);
    }
};

// A tuple of the booleans followed by the objects, whose references it takes over (null items
// mean that building them failed, and so does this).
PyObject* answer(std::initializer_list<bool> flags, std::initializer_list<PyObject*> objects) {
    std::vector<OwnedRef> items;
    for (bool flag : flags) {
        items.push_back(OwnedRef::borrow(flag ? Py_True : Py_False));
    }
    // Every object gets an owner before any is checked, so an early return below still releases
    // the others when one of them is null.
    for (PyObject* object : objects) {
        items.emplace_back(object);
    }
    OwnedRef tuple(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
    for (std::size_t i = 0; i < items.size(); ++i) {
        // PyTuple_SetItem takes over the reference even when it fails, hence release() in the call
        // itself. On an early return the partly filled tuple and the items not yet moved are
        // dropped by their owners.
        if (!tuple || !items[i] ||
            PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), items[i].release()) < 0) {
            return nullptr;
        }
    }
    return tuple.release();
}

// Fills the metrics place when the store gave no result, so the tuple keeps the same length as on
// success.
PyObject* zero_metrics() {
    return metrics_to_python(store::CacheMetrics{});
}

// The decision of cache_mutate_batch: the records go to the Python callback, whose answer is the
// decision. An exception raised on the way is kept for the caller to raise once the transaction
// has been rolled back.
class PythonDecision {
  public:
    explicit PythonDecision(PyObject* mutate) : mutate_(mutate) {}

    // Turns the callback's answer into one of three decisions: None declines, a convertible object
    // becomes the mutation, and any failure aborts. It uses Python objects throughout, so the
    // interpreter lock must be held whenever the store calls it.
    store::MutationDecision operator()(Records records) {
        OwnedRef list(records_to_python(records));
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
        if (!to_mutation(result.get(), mutation)) {
            return keep_exception();
        }
        return mutation;
    }

    // Raises the kept exception, if any; true when there was one.
    bool raise_kept() {
        if (!pending_) {
            return false;
        }
        // PyErr_SetRaisedException takes over the reference, so it is released here and pending_
        // is left empty.
        PyErr_SetRaisedException(pending_.release());
        return true;
    }

  private:
    // Must be called with a Python exception set. Fetching it also clears the interpreter's error
    // indicator, so the store finishes its work with no exception pending.
    store::MutationDecision keep_exception() {
        pending_.reset(PyErr_GetRaisedException());
        return store::AbortMutation{};
    }

    // A plain pointer that owns no reference: the callback is kept alive by the caller's
    // arguments, so this object must not outlive the call.
    PyObject* mutate_;
    OwnedRef pending_;
};

}  // namespace

PyObject* cache_read_batch(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        static constexpr cpython::Signature<3> kSignature{
            "cache_read_batch", {"repo_root", "reads", "maximum_decoded_bytes"}};
        const auto bound = kSignature.bind(args, nargs, kwnames);
        ReadArguments arguments;
        if (!bound || !arguments.convert(bound->data())) {
            return nullptr;
        }
        // The lock can be released because everything the store gets is already a C++ value; no
        // Python object may be touched inside this lambda.
        auto outcome = cpython::without_lock([&] {
            return store::read_records(arguments.repo_root, arguments.reads,
                                       arguments.maximum_decoded_bytes);
        });
        // The failure answer still holds one absent record per read, so three reads give False,
        // three empty entries and zero metrics, and positions match the request either way.
        if (!outcome) {
            return answer({false},
                          {records_to_python(Records(arguments.reads.size())), zero_metrics()});
        }
        return answer({true},
                      {records_to_python(outcome->records), metrics_to_python(outcome->metrics)});
    });
}

PyObject* cache_write_batch(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        static constexpr cpython::Signature<2> kSignature{"cache_write_batch",
                                                          {"repo_root", "writes"}};
        const auto bound = kSignature.bind(args, nargs, kwnames);
        std::string repo_root;
        std::vector<store::EncodedWrite> writes;
        // The writes are prepared here, while the lock is still held, because they are read from a
        // Python object. The test of bound comes first since the later operands dereference it.
        if (!bound || !convert_root((*bound)[0], repo_root) ||
            !cpython::convert_argument("writes",
                                       [&] { return prepare_writes((*bound)[1], writes); })) {
            return nullptr;
        }
        const auto metrics =
            cpython::without_lock([&] { return store::write_records(repo_root, writes); });
        if (!metrics) {
            return answer({false}, {zero_metrics()});
        }
        return answer({true}, {metrics_to_python(*metrics)});
    });
}

PyObject* cache_mutate_batch(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        static constexpr cpython::Signature<4> kSignature{
            "cache_mutate_batch", {"repo_root", "reads", "maximum_decoded_bytes", "mutate"}};
        const auto bound = kSignature.bind(args, nargs, kwnames);
        std::string repo_root;
        std::vector<store::RecordRead> reads;
        std::uint64_t maximum_decoded_bytes = 0;
        if (!bound || !convert_root((*bound)[0], repo_root) || !convert_reads((*bound)[1], reads) ||
            !convert_limit((*bound)[2], maximum_decoded_bytes)) {
            return nullptr;
        }
        // The interpreter lock stays held: the decision calls back into Python.
        PythonDecision decision((*bound)[3]);
        // std::ref makes the store call this very object. With a copy, a kept exception would end
        // up in the copy and raise_kept below would find nothing.
        const auto outcome =
            store::mutate_records(repo_root, reads, maximum_decoded_bytes, std::ref(decision));
        // Checked before the outcome, because a kept exception has to reach Python as an
        // exception; testing the outcome first could return a tuple and lose it.
        if (decision.raise_kept()) {
            return nullptr;
        }
        if (!outcome) {
            return answer({false, false}, {zero_metrics()});
        }
        // The first flag says that the store gave an outcome, the second whether that outcome
        // carries an applied value, so True followed by False is a normal answer and not an error.
        return answer({true, outcome->applied.has_value()}, {metrics_to_python(outcome->metrics)});
    });
}

}  // namespace tovra::native::extension::detail::cache
