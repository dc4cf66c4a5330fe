#include <memory>

#include "extension/batch/batch_functions.hpp"
#include "extension/batch/detail/request_arguments.hpp"
#include "extension/batch/detail/result_objects.hpp"
#include "extension/batch/execution_batch_object.hpp"
#include "native/batch/evaluate_execution_batch.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::batch {
namespace {

namespace cpython = platform::cpython;
using native::rules::engine::Findings;

// [[finding]] one list per request. The evaluation runs without the interpreter lock; a rule
// error is a ValueError.
PyObject* evaluate(std::shared_ptr<const native::batch::NativeExecutionBatch>& batch,
                   std::vector<native::rules::engine::Observations>& observations) {
    return binding::answer(
        cpython::without_lock([&] {
            return native::batch::evaluate_execution_batch(*batch, std::move(observations));
        }),
        [](const std::vector<Findings>& findings) {
            return detail::nested_lists(findings, detail::finding_tuple);
        },
        [](const std::string& error) { cpython::raise_value_error(error); });
}

constexpr binding::Signature kEvaluate{
    "evaluate_native_execution_batch", binding::parameter("batch", to_execution_batch),
    binding::parameter("observations", detail::to_observation_maps)};

}  // namespace

constinit const binding::Function evaluate_native_execution_batch =
    binding::function<kEvaluate, evaluate>();

}  // namespace tovra::extension::batch
