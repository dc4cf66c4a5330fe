#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "extension/batch/detail/request_arguments.hpp"
#include "extension/batch/detail/result_objects.hpp"
#include "extension/batch/execution_batch_object.hpp"
#include "extension/functions.hpp"
#include "native/batch/plan_execution_batch.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::batch {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;

// (batch, [[question]] one list per request, [unparsed request index]). Every argument is taken
// into native memory first, the sources included (each str's UTF-8, which the arguments keep
// alive); parsing and question planning then run without the interpreter lock, and nothing they
// do needs it.
OwnedRef plan(detail::RequestArguments& requests, detail::ProjectFileArguments& files,
              std::vector<std::string>& entrypoint_modules, std::uint8_t major,
              std::uint8_t minor) {
    auto planned = cpython::without_lock([&] {
        return native::batch::plan_execution_batch(std::move(requests.inputs),
                                                   std::move(files.inputs),
                                                   std::move(entrypoint_modules), major, minor);
    });
    // Made non-const: the object that holds it last takes it apart (execution_batch_object.cpp).
    std::shared_ptr<const native::batch::NativeExecutionBatch> batch =
        std::make_shared<native::batch::NativeExecutionBatch>(std::move(planned.batch));
    return cpython::tuple_of_items(new_batch_object(std::move(batch)),
                                   detail::nested_lists(planned.questions, detail::question_tuple),
                                   detail::index_list(planned.unparsed));
}

constexpr binding::Signature kPlan{
    "plan_native_execution_batch",
    binding::parameter("requests", detail::to_requests),
    binding::parameter("project_files", detail::to_project_files),
    binding::parameter("entrypoint_modules", cpython::to_utf8_list),
    binding::parameter("major", cpython::to_u8),
    binding::parameter("minor", cpython::to_u8)};

}  // namespace

constinit const binding::Function plan_native_execution_batch = binding::function<kPlan, plan>();

}  // namespace tovra::extension::batch
