/*
 * Checks how rows of findings become the Python objects handed on: a list with one six-element
 * tuple per finding, and a tuple for a project question. Most tests go through one helper, which
 * numbers the rows' texts in a table, builds the list from the numbered rows and leaves both alive
 * for the next call. Later lists therefore meet the texts and tuples of earlier ones, which is
 * where wrong sharing would show. Results are mostly compared by their Python repr, so that value,
 * type and order are checked at once.
 */
#include "extension/batch/detail/result_objects.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/embedded_python/embedded_python.hpp"

namespace tovra::extension::batch::detail {
namespace {

using native::batch::FindingTexts;
using native::rules::engine::NativeFaultRow;
using platform::cpython::OwnedRef;
using platform::cpython::testing::repr;

// Finding objects with the table of texts their findings are numbered in, as an evaluation has
// them.
struct Objects {
    // Declared before objects, which is constructed from it: members are initialised in this order
    // and destroyed in reverse, so the table outlives its user.
    FindingTexts texts;
    FindingObjects objects{texts};

    OwnedRef list(const std::vector<NativeFaultRow>& findings) {
        // Rows are numbered in the same table that objects was given, on every call.
        return objects.list(native::batch::number_findings(findings, texts));
    }
};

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
    Objects objects;
    for (const auto& [finding, expected] : cases) {
        EXPECT_EQ(repr(objects.list({finding})), "[" + expected + "]");
    }
}

TEST(BatchResults, SharedTextsKeepEachFindingItsOwn) {
    // Codes and paths are made once and shared: each finding must still show its own.
    Objects objects;
    const auto finding = [](const char* code, std::optional<std::string> path) {
        return NativeFaultRow{code, std::nullopt, std::nullopt, std::move(path), 2, 1};
    };
    // TFL105 with a.py comes twice in a row and once more after a missing path and b.py, so a
    // match on the code alone or on the previous finding would show a wrong path.
    EXPECT_EQ(repr(objects.list({finding("TFL105", "a.py"), finding("TFL105", "a.py"),
                                 finding("TFR306", std::nullopt), finding("TFL105", "b.py"),
                                 finding("TFL105", "a.py")})),
              "[('TFL105', 'a.py', 2, 1, None, None), ('TFL105', 'a.py', 2, 1, None, None), "
              "('TFR306', None, 2, 1, None, None), ('TFL105', 'b.py', 2, 1, None, None), "
              "('TFL105', 'a.py', 2, 1, None, None)]");
    // An empty list after a full one must not carry anything over.
    EXPECT_EQ(repr(objects.list({})), "[]");
}

TEST(BatchResults, FindingsThatDifferInOneFieldEachKeepTheirOwnValues) {
    // Equal findings may share one tuple; findings that differ in any one field, also only in
    // whether they have a position, must not. Each list is built twice, in turn with the others,
    // so that the second round finds the first round's tuples.
    const NativeFaultRow base{"TFA103", "missing annotation", "annotate it", "a.py", 4, 8};
    // The unchanged row stays at the front: the loop below uses its text as the second half of
    // every expected list.
    std::vector<std::pair<NativeFaultRow, std::string>> cases = {
        {base, "('TFA103', 'a.py', 4, 8, 'missing annotation', 'annotate it')"}};
    // Each change is applied to a fresh copy of base, so changes never add up from case to case.
    const auto vary = [&](auto change, std::string expected) {
        NativeFaultRow finding = base;
        change(finding);
        cases.emplace_back(finding, std::move(expected));
    };
    vary([](auto& f) { f.code = "TFA102"; },
         "('TFA102', 'a.py', 4, 8, 'missing annotation', 'annotate it')");
    vary([](auto& f) { f.path.reset(); },
         "('TFA103', None, 4, 8, 'missing annotation', 'annotate it')");
    // The path now equals the remediation, so one text serves two fields of the same tuple.
    vary([](auto& f) { f.path = "annotate it"; },
         "('TFA103', 'annotate it', 4, 8, 'missing annotation', 'annotate it')");
    vary(
        [](auto& f) {
            // Line and column trade values: a comparison that ignored their order would take this
            // for base.
            f.line = 8;
            f.column = 4;
        },
        "('TFA103', 'a.py', 8, 4, 'missing annotation', 'annotate it')");
    // Column 8 is still in the row but not in the tuple, so this case and the next differ as rows
    // and look the same in Python.
    vary([](auto& f) { f.line = 0; },
         "('TFA103', 'a.py', None, None, 'missing annotation', 'annotate it')");
    vary(
        [](auto& f) {
            f.line = 0;
            f.column = 0;
        },
        "('TFA103', 'a.py', None, None, 'missing annotation', 'annotate it')");
    vary(
        [](auto& f) {
            // 70000 does not fit in 16 bits, and 4000000000 fits in 32 bits only when unsigned.
            f.line = 70000;
            f.column = 4000000000u;
        },
        "('TFA103', 'a.py', 70000, 4000000000, 'missing annotation', 'annotate it')");
    vary([](auto& f) { f.message.reset(); }, "('TFA103', 'a.py', 4, 8, None, 'annotate it')");
    vary([](auto& f) { f.message = "annotate it"; },
         "('TFA103', 'a.py', 4, 8, 'annotate it', 'annotate it')");
    vary([](auto& f) { f.message = "missing annotation\xc3\xa9"; },
         "('TFA103', 'a.py', 4, 8, 'missing annotation\u00e9', 'annotate it')");
    vary([](auto& f) { f.remediation.reset(); },
         "('TFA103', 'a.py', 4, 8, 'missing annotation', None)");
    vary([](auto& f) { f.remediation = "missing annotation"; },
         "('TFA103', 'a.py', 4, 8, 'missing annotation', 'missing annotation')");
    Objects objects;
    for (int round = 0; round < 2; ++round) {
        for (const auto& [finding, expected] : cases) {
            // Pairing with base makes its tuple turn up in every list, next to the one that
            // differs from it.
            EXPECT_EQ(repr(objects.list({finding, base})),
                      "[" + expected + ", " + cases.front().second + "]");
        }
    }
}

TEST(BatchResults, ManyDistinctTextsEachFindTheirOwnStr) {
    // Enough texts to make the table of texts grow several times, ASCII and not, some a prefix of
    // another; each met twice, far apart.
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) {
        // The number repeats after 2500 but the count of x does not, so all 5000 texts differ: 1
        // gives "name 1x" and 2501 gives "name 1xx", the first a prefix of the second.
        texts.push_back((i % 3 == 0 ? "\xce\xbb " : "name ") + std::to_string(i % 2500) +
                        std::string(static_cast<std::size_t>(i % 7), 'x'));
    }
    // Kept across both rounds, so the second round looks up texts that the first one entered.
    Objects objects;
    for (int round = 0; round < 2; ++round) {
        native::rules::engine::Findings findings;
        for (const std::string& text : texts) {
            findings.push_back({"TFS101", text, std::nullopt, std::nullopt, 1, 0});
        }
        const OwnedRef list = objects.list(findings);
        ASSERT_TRUE(list);
        for (std::size_t i = 0; i < texts.size(); i += 1) {
            // Element 4 is the message. Both calls return borrowed references, so nothing is
            // released here and the list must stay alive meanwhile.
            PyObject* message =
                PyTuple_GetItem(PyList_GetItem(list.get(), static_cast<Py_ssize_t>(i)), 4);
            Py_ssize_t size = 0;
            const char* bytes = PyUnicode_AsUTF8AndSize(message, &size);
            // Stops at the first mismatch and prints its position, instead of reporting thousands.
            ASSERT_EQ(std::string(bytes, static_cast<std::size_t>(size)), texts[i]) << i;
        }
    }
}

TEST(BatchResults, TuplesMadeAheadAreFilledLikeTheOthers) {
    Objects made;
    FindingObjects& objects = made.objects;
    // Fewer than the five findings below, so one list uses up the three tuples made ahead and then
    // needs two more.
    ASSERT_TRUE(objects.make_spare_tuples(3));
    EXPECT_EQ(objects.spare_tuples(), 3u);
    std::vector<NativeFaultRow> findings;
    // Distinct lines keep the findings unequal, so none can share a tuple and lower the count;
    // they start at 1 because 0 would mean no position.
    for (std::uint32_t line = 1; line <= 5; ++line) {
        findings.push_back({"TFH002", std::nullopt, "wrap it", std::nullopt, line, 0});
    }
    EXPECT_EQ(repr(made.list(findings)),
              "[('TFH002', None, 1, 0, None, 'wrap it'), ('TFH002', None, 2, 0, None, 'wrap it'), "
              "('TFH002', None, 3, 0, None, 'wrap it'), ('TFH002', None, 4, 0, None, 'wrap it'), "
              "('TFH002', None, 5, 0, None, 'wrap it')]");
    EXPECT_EQ(objects.spare_tuples(), 0u);
    // Counts the tuples made ahead together with those made while the list was built: 3 + 2.
    EXPECT_EQ(objects.tuples_made(), 5u);
    // Tuples made ahead and never used go with the objects.
    ASSERT_TRUE(objects.make_spare_tuples(2));
}

TEST(BatchResults, QuestionKeysKeepTheirNulCharacters) {
    const native::rules::engine::NativeProjectQuery query{"is_dir", "src/app/main/run", ""};
    // The first element joins the query's three strings with NUL characters, and the others give
    // them separately. A key cut at its first NUL would read 'is_dir' alone.
    EXPECT_EQ(repr(question_tuple(query)),
              "('is_dir\\x00src/app/main/run\\x00', 'is_dir', "
              "'src/app/main/run', '')");
}

}  // namespace
}  // namespace tovra::extension::batch::detail
