#include "native/batch/execution_batch.hpp"

#include <utility>

#include "platform/workers/worker_pool.hpp"

namespace tovra::native::batch {
namespace {

// Below this many requests and modules, one thread frees the batch as fast as the pool would.
constexpr std::size_t kParallelRelease = 64;

}  // namespace

bool released_on_pool(const std::shared_ptr<NativeExecutionBatch>& batch) noexcept {
    return batch && batch.use_count() == 1 &&
           batch->requests.size() + batch->plane.modules.size() >= kParallelRelease;
}

void release_execution_batch(std::shared_ptr<NativeExecutionBatch> batch) {
    if (!released_on_pool(batch)) {
        return;
    }
    auto& requests = batch->requests;
    auto& modules = batch->plane.modules;
    // A program that is both a request's and a module's goes with whichever share is dropped
    // last.
    platform::workers::for_each_index(requests.size() + modules.size(), [&](std::size_t i) {
        if (i < requests.size()) {
            requests[i].reset();
        } else {
            const facts::program::ProgramHandle dropped =
                std::move(modules[i - requests.size()].program);
        }
    });
}

}  // namespace tovra::native::batch
