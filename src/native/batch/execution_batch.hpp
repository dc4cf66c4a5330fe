#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facts/program/program_handle.hpp"
#include "native/rules/engine/project_plane.hpp"
#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::batch {

// One request as the front end sends it. The source text is only borrowed: the caller keeps it
// alive until planning returns.
struct RequestInput {
    std::string_view source;
    std::vector<std::string> rule_codes;  // in the front end's order
    rules::engine::NativeRuleContext context;
};

// One project file as the front end sends it; the source is borrowed as in RequestInput.
struct ProjectFileInput {
    std::string path;
    std::string scope;
    std::vector<std::string> module_parts;
    std::string_view source;
};

// One request whose source parsed.
struct NativeExecutionRequest {
    facts::program::ProgramHandle program;
    std::vector<std::string> rule_codes;
    rules::engine::NativeRuleContext context;
};

// A planned batch. Immutable once built: it may be evaluated any number of times, from several
// threads at once, with different answers.
struct NativeExecutionBatch {
    // One entry per request, in input order; nothing where the source did not parse.
    std::vector<std::optional<NativeExecutionRequest>> requests;
    rules::engine::NativeProjectPlane plane;
};

// Drops one share of the batch. The last share destroys it with its requests and project modules
// taken apart on the worker pool: the trees and fact rows of a large batch are millions of
// blocks, which one thread alone takes long to free.
void release_execution_batch(std::shared_ptr<NativeExecutionBatch> batch);

}  // namespace tovra::native::batch
