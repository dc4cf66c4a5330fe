#include "extension/batch/detail/result_objects.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/embedded_python/embedded_python.hpp"

namespace tovra::extension::batch::detail {
namespace {

using native::rules::engine::NativeFaultRow;
using platform::cpython::testing::repr;

TEST(BatchResults, FindingsWithoutPositionHaveNeitherLineNorColumn) {
    const std::vector<std::pair<NativeFaultRow, std::string>> cases = {
        {{"TFR201", std::nullopt, std::nullopt, std::nullopt, 0, 7},
         "('TFR201', None, None, None, None, None)"},
        {{"TFH004", std::nullopt, std::nullopt, std::nullopt, 3, 0},
         "('TFH004', None, 3, 0, None, None)"},
        {{"TFR707", "custom rule X1 has 0 statically declared test cases", "add tests",
          "rules/x.py", 1, 0},
         "('TFR707', 'rules/x.py', 1, 0, 'custom rule X1 has 0 statically declared test cases',"
         " 'add tests')"},
    };
    FindingObjects objects;
    for (const auto& [finding, expected] : cases) {
        EXPECT_EQ(repr(objects.list({finding})), "[" + expected + "]");
    }
}

TEST(BatchResults, SharedTextsKeepEachFindingItsOwn) {
    // Codes and paths are made once and shared: each finding must still show its own.
    FindingObjects objects;
    const auto finding = [](const char* code, std::optional<std::string> path) {
        return NativeFaultRow{code, std::nullopt, std::nullopt, std::move(path), 2, 1};
    };
    EXPECT_EQ(repr(objects.list({finding("TFL105", "a.py"), finding("TFL105", "a.py"),
                                 finding("TFR306", std::nullopt), finding("TFL105", "b.py"),
                                 finding("TFL105", "a.py")})),
              "[('TFL105', 'a.py', 2, 1, None, None), ('TFL105', 'a.py', 2, 1, None, None), "
              "('TFR306', None, 2, 1, None, None), ('TFL105', 'b.py', 2, 1, None, None), "
              "('TFL105', 'a.py', 2, 1, None, None)]");
    EXPECT_EQ(repr(objects.list({})), "[]");
}

TEST(BatchResults, QuestionKeysKeepTheirNulCharacters) {
    const native::rules::engine::NativeProjectQuery query{"is_dir", "src/app/main/run", ""};
    EXPECT_EQ(repr(question_tuple(query)), "('is_dir\\x00src/app/main/run\\x00', 'is_dir', "
                                           "'src/app/main/run', '')");
}

}  // namespace
}  // namespace tovra::extension::batch::detail
