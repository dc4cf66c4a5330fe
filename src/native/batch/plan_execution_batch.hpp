#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "native/batch/execution_batch.hpp"
#include "native/rules/engine/project_query.hpp"

namespace tovra::native::batch {

// A batch with the questions its requests need answered.
struct PlannedBatch {
    NativeExecutionBatch batch;
    // One list per request, in request order; empty for a request that did not parse.
    std::vector<std::vector<rules::engine::NativeProjectQuery>> questions;
    // The indices of the requests whose source did not parse, ascending.
    std::vector<std::size_t> unparsed;
};

// Parses every request and project file on the worker pool for the target version, builds the
// requests and the project plane, and plans each request's questions. A project file that is
// also a request (same path; the last such request when several share it) shares that request's
// program, so every source is parsed once. Sources that do not parse are no error: the request
// is listed as unparsed, the project file left out of the plane.
PlannedBatch plan_execution_batch(std::vector<RequestInput> requests,
                                  std::vector<ProjectFileInput> project_files,
                                  std::vector<std::string> entrypoint_modules, std::uint8_t major,
                                  std::uint8_t minor);

}  // namespace tovra::native::batch
