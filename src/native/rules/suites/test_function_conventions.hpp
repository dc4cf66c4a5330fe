#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "facts/families/test_function/models.hpp"
#include "facts/program/program_handle.hpp"
#include "native/rules/engine/rule_call.hpp"

// How one pytest test function is written: a given-when-then name, and table-driven cases passed
// through one `test_case` parameter, typed with a dataclass of the folder's "_test_types.py",
// built with those dataclasses, named by their descriptions and checked against their expected
// values.
namespace tovra::native::rules::suites {

// The names under which a test module binds the dataclasses of the "_test_types.py" beside it.
using LocalTestCaseTypes = std::set<std::string, std::less<>>;

// The names bound by the module-level `from` imports of the sibling test types module, for each
// imported name that the answer to ("dataclasses", sibling path, "") lists: the `as` name when
// there is one. Empty when the question is unanswered.
LocalTestCaseTypes local_test_case_types(const facts::program::ProgramHandle& program,
                                         const engine::NativeRuleContext& context);

// The findings of one convention code for one test function, all at the function or at its
// cases; nothing for a code that is not one of TFT302, TFT401 to TFT408, TFT411 to TFT414.
void test_function_faults(std::string_view code,
                          const facts::families::test_function::TestFunctionRow& function,
                          const LocalTestCaseTypes& local_types, engine::Findings& findings);

// TFT412: each case written as a dict literal.
void dictionary_case_faults(std::string_view code,
                            const facts::families::test_function::ParametrizeRow& parametrize,
                            engine::Findings& findings);

// TFT413: each case, other than a dict literal, not built by calling a local test case type.
void local_constructor_faults(std::string_view code,
                              const facts::families::test_function::ParametrizeRow& parametrize,
                              const LocalTestCaseTypes& local_types, engine::Findings& findings);

// TFT302, TFT401 to TFT408 and TFT411 to TFT414 (ordinary test files): the findings of each test
// function in turn.
engine::RuleStatus test_function_conventions(const engine::RuleCall& call,
                                             engine::Findings& findings);

}  // namespace tovra::native::rules::suites
