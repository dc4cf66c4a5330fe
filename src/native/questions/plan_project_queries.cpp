/*
 * Works out which project questions have to be answered for one program under the selected rule
 * codes. The codes become a bit set for quick tests, and groups of related rules then add their
 * questions to one shared list that drops repeats. Questions come out in a fixed order: discarded
 * calls, imports, tests, role paths and finally the layout questions, code by code. Nothing is
 * answered here; the plan is only returned.
 */
#include "native/questions/plan_project_queries.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <optional>
#include <unordered_set>

#include "native/catalogue/rule_catalogue.hpp"
#include "native/questions/project_layout_queries.hpp"
#include "native/rules/layer/import_questions.hpp"
#include "native/rules/layer/module_paths.hpp"
#include "native/rules/role/path_name_sets.hpp"
#include "native/rules/role/path_questions.hpp"
#include "native/rules/shape/project_results.hpp"
#include "native/rules/suites/test_files.hpp"

namespace tovra::native::questions {
namespace {

namespace layer = rules::layer;
namespace role = rules::role;
namespace shape = rules::shape;
namespace suites = rules::suites;
using rules::engine::NativeProjectQuery;
using rules::engine::NativeRuleContext;

// The questions in planning order; a question asked again keeps its first place.
class QuestionList {
  public:
    void add(NativeProjectQuery query) {
        // The key is computed before the query is moved into the list, and insert reports whether
        // it was new, so a repeat is dropped without a second lookup.
        if (keys_.insert(query.key()).second) {
            questions_.push_back(std::move(query));
        }
    }
    // Lets callers pass the result of a query builder that may have nothing to ask; an empty
    // optional adds nothing.
    void add(std::optional<NativeProjectQuery> query) {
        if (query) {
            add(std::move(*query));
        }
    }
    // Callable only on an rvalue, which marks the list as spent: the questions are moved out while
    // the keys stay behind.
    std::vector<NativeProjectQuery> take() && { return std::move(questions_); }

  private:
    std::vector<NativeProjectQuery> questions_;
    std::unordered_set<std::string> keys_;
};

// The request's selected codes of the catalogue, by catalogue position.
class Selection {
  public:
    explicit Selection(std::span<const std::string> codes) {
        for (const auto& code : codes) {
            // A code that the catalogue does not know sets no bit, and a repeated code sets the
            // same bit again.
            if (const catalogue::RuleEntry* entry = catalogue::find_rule(code)) {
                selected_.set(catalogue::catalogue_index(*entry));
            }
        }
    }
    // Whether the catalogue code is selected.
    bool has(std::string_view code) const {
        // The null test has to come first, since an unknown code has no position to look up. Such
        // a code counts as not selected.
        const catalogue::RuleEntry* entry = catalogue::find_rule(code);
        return entry != nullptr && selected_.test(catalogue::catalogue_index(*entry));
    }
    template <std::size_t N>
    bool any_of(const std::array<std::string_view, N>& codes) const {
        return std::any_of(codes.begin(), codes.end(), [&](std::string_view c) { return has(c); });
    }

  private:
    std::bitset<catalogue::kRuleCount> selected_;
};

constexpr std::array<std::string_view, 8> kTestLayoutCodes = {
    "TFT001", "TFT002", "TFT003", "TFT004", "TFT005", "TFT006", "TFT007", "TFT008"};

constexpr std::array<std::string_view, 4> kToolRoleFiles = {"types.py", "constants.py", "models.py",
                                                            "exceptions.py"};

// What a discarded call's imported function returns.
void discarded_call_questions(const facts::program::ProgramHandle& program, QuestionList& list) {
    for (const auto& call : program.project_rows().discarded_calls) {
        // A call without a qualifier adds no question.
        if (call.qualifier) {
            list.add(shape::module_function_query(call));
        }
    }
}

// Which import targets are packages (TFL101, TFL102) and which private main entries exist as
// module files (TFL104).
void import_questions(const facts::program::ProgramHandle& program,
                      const NativeRuleContext& context, bool packages, bool main_entries,
                      QuestionList& list) {
    // The module's own path and whether it is a package file are worked out once, since both stay
    // the same for every import row.
    const layer::ModulePath base = layer::current_module_parts(context);
    const bool package_file = layer::is_package_file(context);
    const auto& imports = program.reference_rows().imports;
    if (packages) {
        // Package questions get a full pass of their own, so they all precede the main-entry
        // questions. Merging the two loops would interleave them and change the planning order.
        for (const auto& row : imports) {
            for (const auto& target : layer::normalized_targets(row, base, package_file)) {
                list.add(layer::package_query(context.configured_roots, target));
            }
        }
    }
    if (main_entries) {
        for (const auto& row : imports) {
            for (const auto& candidate : layer::import_candidates(row, base, package_file)) {
                // An import row can give several candidates; only those that pass as private main
                // entries lead to a question.
                if (layer::is_private_main_entry(candidate)) {
                    list.add(layer::module_file_query(context.configured_roots, candidate));
                }
            }
        }
    }
}

// A file without module parts counts as an ordinary test file.
bool is_test_support_file(const NativeRuleContext& context) {
    // The emptiness test guards back(), which must not be called on an empty list.
    return !context.module_parts.empty() && suites::is_support_file(context.module_parts.back());
}

// The mirrored package area and the test types module beside the file.
void test_questions(const NativeRuleContext& context, const Selection& selected,
                    QuestionList& list) {
    // This question comes before the scope test below, so it can also be asked for support files
    // and for files outside the test scope.
    if (selected.any_of(kTestLayoutCodes)) {
        if (auto area = suites::test_layout_area_path(context)) {
            list.add(NativeProjectQuery{"exists", std::move(*area), ""});
        }
    }
    if (context.scope != "test" || is_test_support_file(context)) {
        return;
    }
    // The questions below share this one path and differ in what they ask of it, so it is copied
    // into each of them.
    const std::string types = suites::sibling_path(context);
    if (selected.has("TFT204")) {
        list.add(NativeProjectQuery{"is_file", types, ""});
    }
    // Either code needs the same answer, so selecting both still adds one question.
    if (selected.has("TFT403") || selected.has("TFT413")) {
        list.add(NativeProjectQuery{"dataclasses", types, ""});
    }
}

bool is_unapproved_tool_child(std::string_view name) {
    return !role::is_approved_tool_child(name) &&
           std::find(kToolRoleFiles.begin(), kToolRoleFiles.end(), name) == kToolRoleFiles.end();
}

// True only when custom rules exist and a nonzero minimum is configured; a missing threshold has
// the same effect as 0.
bool requires_custom_rule_cases(const NativeRuleContext& context) {
    const auto minimum = context.thresholds.find("min_custom_rule_test_cases");
    return !context.custom_rules.empty() && minimum != context.thresholds.end() &&
           minimum->second != 0;
}

// Generic folders that anchor packages, entry modules shadowed by packages, tool package
// children and custom rule coverage.
void role_path_questions(const NativeRuleContext& context, const Selection& selected,
                         QuestionList& list) {
    const auto& parts = context.module_parts;
    if (selected.has("TFR204") && context.scope == "root" && parts.size() >= 2) {
        // The last part is left out. With three parts, indices 0 and 1 are tested, and each
        // generic one gets its own question; the size test above ensures that there is at least
        // one to look at.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            if (role::is_generic_directory(parts[i])) {
                list.add(role::package_anchor_query(context, i));
            }
        }
    }
    if (selected.has("TFR405") && context.entry_rules_enabled) {
        list.add(role::entry_directory_query(context));
    }
    // The size test also protects parts[1]. With exactly two parts that index exists, but no
    // question is asked, because at least three are required.
    if (selected.has("TFR705") && context.scope == "tooling" && parts.size() >= 3 &&
        is_unapproved_tool_child(parts[1])) {
        list.add(role::package_anchor_query(context, 1));
    }
    if (selected.has("TFR707") && requires_custom_rule_cases(context)) {
        list.add(role::custom_rule_coverage_query());
    }
}

}  // namespace

std::vector<NativeProjectQuery> plan_project_queries(const facts::program::ProgramHandle& program,
                                                     std::span<const std::string> codes,
                                                     const NativeRuleContext& context) {
    // Without codes there is nothing to plan, so neither the program's rows nor the context are
    // read.
    if (codes.empty()) {
        return {};
    }
    const Selection selected(codes);
    QuestionList list;
    if (selected.has("TFS101") && context.main_metrics_enabled) {
        discarded_call_questions(program, list);
    }
    const bool packages = selected.has("TFL101") || selected.has("TFL102");
    const bool main_entries = selected.has("TFL104");
    // Computed up front so that import_questions runs once for both groups, and not at all when
    // neither is wanted.
    if (packages || main_entries) {
        import_questions(program, context, packages, main_entries, list);
    }
    test_questions(context, selected, list);
    role_path_questions(context, selected, list);
    // This loop walks the codes as given, not the bit set, so layout questions follow the
    // request's order and even a code outside the catalogue is offered to project_layout_queries.
    for (const auto& code : codes) {
        // An empty optional means that the code brings no layout questions, and the loop goes on
        // with the next one.
        if (auto layout = project_layout_queries(code, context)) {
            for (auto& query : *layout) {
                list.add(std::move(query));
            }
        }
    }
    return std::move(list).take();
}

}  // namespace tovra::native::questions
