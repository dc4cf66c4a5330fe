#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// Sources that come while planning runs: a request or project file listed here has no source
// yet, only the size it is expected to have. Planning asks `read` for them one at a time, the
// largest first, on the calling thread whenever it would otherwise wait, while the workers parse
// the sources already there; a worker that reaches a source not read yet waits for it. A project
// file that shares a request's program is never read. When `read` answers nothing, it is asked
// for no more and planning ends early, its batch to be dropped.
struct LateSources {
    struct Item {
        std::size_t position;  // a request's index, or the number of requests plus a file's index
        std::size_t size;      // the size the source is expected to have, for the parse order
    };
    std::vector<Item> items;
    std::function<std::optional<std::string_view>(std::size_t position)> read;
};

// Parses every request and project file on the worker pool for the target version, builds the
// requests and the project plane, and plans each request's questions. A project file that is
// also a request (same path; the last such request when several share it) shares that request's
// program, so every source is parsed once. Sources that do not parse are no error: the request
// is listed as unparsed, the project file left out of the plane. With `late`, some sources come
// while planning runs (LateSources).
PlannedBatch plan_execution_batch(std::vector<RequestInput> requests,
                                  std::vector<ProjectFileInput> project_files,
                                  std::vector<std::string> entrypoint_modules, std::uint8_t major,
                                  std::uint8_t minor, LateSources* late = nullptr);

}  // namespace tovra::native::batch
