/*
 * Compares per-function counts with limits from the rule context and reports the functions that
 * exceed them. A limit that is not configured switches its rule off. Three rules share one body
 * that covers module-level functions and also needs the main metrics to be enabled; the others
 * walk every function row. The two statement rules divide the functions between them, so changing
 * which functions one covers affects the other.
 */
#include "native/rules/shape/function_metrics.hpp"

#include <optional>
#include <string>

#include "facts/families/function/models.hpp"

namespace tovra::native::rules::shape {
namespace {

using engine::Findings;
using engine::RuleCall;
using engine::RuleStatus;
using facts::families::function::FunctionMetricRow;

using Count = std::uint32_t FunctionMetricRow::*;

// An absent key differs from a limit of zero: the first disables the rule, the second reports any
// function with a count of one or more.
std::optional<std::uint32_t> limit(const RuleCall& call, std::string_view key) {
    const auto found = call.context.thresholds.find(key);
    if (found == call.context.thresholds.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The number goes between the two texts, so they must bring their own spaces: `function has ` and
// ` statements` around 51 give `function has 51 statements`.
void report_count(const RuleCall& call, const FunctionMetricRow& row, std::uint32_t count,
                  std::string_view before, std::string_view after, Findings& findings) {
    findings.push_back(engine::message_fault(
        call.code, std::string(before) + std::to_string(count) + std::string(after), row.line,
        row.column));
}

// The shared body of TFS001 to TFS003: the module-level functions whose count passes the limit.
RuleStatus module_function_metric(const RuleCall& call, std::string_view key, Count count,
                                  std::string_view before, std::string_view after,
                                  Findings& findings) {
    const std::optional<std::uint32_t> most = limit(call, key);
    if (!call.context.main_metrics_enabled || !most) {
        return {};
    }
    const auto& metrics = call.program.function_rows();
    for (const std::size_t index : metrics.module_level_indexes) {
        // The indexes are positions in `rows`, which therefore must not be filtered or reordered
        // apart from them.
        const FunctionMetricRow& row = metrics.rows[index];
        // The member pointer selects which count is compared. The limit itself is still allowed:
        // with 50, a count of 50 passes and 51 is reported.
        if (row.*count > *most) {
            report_count(call, row, row.*count, before, after, findings);
        }
    }
    return {};
}

constexpr std::string_view kStatements = " statements";

}  // namespace

RuleStatus module_function_statements(const RuleCall& call, Findings& findings) {
    return module_function_metric(call, "max_statements", &FunctionMetricRow::statement_count,
                                  "function has ", kStatements, findings);
}

RuleStatus module_function_calls(const RuleCall& call, Findings& findings) {
    return module_function_metric(call, "max_distinct_calls",
                                  &FunctionMetricRow::distinct_call_count, "function calls ",
                                  " distinct functions", findings);
}

RuleStatus module_function_locals(const RuleCall& call, Findings& findings) {
    return module_function_metric(call, "max_locals", &FunctionMetricRow::local_count,
                                  "function defines ", " local variables", findings);
}

// Covers nested functions and methods among the rows too, and does not depend on the main metrics
// flag.
RuleStatus function_arguments(const RuleCall& call, Findings& findings) {
    const std::optional<std::uint32_t> most = limit(call, "max_arguments");
    if (!most) {
        return {};
    }
    for (const FunctionMetricRow& row : call.program.function_rows().rows) {
        if (row.argument_count > *most) {
            report_count(call, row, row.argument_count, "function has ", " parameters", findings);
        }
    }
    return {};
}

RuleStatus function_statements(const RuleCall& call, Findings& findings) {
    const std::optional<std::uint32_t> most = limit(call, "max_statements_global");
    if (!most) {
        return {};
    }
    const auto& metrics = call.program.function_rows();
    // One flag per row, all clear at first. With the main metrics off none is set, and this rule
    // judges the module-level functions as well.
    std::vector<char> skipped(metrics.rows.size(), 0);
    // With the main metrics on, module-level functions belong to module_function_statements and
    // its own limit; judging them here too could report one function twice.
    if (call.context.main_metrics_enabled) {
        for (const std::size_t index : metrics.module_level_indexes) {
            skipped[index] = 1;
        }
    }
    for (std::size_t index = 0; index < metrics.rows.size(); ++index) {
        const FunctionMetricRow& row = metrics.rows[index];
        if (skipped[index] == 0 && row.statement_count > *most) {
            report_count(call, row, row.statement_count, "function has ", kStatements, findings);
        }
    }
    return {};
}

RuleStatus positional_arguments(const RuleCall& call, Findings& findings) {
    const std::optional<std::uint32_t> most = limit(call, "max_positional_args");
    if (!most) {
        return {};
    }
    for (const FunctionMetricRow& row : call.program.function_rows().rows) {
        // The limit applies to all parameters, and beyond it a single positional one is enough.
        // With a limit of 3, five parameters with one positional are reported, five with none are
        // not, and three positional ones are not. Dunder functions are exempt.
        if (!row.is_dunder && row.argument_count > *most && row.positional_argument_count > 0) {
            findings.push_back(engine::message_fault(
                call.code,
                "function with " + std::to_string(row.argument_count) + " parameters has " +
                    std::to_string(row.positional_argument_count) + " positional parameters",
                row.line, row.column));
        }
    }
    return {};
}

}  // namespace tovra::native::rules::shape
