#include <memory>

#include "extension/batch/execution_batch_object.hpp"
#include "extension/facts/program_handle_object.hpp"
#include "extension/functions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::batch {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;

// [ProgramHandle or None] one per request: new handle objects sharing the requests' programs
// and their fact caches.
OwnedRef programs(std::shared_ptr<const native::batch::NativeExecutionBatch>& batch) {
    std::vector<OwnedRef> items;
    items.reserve(batch->requests.size());
    for (const auto& request : batch->requests) {
        items.push_back(request ? facts::new_handle_object(request->program) : cpython::none());
    }
    return cpython::list_of(std::move(items));
}

constexpr binding::Signature kPrograms{"native_execution_programs",
                                       binding::parameter("batch", to_execution_batch)};

}  // namespace

constinit const binding::Function native_execution_programs =
    binding::function<kPrograms, programs>();

}  // namespace tovra::extension::batch
