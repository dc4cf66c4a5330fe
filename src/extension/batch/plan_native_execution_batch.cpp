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

// (batch, [[question]] one list per request, [unparsed request index]). Parsing and question
// planning run without the interpreter lock, and the sources whose UTF-8 must be made are read
// meanwhile (detail::LateTexts). The arguments are converted here, in parameter order, as the
// binding would convert them, so that an error of a later argument does not hide that of a late
// source.
PyObject* plan(PyObject* requests_object, PyObject* files_object, PyObject* modules_object,
               PyObject* major_object, PyObject* minor_object) {
    detail::LateTexts late;
    detail::RequestArguments requests;
    detail::ProjectFileArguments files;
    std::vector<std::string> entrypoint_modules;
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    const bool converted =
        cpython::convert_argument(
            "requests", [&] { return detail::to_requests(requests_object, requests, &late); }) &&
        cpython::convert_argument(
            "project_files",
            [&] { return detail::to_project_files(files_object, files, &late); }) &&
        cpython::convert_argument(
            "entrypoint_modules",
            [&] { return cpython::to_utf8_list(modules_object, entrypoint_modules); }) &&
        cpython::convert_argument("major", [&] { return cpython::to_u8(major_object, major); }) &&
        cpython::convert_argument("minor", [&] { return cpython::to_u8(minor_object, minor); });
    if (!converted) {
        late.settle_pending_error();
        return nullptr;
    }
    native::batch::LateSources sources = late.planning(requests.inputs.size());
    auto planned = cpython::without_lock([&] {
        return native::batch::plan_execution_batch(
            std::move(requests.inputs), std::move(files.inputs), std::move(entrypoint_modules),
            major, minor, &sources);
    });
    if (!late.read_rest()) {
        return nullptr;
    }
    if (late.failed()) {
        // A source that could not be read while planning ran was read afterwards.
        PyErr_NoMemory();
        return nullptr;
    }
    // Made non-const: the object that holds it last takes it apart (execution_batch_object.cpp).
    std::shared_ptr<const native::batch::NativeExecutionBatch> batch =
        std::make_shared<native::batch::NativeExecutionBatch>(std::move(planned.batch));
    return cpython::tuple_of_items(new_batch_object(std::move(batch)),
                                   detail::nested_lists(planned.questions, detail::question_tuple),
                                   detail::index_list(planned.unparsed))
        .release();
}

constexpr binding::Signature kPlan{"plan_native_execution_batch",
                                   binding::object_parameter("requests"),
                                   binding::object_parameter("project_files"),
                                   binding::object_parameter("entrypoint_modules"),
                                   binding::object_parameter("major"),
                                   binding::object_parameter("minor")};

}  // namespace

constinit const binding::Function plan_native_execution_batch = binding::function<kPlan, plan>();

}  // namespace tovra::extension::batch
