#include <gtest/gtest.h>

#include "extension/facts/model_objects/locations.hpp"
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
    EXPECT_EQ(first.get(), path.get());
    EXPECT_EQ(repr(location), "SourceLocation(PurePosixPath('pkg/mod.py'), 3, 9)");
    EXPECT_EQ(repr(location_object(Py_None, 1, 0)), "SourceLocation(None, 1, 0)");
}

TEST(Conversion, Collections) {
    const Position positions[] = {{1, 0}, {2, 4}};
    EXPECT_EQ(repr(location_tuple(Py_None, positions)),
              "(SourceLocation(None, 1, 0), SourceLocation(None, 2, 4))");
    EXPECT_EQ(repr(location_tuple(Py_None, {})), "()");
    const std::string names[] = {"a", "a"};
    EXPECT_EQ(repr(frozen_names(names)), "frozenset({'a'})");
    EXPECT_EQ(repr(frozen_names({})), "frozenset()");
    EXPECT_EQ(repr(name_tuple(names)), "('a', 'a')");
}

TEST(Conversion, EnumerationMembersAndTheirErrors) {
    EXPECT_EQ(repr(type_member("RuleCaseForm", "local")), "<RuleCaseForm.LOCAL: 'local'>");
    EXPECT_EQ(repr(type_member("RuleCaseForm", "nope")),
              "error: ValueError: 'nope' is not a valid RuleCaseForm");
}

TEST(Conversion, ClassesAreLookedUpOnEveryCall) {
    OwnedRef models(PyImport_ImportModule("tovra.analysis.models"));
    OwnedRef original(PyObject_GetAttrString(models.get(), "SourceLocation"));
    OwnedRef replacement = evaluate("lambda *args: ('replaced',) + args");
    PyObject_SetAttrString(models.get(), "SourceLocation", replacement.get());
    EXPECT_EQ(repr(location_object(Py_None, 1, 2)), "('replaced', None, 1, 2)");
    PyObject_DelAttrString(models.get(), "SourceLocation");
    EXPECT_EQ(repr(location_object(Py_None, 1, 2)).substr(0, 22), "error: AttributeError:");
    PyObject_SetAttrString(models.get(), "SourceLocation", original.get());
    EXPECT_EQ(repr(location_object(Py_None, 1, 2)), "SourceLocation(None, 1, 2)");
}

TEST(Conversion, SourceRangesBuildBothPositionsBeforeFetchingTheirClass) {
    const tovra::facts::positions::SourceRangeRow range{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(repr(source_range_object(Py_None, range)),
              "SourceRange(None, SourcePosition(1, 2, 3), SourcePosition(4, 5, 6))");

    OwnedRef models(PyImport_ImportModule("tovra.analysis.models"));
    OwnedRef position(PyObject_GetAttrString(models.get(), "SourcePosition"));
    OwnedRef source_range(PyObject_GetAttrString(models.get(), "SourceRange"));
    OwnedRef refusing = evaluate("lambda *args: {}[args]");
    PyObject_SetAttrString(models.get(), "SourcePosition", refusing.get());
    PyObject_DelAttrString(models.get(), "SourceRange");
    EXPECT_EQ(repr(source_range_object(Py_None, range)).substr(0, 15), "error: KeyError");
    PyObject_SetAttrString(models.get(), "SourcePosition", position.get());
    EXPECT_EQ(repr(source_range_object(Py_None, range)).substr(0, 22), "error: AttributeError:");
    PyObject_SetAttrString(models.get(), "SourceRange", source_range.get());
}

}  // namespace
}  // namespace tovra::extension::facts::model_objects
