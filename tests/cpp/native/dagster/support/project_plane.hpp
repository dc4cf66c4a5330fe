#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/dagster/support/dagster_project.hpp"
#include "native/rules/support/printing.hpp"
#include "native/rules/support/programs.hpp"
#include "native/rules/support/shipped_evaluation.hpp"

namespace tovra::native::dagster::testing {

using catalogue::CoreRulesResult;
using rules::engine::Findings;
using rules::engine::NativeFaultRow;
using rules::engine::NativeProjectModule;
using rules::engine::NativeProjectPlane;
using rules::engine::NativeRuleContext;

// The runtime package of every fixture project, its source root and its test root.
inline constexpr std::string_view kPackage = "shop";
inline constexpr std::string_view kSourceRoot = "src/shop";
inline constexpr std::string_view kTestRoot = "tests";
// A job module of the definitions package: the file that many fixtures check.
inline constexpr std::string_view kJob = "src/shop/defs/jobs/nightly/job.py";

inline std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// A finding about a file of the project, as the loader rule reports it.
inline NativeFaultRow path_finding(std::string_view code, std::string path, std::uint32_t line,
                                   std::uint32_t column) {
    return NativeFaultRow{std::string(code), std::nullopt, std::nullopt,
                          std::move(path),   line,         column};
}

// A small project: Python files below src/shop (scope "root") and tests (scope "test"), each
// parsed once and shared between the project plane and the evaluations, as in a batch.
class Project {
  public:
    Project() = default;
    Project(std::initializer_list<std::pair<std::string, std::string>> files) {
        for (const auto& [path, source] : files) {
            add(path, source);
        }
    }

    // The file at the path ("src/shop/..." or "tests/..."), its module name made from the path.
    Project& add(std::string path, std::string_view source) {
        const std::string scope = path.starts_with(kTestRoot) ? "test" : "root";
        std::string dotted = path;
        if (scope == "root") {
            dotted = std::string(kPackage) + path.substr(kSourceRoot.size());
        }
        dotted = dotted.substr(0, dotted.size() - 3);  // ".py"
        std::vector<std::string> parts = split(dotted, '/');
        if (parts.back() == "__init__") {
            parts.pop_back();
        }
        plane_.modules.push_back(NativeProjectModule{std::move(path), scope, std::move(parts),
                                                     rules::testing::parsed(source)});
        return *this;
    }

    NativeProjectPlane& plane() { return plane_; }
    const NativeProjectPlane& plane() const { return plane_; }

    // The context of the file: its path, scope and module parts (below the source root for a
    // runtime file, the whole path for a test file), the package, the configured roots.
    NativeRuleContext context(std::string_view path) const {
        NativeRuleContext context;
        context.path = std::string(path);
        const bool test = path.starts_with(kTestRoot);
        context.scope = test ? "test" : "root";
        context.module_parts = split(test ? path : path.substr(kSourceRoot.size() + 1), '/');
        context.package = std::string(kPackage);
        context.tooling_packages = {"tools"};
        context.configured_roots = {{"root", std::string(kSourceRoot)},
                                    {"test", std::string(kTestRoot)}};
        return context;
    }

    // The findings of the codes for the file of the project at the path, in its own context,
    // or the error that failed the request.
    CoreRulesResult evaluate(std::string_view path, std::vector<std::string> codes) const {
        return evaluate(path, std::move(codes), context(path));
    }

    CoreRulesResult evaluate(std::string_view path, std::vector<std::string> codes,
                             const NativeRuleContext& context) const {
        for (const auto& module : plane_.modules) {
            if (module.path == path) {
                return rules::testing::evaluate_request(module.program, codes, context, plane_);
            }
        }
        throw std::runtime_error("no file " + std::string(path) + " in the project");
    }

    // As `evaluate`, for a request whose program is not part of the project.
    CoreRulesResult evaluate_outside(std::string_view source, std::vector<std::string> codes,
                                     const NativeRuleContext& context) const {
        return rules::testing::evaluate_request(rules::testing::parsed(source), codes, context,
                                                  plane_);
    }

    // The findings; a request error fails the test.
    Findings findings(std::string_view path, std::vector<std::string> codes) const {
        return checked(evaluate(path, std::move(codes)));
    }
    Findings findings(std::string_view path, std::vector<std::string> codes,
                      const NativeRuleContext& context) const {
        return checked(evaluate(path, std::move(codes), context));
    }

  private:
    static Findings checked(CoreRulesResult result) {
        if (!result) {
            throw std::runtime_error("rule error: " + result.error());
        }
        return std::move(result).value();
    }

    NativeProjectPlane plane_;
};

}  // namespace tovra::native::dagster::testing
