#include <algorithm>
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

// How many finding tuples to make ahead while the calling thread would wait for the workers: as
// many as the sources still to come should need, at the rate of tuples per source byte seen so
// far (a low guess until a tenth of the bytes are in), and never more than kSpareLimit at once.
constexpr std::size_t kSpareStep = 512;     // tuples made in one go, holding the lock
constexpr std::size_t kSpareLimit = 65536;  // tuples waiting at most
constexpr double kFirstTuplesPerByte = 1.0 / 1024;

class SpareTuples {
  public:
    explicit SpareTuples(const native::batch::NativeExecutionBatch& batch) : batch_(batch) {
        for (std::size_t i = 0; i < batch.requests.size(); ++i) {
            total_ += bytes(i);
        }
    }

    void finished(std::size_t request) { done_ += bytes(request); }

    // The tuples to make ahead now.
    std::size_t wanted(const detail::FindingObjects& objects) const {
        const double rate =
            done_ * 10 >= total_ && done_ > 0
                ? static_cast<double>(objects.tuples_made() - objects.spare_tuples()) /
                      static_cast<double>(done_)
                : kFirstTuplesPerByte;
        const double needed = rate * static_cast<double>(total_ - done_);
        const auto limit = static_cast<double>(kSpareLimit);
        const auto spare = static_cast<double>(objects.spare_tuples());
        return needed > spare
                   ? static_cast<std::size_t>(std::min(needed, limit) - std::min(spare, limit))
                   : 0;
    }

  private:
    std::size_t bytes(std::size_t request) const {
        const auto& planned = batch_.requests[request];
        return planned ? planned->program.source().size() : 0;
    }

    const native::batch::NativeExecutionBatch& batch_;
    std::size_t total_ = 0;
    std::size_t done_ = 0;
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
    native::batch::FindingTexts texts;
    detail::FindingObjects objects(texts);
    bool built = true;  // false once building failed, its Python error pending
    SpareTuples spare(*batch);
    std::optional<platform::result::Result<void, std::string>> outcome;
    cpython::SignalWatch watch;  // Ctrl-C interrupts the evaluation (see cpython::without_lock)
    {
        cpython::ReleasedLock lock;
        outcome.emplace(native::batch::evaluate_execution_batch_collected(
            *batch, std::move(observations), texts,
            [&](std::span<const FinishedRequest> finished) {
                if (!built) {
                    return;
                }
                const cpython::ReleasedLock::Held held(lock);
                for (const FinishedRequest& request : finished) {
                    OwnedRef list = objects.list(request.findings);
                    if (!list) {
                        built = false;
                        return;
                    }
                    PyList_SetItem(results.get(), static_cast<Py_ssize_t>(request.index),
                                   list.release());
                    spare.finished(request.index);
                }
            },
            [&] {
                const std::size_t wanted = built ? spare.wanted(objects) : 0;
                if (wanted == 0) {
                    return false;
                }
                const cpython::ReleasedLock::Held held(lock);
                built = objects.make_spare_tuples(std::min(wanted, kSpareStep));
                return built;
            }));
    }
    watch.settle();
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
