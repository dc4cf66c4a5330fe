/*
 * Turns C++ rows into Python model objects inside an embedded interpreter and compares the results
 * mostly through their repr. A failed conversion appears in that text as "error: " followed by the
 * exception, so one expectation can check either an object or its error. The earlier tests call
 * single converters, and the later ones run constexpr tables that list a model's arguments field
 * by field. Several tests replace or delete classes in tovra.analysis.models, a module shared by
 * the whole interpreter, so they must put the originals back before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "support/embedded_python/embedded_python.hpp"

namespace tovra::extension::facts::model_objects {
namespace {

using platform::cpython::OwnedRef;
using platform::cpython::testing::evaluate;
using platform::cpython::testing::repr;
using platform::cpython::testing::take_error;

TEST(Conversion, LocationsPassThePathObjectUnchanged) {
    OwnedRef path = evaluate("__import__('pathlib').PurePosixPath('pkg/mod.py')");
    OwnedRef location = location_object(path.get(), 3, 9);
    ASSERT_TRUE(location) << take_error();
    OwnedRef first(PyObject_GetAttrString(location.get(), "path"));
    // Compares addresses, because an equal copy of the path would have the same repr and pass the
    // check below.
    EXPECT_EQ(first.get(), path.get());
    EXPECT_EQ(repr(location), "SourceLocation(PurePosixPath('pkg/mod.py'), 3, 9)");
    EXPECT_EQ(repr(location_object(Py_None, 1, 0)), "SourceLocation(None, 1, 0)");
}

TEST(Conversion, Collections) {
    const Context context{Py_None};
    const std::vector<Position> positions = {{1, 0}, {2, 4}};
    EXPECT_EQ(repr(each(location)(positions, context)),
              "(SourceLocation(None, 1, 0), SourceLocation(None, 2, 4))");
    EXPECT_EQ(repr(each(location)(std::vector<Position>{}, context)), "()");
    const std::vector<std::string> names = {"a", "a"};
    // Equal names collapse in the set, while the tuple made from the same vector further down
    // keeps both.
    EXPECT_EQ(repr(frozen_names(names)), "frozenset({'a'})");
    EXPECT_EQ(repr(frozen_names({})), "frozenset()");
    const std::vector<std::string_view> views = {"b", "c", "b"};
    // Compared with another frozenset instead of a literal, since the order in which a set of
    // strings prints depends on string hashes, which can differ from run to run.
    EXPECT_EQ(repr(frozen_texts(views, context)),
              repr(frozen_names(std::vector<std::string>{"b", "c"})));
    EXPECT_EQ(repr(each(text)(names, context)), "('a', 'a')");
    const std::optional<std::string> none;
    // An empty optional gives None; one with a value goes through the inner converter.
    EXPECT_EQ(repr(optional(text)(none, context)), "None");
    EXPECT_EQ(repr(optional(text)(std::optional<std::string>("b"), context)), "'b'");
}

TEST(Conversion, EnumerationMembersAndTheirErrors) {
    // The member is found by its value 'local', not by its Python name LOCAL, and an unknown value
    // gives the enum's own ValueError.
    EXPECT_EQ(repr(type_member("RuleCaseForm", "local")), "<RuleCaseForm.LOCAL: 'local'>");
    EXPECT_EQ(repr(type_member("RuleCaseForm", "nope")),
              "error: ValueError: 'nope' is not a valid RuleCaseForm");
}

TEST(Conversion, ClassesAreLookedUpOnEveryCall) {
    OwnedRef models(PyImport_ImportModule("tovra.analysis.models"));
    OwnedRef original(PyObject_GetAttrString(models.get(), "SourceLocation"));
    // Returns its arguments behind a marker, so the repr shows both that the replacement was
    // called and what it was given.
    OwnedRef replacement = evaluate("lambda *args: ('replaced',) + args");
    PyObject_SetAttrString(models.get(), "SourceLocation", replacement.get());
    EXPECT_EQ(repr(location_object(Py_None, 1, 2)), "('replaced', None, 1, 2)");
    PyObject_DelAttrString(models.get(), "SourceLocation");
    // The first 22 characters are exactly "error: AttributeError:", which keeps the wording of
    // Python's message out of the comparison.
    EXPECT_EQ(repr(location_object(Py_None, 1, 2)).substr(0, 22), "error: AttributeError:");
    PyObject_SetAttrString(models.get(), "SourceLocation", original.get());
    // The original class is used again at once, so neither the replacement nor the failed lookup
    // has been remembered.
    EXPECT_EQ(repr(location_object(Py_None, 1, 2)), "SourceLocation(None, 1, 2)");
}

// The order of the steps is read from which error comes out when both classes are broken at the
// same time.
TEST(Conversion, SourceRangesBuildBothPositionsBeforeFetchingTheirClass) {
    const tovra::facts::positions::SourceRangeRow range{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(repr(source_range_object(Py_None, range)),
              "SourceRange(None, SourcePosition(1, 2, 3), SourcePosition(4, 5, 6))");

    OwnedRef models(PyImport_ImportModule("tovra.analysis.models"));
    OwnedRef position(PyObject_GetAttrString(models.get(), "SourcePosition"));
    OwnedRef source_range(PyObject_GetAttrString(models.get(), "SourceRange"));
    // Looking up a missing key in an empty dict raises KeyError, a way to raise from a lambda,
    // which cannot hold a raise statement.
    OwnedRef refusing = evaluate("lambda *args: {}[args]");
    PyObject_SetAttrString(models.get(), "SourcePosition", refusing.get());
    PyObject_DelAttrString(models.get(), "SourceRange");
    // SourceRange is missing here too. KeyError wins only if a position is built before that class
    // is looked up; the opposite order would give AttributeError.
    EXPECT_EQ(repr(source_range_object(Py_None, range)).substr(0, 15), "error: KeyError");
    PyObject_SetAttrString(models.get(), "SourcePosition", position.get());
    // With SourcePosition back in place both positions succeed, and the missing SourceRange is the
    // error that remains.
    EXPECT_EQ(repr(source_range_object(Py_None, range)).substr(0, 22), "error: AttributeError:");
    PyObject_SetAttrString(models.get(), "SourceRange", source_range.get());
}

// A row of the fixture tables, and the converters that write what they do to the call's log.
struct ProbeRow {
    std::string name;
    // With the column, this is what the location converter reads when a table hands it the whole
    // row through itself.
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    std::vector<std::string> names;
};

// Stands in for Context in the logging tables. Both pointers are borrowed, so the vector must
// outlive the conversion; the log is a pointer so that converters can append through a const
// context.
struct LogContext {
    PyObject* path;
    std::vector<std::string>* log;
};

// The text, noted in the log.
struct LoggedText {
    OwnedRef operator()(const std::string& value, const LogContext& context) const {
        context.log->push_back(value);
        return platform::cpython::new_str(value);
    }
};

// Installs (or, with `install` false, removes) the class Probe of tovra.analysis.models, noted in
// the log.
struct ProbeClass {
    bool install;
    // Acts on the module only as a side effect. The None it returns still takes up an argument of
    // the object, which is why two of them appear in the expected probe tuple.
    OwnedRef operator()(const ProbeRow&, const LogContext& context) const {
        context.log->push_back(install ? "install Probe" : "remove Probe");
        OwnedRef models(PyImport_ImportModule("tovra.analysis.models"));
        if (!install) {
            PyObject_DelAttrString(models.get(), "Probe");
            return OwnedRef::borrow(Py_None);
        }
        OwnedRef probe = evaluate("lambda *a: ('probe',) + a");
        PyObject_SetAttrString(models.get(), "Probe", probe.get());
        return OwnedRef::borrow(Py_None);
    }
};

// Sets a Python error and returns an empty reference, the pair by which a converter reports
// failure.
struct Failing {
    OwnedRef operator()(const ProbeRow&, const LogContext& context) const {
        context.log->push_back("fail");
        PyErr_SetString(PyExc_KeyError, "from the converter");
        return {};
    }
};

// The probe class exists only between its early field and its last one: fetched between them.
constexpr auto kProbe = model("Probe",
                              field(&ProbeRow::name, LoggedText{}),
                              field(itself, ProbeClass{false}),
                              early(field(itself, ProbeClass{true})),
                              field(itself, location),
                              field(&ProbeRow::names, each(LoggedText{})));

// The early field stands third in the table but logs first, so Probe exists when it is fetched.
// "remove Probe" then runs before the call, and the object is still built, so the class fetched
// earlier is the one used. The arguments keep table order: 'n', the None of the removal, the None
// of the installation, the location, the names.
TEST(ModelTable, EarlyFieldsFirstThenTheClassThenTheRestInTableOrder) {
    std::vector<std::string> log;
    const ProbeRow row{"n", 3, 4, {"x", "y"}};
    EXPECT_EQ(repr(object<kProbe>(row, LogContext{Py_None, &log})),
              "('probe', 'n', None, None, SourceLocation(None, 3, 4), ('x', 'y'))");
    EXPECT_EQ(log, (std::vector<std::string>{"install Probe", "n", "remove Probe", "x", "y"}));
}

// The failing field sits between two logging ones, so the log shows how far the conversion got.
constexpr auto kPlain = plain_tuple(field(&ProbeRow::name, LoggedText{}),
                                    field(itself, Failing{}),
                                    field(&ProbeRow::names, each(LoggedText{})));
constexpr auto kPlainPair = plain_tuple(field(&ProbeRow::name, text), field(itself, location));

TEST(ModelTable, PlainTuplesAndTheFirstFailureEndsTheObject) {
    std::vector<std::string> log;
    const ProbeRow row{"n", 3, 4, {"x"}};
    EXPECT_EQ(repr(object<kPlainPair>(row, Context{Py_None})),
              "('n', SourceLocation(None, 3, 4))");
    EXPECT_EQ(repr(object<kPlain>(row, LogContext{Py_None, &log})),
              "error: KeyError: 'from the converter'");
    // "x" is missing from the log: the field after the failure was not converted.
    EXPECT_EQ(log, (std::vector<std::string>{"n", "fail"}));
}

constexpr auto kNamed = model("SourceLocation", field(itself, caller_path),
                              field(&ProbeRow::line, integer), field(&ProbeRow::column, integer));

// Uses the real SourceLocation class with rows of another type, since a table needs only the
// members it names.
TEST(ModelTable, RecordsFetchTheirClassOnceAlsoForNoRows) {
    OwnedRef path = evaluate("'m.py'");
    const std::vector<ProbeRow> rows = {{"a", 1, 2, {}}, {"b", 3, 4, {}}};
    EXPECT_EQ(repr(records<kNamed>(rows, Context{path.get()})),
              "(SourceLocation('m.py', 1, 2), SourceLocation('m.py', 3, 4))");
    EXPECT_EQ(repr(records<kNamed>(std::vector<ProbeRow>{}, Context{path.get()})), "()");

    OwnedRef models(PyImport_ImportModule("tovra.analysis.models"));
    OwnedRef original(PyObject_GetAttrString(models.get(), "SourceLocation"));
    PyObject_DelAttrString(models.get(), "SourceLocation");
    // An empty input still needs the class, so a missing one is an error here and not an empty
    // tuple.
    EXPECT_EQ(repr(records<kNamed>(std::vector<ProbeRow>{}, Context{path.get()})).substr(0, 22),
              "error: AttributeError:");
    PyObject_SetAttrString(models.get(), "SourceLocation", original.get());
}

}  // namespace
}  // namespace tovra::extension::facts::model_objects
