// The loader walk against a plain recursive reading of the rule over random call graphs: the
// rule's work list must find exactly what the recursive walk finds.

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "native/dagster/loader/autoload_external_discovery.hpp"
#include "native/dagster/support/project_plane.hpp"

namespace tovra::native::dagster::testing {
namespace {

using facts::families::reference::ImportRow;
using facts::families::rule_call::RuleNamedCallRow;

// An empty list gives an empty string, and {"shop", "lib", "m0"} gives "shop.lib.m0", the spelling
// in which walk compares owners and targets.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : ".") + parts[i];
    }
    return text;
}

// Rewrites the callee through the first import alias that binds its first part. With `import
// requests as rq`, the call `rq.get(u)` becomes {"requests", "get"}; with `from shop.lib.m2 import
// f1 as fn2_1`, the call `fn2_1()` becomes {"shop", "lib", "m2", "f1"}.
std::vector<std::string> resolved(const RuleNamedCallRow& call,
                                  const std::vector<ImportRow>& imports) {
    const auto& callee = call.callee.parts;
    if (callee.empty()) {
        return {};
    }
    for (const ImportRow& row : imports) {
        for (const auto& alias : row.aliases) {
            if (alias.bound_name == callee.front()) {
                std::vector<std::string> parts =
                    row.is_from ? row.module_parts : std::vector<std::string>{};
                // A plain import can carry a dotted name such as shop.lib.m0. It is split so that
                // each list element is one segment, which walk needs when it takes the last
                // element as the function.
                for (const auto& name_part : split(alias.name, '.')) {
                    parts.push_back(name_part);
                }
                // The first callee part is only the local binding, which the import has just
                // replaced, so copying starts at the second part.
                parts.insert(parts.end(), callee.begin() + 1, callee.end());
                return parts;
            }
        }
    }
    // With no import binding the name, the callee stays as written; walk then reads a single part
    // as a function of the calling module.
    return {callee.begin(), callee.end()};
}

// The prefixes end in a dot, so "requests.get" matches while "requests" alone does not. For duckdb
// only the first and last parts count, whatever lies between them.
bool sink(const std::vector<std::string>& parts) {
    if (parts.empty()) {
        return false;
    }
    const std::string name = joined(parts);
    for (const char* prefix : {"subprocess.", "requests.", "socket."}) {
        if (name.starts_with(prefix)) {
            return true;
        }
    }
    return parts.front() == "duckdb" && parts.back() == "connect";
}

// The walk as plain recursion that enters each target once: the simplest reading of the rule.
struct Reference {
    // The plane and the approved set are borrowed, so both must outlive the walk.
    const NativeProjectPlane& plane;
    const std::set<std::string>& approved;
    // The set drops call sites reached twice and keeps them ordered by path, line and column, the
    // order in which the test lists its expected findings.
    std::set<std::tuple<std::string, std::uint32_t, std::uint32_t>> found;
    // Holds dotted targets such as "shop.lib.m1.f2". Each is entered at most once, which is what
    // ends the recursion when functions call each other in a cycle.
    std::unordered_set<std::string> visited;

    void walk(const NativeProjectModule& module,
              const std::vector<const RuleNamedCallRow*>& calls) {
        for (const RuleNamedCallRow* call : calls) {
            auto parts = resolved(*call, module.program.reference_rows().imports);
            // Sinks are tested before any target is worked out, so a sink call is recorded at its
            // own position and never entered.
            if (sink(parts)) {
                found.emplace(module.path, call->line, call->column);
                continue;
            }
            if (parts.empty()) {
                continue;
            }
            const std::string function = parts.back();
            parts.pop_back();
            // A bare name has no owner part left after the pop, so it belongs to the calling
            // module: `f2()` inside shop.lib.m1 gives the target "shop.lib.m1.f2".
            const std::string owner = parts.empty() ? joined(module.module_parts) : joined(parts);
            if (!owner.starts_with("shop")) {
                continue;
            }
            const std::string target = owner + "." + function;
            // An approved target stops the walk before it is marked or entered, so sinks behind it
            // are found only if another path leads to them.
            if (approved.contains(target) || !visited.insert(target).second) {
                continue;
            }
            for (const NativeProjectModule& other : plane.modules) {
                if (joined(other.module_parts) == owner) {
                    std::vector<const RuleNamedCallRow*> next;
                    for (const auto& row : other.program.named_call_rows()) {
                        // Functions are matched by name alone, so a nested def that repeats the
                        // name adds its calls too. A call inside a nested def with a different
                        // name is left out, because its nearest function is the nested one.
                        if (row.nearest_function && row.nearest_function->name == function) {
                            next.push_back(&row);
                        }
                    }
                    walk(other, next);
                    break;
                }
            }
        }
    }
};

// A random project: modules shop.lib.m<i> with functions f<k> that call each other, within a
// module and across modules, and reach sinks now and then; the job module calls into them.
Project random_project(std::mt19937& random, int modules, int functions) {
    // Yields 0 to count - 1, so count must be positive; the test passes at least one module and
    // one function.
    const auto pick = [&](int count) { return static_cast<int>(random() % count); };
    // `self` is the index of the calling module. The job passes -1, which equals no module index,
    // so the default branch always gives it a qualified call such as `m2.f1()`.
    const auto call = [&](int self) {
        const int module = pick(modules);
        const int function = pick(functions);
        // Values 6 to 8 share the default branch with no case of their own, so a third of the
        // calls go there, to a function in the same or another module.
        switch (pick(9)) {
            case 0:
                return std::string("subprocess.run(x)");
            case 1:
                return std::string("rq.get(u)");
            case 2:
                return std::string("duckdb.connect(p)");
            case 3:
                return "f" + std::to_string(function) + "()";
            case 4:
                return std::string("unknown()");
            case 5:
                return "fn" + std::to_string(module) + "_" + std::to_string(function) + "()";
            default:
                return module == self
                           ? "f" + std::to_string(function) + "()"
                           : "m" + std::to_string(module) + ".f" + std::to_string(function) + "()";
        }
    };
    const auto imports = [&]() {
        std::string text = "import subprocess\nimport requests as rq\nimport duckdb\n";
        for (int m = 0; m < modules; ++m) {
            text += "import shop.lib.m" + std::to_string(m) + " as m" + std::to_string(m) + "\n";
            for (int f = 0; f < functions; ++f) {
                // About one function in four gets a direct import, so a call such as `fn2_1()` is
                // sometimes bound and sometimes an unknown local name.
                if (pick(4) == 0) {
                    text += "from shop.lib.m" + std::to_string(m) + " import f" +
                            std::to_string(f) + " as fn" + std::to_string(m) + "_" +
                            std::to_string(f) + "\n";
                }
            }
        }
        return text;
    };
    Project project;
    for (int m = 0; m < modules; ++m) {
        std::string source = imports();
        for (int f = 0; f < functions; ++f) {
            source += "def f" + std::to_string(f) + "():\n";
            // Counting down to and including zero writes one to four calls, so no function body is
            // empty.
            for (int c = pick(4); c >= 0; --c) {
                source += "    " + call(m) + "\n";
            }
            // The nested def may repeat the name of a module-level function, which exercises the
            // matching by nearest function name.
            if (pick(5) == 0) {
                source += "    def f" + std::to_string(pick(functions)) + "():\n        " +
                          call(m) + "\n";
            }
        }
        project.add("src/shop/lib/m" + std::to_string(m) + ".py", source);
    }
    std::string job = imports();
    for (int c = pick(3); c >= 0; --c) {
        job += call(-1) + "\n";
    }
    job += "@definitions\ndef defs():\n    " + call(-1) + "\n    " + call(-1) + "\n";
    // The job has to be added last, because the test takes the last module of the plane as the
    // job.
    project.add(std::string(kJob), job);
    return project;
}

TEST(LoaderWalk, FindsWhatTheRecursiveWalkFinds) {
    std::mt19937 random(20261216);
    int nonempty = 0;
    for (int round = 0; round < 150; ++round) {
        const Project project = random_project(random, 1 + static_cast<int>(random() % 5),
                                               1 + static_cast<int>(random() % 6));
        std::set<std::string> approved;
        // The same targets go into the set for the reference and into a bracketed, quoted list for
        // the rule, for example ["shop.lib.m0.f1","shop.lib.m3.f5"]. Some may name a module or
        // function that this round did not generate.
        std::string option = "[";
        for (int i = static_cast<int>(random() % 3); i > 0; --i) {
            const std::string target =
                "shop.lib.m" + std::to_string(random() % 5) + ".f" + std::to_string(random() % 6);
            approved.insert(target);
            // A size above 1 means that something already follows the opening bracket, so a comma
            // is needed.
            option += (option.size() > 1 ? ",\"" : "\"") + target + "\"";
        }
        option += "]";

        auto context = project.context(kJob);
        context.options["TPDG024"]["approved_loader_boundaries"] = option;
        const Findings findings = project.findings(kJob, {"TPDG024"}, context);

        const NativeProjectModule& job = project.plane().modules.back();
        Reference reference{project.plane(), approved, {}, {}};
        std::vector<const RuleNamedCallRow*> seeds;
        // The walk starts from the job's calls outside any function and from those inside its
        // definitions providers. Providers are matched by name and line, since a name alone could
        // also match another function.
        const auto providers = loader::definitions_providers(job.program);
        for (const auto& row : job.program.named_call_rows()) {
            if (!row.nearest_function) {
                seeds.push_back(&row);
            }
        }
        for (const auto& row : job.program.named_call_rows()) {
            for (const auto& provider : providers) {
                if (row.nearest_function && row.nearest_function->name == provider.name &&
                    row.nearest_function->line == provider.line) {
                    seeds.push_back(&row);
                }
            }
        }
        // The providers' calls are already seeds, so their targets count as entered. The string
        // must be spelled as walk builds it, module name, dot, function name, or a call back to a
        // provider would enter it again.
        for (const auto& provider : providers) {
            reference.visited.insert("shop.defs.jobs.nightly.job." + std::string(provider.name));
        }
        reference.walk(job, seeds);

        Findings expected;
        for (const auto& [path, line, column] : reference.found) {
            expected.push_back(path_finding("TPDG024", path, line, column));
        }
        EXPECT_EQ(findings, expected) << "round " << round << " option " << option;
        nonempty += expected.empty() ? 0 : 1;
    }
    // The graphs reach sinks often enough for the comparison to mean something.
    EXPECT_GT(nonempty, 50);
}

}  // namespace
}  // namespace tovra::native::dagster::testing
