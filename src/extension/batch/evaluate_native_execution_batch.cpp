#include <memory>
#include <optional>
#include <span>
#include <string>

#include "extension/batch/detail/request_arguments.hpp"
#include "extension/batch/detail/result_objects.hpp"
#include "extension/batch/execution_batch_object.hpp"
#include "extension/functions.hpp"
#include "native/batch/evaluate_execution_batch.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::batch {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using native::batch::FinishedRequest;

// The interpreter lock given up while the evaluation runs and taken back for a while to turn
// finished requests into Python values; held again when this goes, also while an exception
// unwinds.
class LockBetweenHandOvers {
  public:
    LockBetweenHandOvers() noexcept : state_(PyEval_SaveThread()) {}
    LockBetweenHandOvers(const LockBetweenHandOvers&) = delete;
    LockBetweenHandOvers& operator=(const LockBetweenHandOvers&) = delete;
    ~LockBetweenHandOvers() { PyEval_RestoreThread(state_); }

    // Holds the lock for its lifetime.
    class Held {
      public:
        explicit Held(LockBetweenHandOvers& lock) noexcept : lock_(lock) {
            PyEval_RestoreThread(lock_.state_);
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() { lock_.state_ = PyEval_SaveThread(); }

      private:
        LockBetweenHandOvers& lock_;
    };

  private:
    PyThreadState* state_;
};

// [[finding]] one list per request. The evaluation runs without the interpreter lock; the calling
// thread, which would only wait, turns the findings of the finished requests into Python values
// meanwhile, taking the lock for that. A rule error is a ValueError; whatever was built is
// dropped.
PyObject* evaluate(std::shared_ptr<const native::batch::NativeExecutionBatch>& batch,
                   std::vector<native::rules::engine::Observations>& observations) {
    OwnedRef results(PyList_New(static_cast<Py_ssize_t>(batch->requests.size())));
    if (!results) {
        return nullptr;
    }
    detail::FindingObjects objects;
    bool built = true;  // false once building failed, its Python error pending
    std::optional<platform::result::Result<void, std::string>> outcome;
    {
        LockBetweenHandOvers lock;
        outcome.emplace(native::batch::evaluate_execution_batch_collected(
            *batch, std::move(observations), [&](std::span<const FinishedRequest> finished) {
                if (!built) {
                    return;
                }
                const LockBetweenHandOvers::Held held(lock);
                for (const FinishedRequest& request : finished) {
                    OwnedRef list = objects.list(*request.findings);
                    if (!list) {
                        built = false;
                        return;
                    }
                    PyList_SetItem(results.get(), static_cast<Py_ssize_t>(request.index),
                                   list.release());
                }
            }));
    }
    if (!*outcome) {
        PyErr_Clear();
        cpython::raise_value_error(outcome->error());
        return nullptr;
    }
    if (!built) {
        return nullptr;
    }
    return results.release();
}

constexpr binding::Signature kEvaluate{
    "evaluate_native_execution_batch", binding::parameter("batch", to_execution_batch),
    binding::parameter("observations", detail::to_observation_maps)};

}  // namespace

constinit const binding::Function evaluate_native_execution_batch =
    binding::function<kEvaluate, evaluate>();

}  // namespace tovra::extension::batch
