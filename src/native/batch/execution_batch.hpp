#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "facts/program/program_handle.hpp"
#include "native/rules/engine/project_plane.hpp"
#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::batch {

// The rule codes of a request, in the front end's order. Requests that select the same codes may
// share one list (most requests of a batch do), which is never changed once made.
class RuleCodes {
  public:
    RuleCodes() = default;
    // Not explicit: a list of codes is the codes of one request.
    RuleCodes(std::vector<std::string> codes)
        : codes_(std::make_shared<const std::vector<std::string>>(std::move(codes))) {}

    std::span<const std::string> list() const noexcept {
        return codes_ ? std::span<const std::string>(*codes_) : std::span<const std::string>();
    }
    operator std::span<const std::string>() const noexcept { return list(); }

    friend bool operator==(const RuleCodes& a, const RuleCodes& b) {
        return std::ranges::equal(a.list(), b.list());
    }

  private:
    std::shared_ptr<const std::vector<std::string>> codes_;
};

// One request as the front end sends it. The source text is only borrowed: the caller keeps it
// alive until planning returns.
struct RequestInput {
    std::string_view source;
    RuleCodes rule_codes;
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
    RuleCodes rule_codes;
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
// blocks, which one thread alone takes long to free. A small batch is freed on the calling thread.
void release_execution_batch(std::shared_ptr<NativeExecutionBatch> batch);

// Whether release_execution_batch would wait for the worker pool to drop this share: it is the
// last share of a large batch.
bool released_on_pool(const std::shared_ptr<NativeExecutionBatch>& batch) noexcept;

}  // namespace tovra::native::batch
