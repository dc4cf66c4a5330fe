#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "native/rules/support/printing.hpp"
#include "native/rules/support/programs.hpp"
#include "native/rules/support/shipped_evaluation.hpp"

namespace tovra::native::dagster::testing {

using rules::engine::Findings;
using rules::engine::NativeFaultRow;

// One file of a fixture project: its path as the front end gives it ("shop/defs/...", the
// runtime package "shop" first) and its source.
struct ProjectFile {
    std::string path;
    std::string source;
};

// The context of the file at the path: the package is its first folder and the module parts
// the rest; a path without a folder is a module part of the package "shop".
inline rules::engine::NativeRuleContext context_at(const std::string& path) {
    rules::engine::NativeRuleContext context;
    context.scope = "root";
    context.path = path;
    const std::size_t slash = path.find('/');
    context.package = slash == std::string::npos ? "shop" : path.substr(0, slash);
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    while (true) {
        const std::size_t end = path.find('/', start);
        context.module_parts.push_back(path.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return context;
}

// The findings of the codes for the project's first file, with every file of the project in
// the plane, through the dispatcher as a batch evaluation runs it.
inline Findings evaluate_first(const std::vector<ProjectFile>& files,
                               std::vector<std::string> codes) {
    rules::engine::NativeProjectPlane plane;
    for (const ProjectFile& file : files) {
        const auto context = context_at(file.path);
        plane.modules.push_back(
            {file.path, "root", context.module_parts, rules::testing::parsed(file.source)});
    }
    const auto& first = plane.modules.front();
    auto result =
        rules::testing::evaluate_request(first.program, codes, context_at(first.path), plane);
    if (!result) {
        throw std::runtime_error("rule error: " + result.error());
    }
    return std::move(result).value();
}

// A finding of the code at the position, without texts or path.
inline NativeFaultRow at(std::string_view code, std::uint32_t line, std::uint32_t column = 0) {
    return rules::engine::location_fault(code, line, column);
}

// One case of a rule's table: the project (its first file evaluated), the codes, the findings.
struct RuleCase {
    std::string name;
    std::vector<ProjectFile> files;
    std::vector<std::string> codes;
    Findings expected;
};

inline void expect_cases(const std::vector<RuleCase>& cases) {
    for (const RuleCase& c : cases) {
        EXPECT_EQ(evaluate_first(c.files, c.codes), c.expected) << c.name;
    }
}

}  // namespace tovra::native::dagster::testing
