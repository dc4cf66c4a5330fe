/*
 * Checks how C++ exceptions and Python errors cross from native code into the interpreter. Work
 * runs inside guarded or guarded_status, which turn an escaping C++ exception into a pending
 * fault_class() error plus the failure value, nullptr or -1. An error that Python code or the C
 * API has already set goes through as it is.
 */
#include "platform/cpython/boundary.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "support/embedded_python/embedded_python.hpp"

namespace tovra::platform::cpython {
namespace {

using testing::take_error;

TEST(Boundary, EscapedExceptionBecomesTheFaultException) {
    PyObject* result = guarded([]() -> PyObject* { throw std::runtime_error("broken invariant"); });
    EXPECT_EQ(result, nullptr);
    ASSERT_TRUE(PyErr_ExceptionMatches(fault_class()));
    // A plain "except Exception" in Python must not swallow a fault, so the class sits beside
    // Exception and not under it.
    EXPECT_FALSE(PyErr_ExceptionMatches(PyExc_Exception));
    EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_BaseException));
    EXPECT_EQ(take_error(), "InternalFault: broken invariant");
}

TEST(Boundary, FaultClassDerivesDirectlyFromBaseException) {
    PyObject* base = PyObject_GetAttrString(fault_class(), "__base__");
    EXPECT_EQ(base, PyExc_BaseException);
    Py_XDECREF(base);
    // Python matches exceptions by class identity, so repeated calls must hand out the same
    // object.
    EXPECT_EQ(fault_class(), fault_class());
}

TEST(Boundary, ExceptionWithoutTextGetsAFixedMessage) {
    // An int has no what(), and the logic_error below has an empty one; both end in the same fixed
    // message.
    EXPECT_EQ(guarded([]() -> PyObject* { throw 42; }), nullptr);
    EXPECT_EQ(take_error(), "InternalFault: internal fault in the native module");
    EXPECT_EQ(guarded_status([]() -> int { throw std::logic_error(""); }), -1);
    EXPECT_EQ(take_error(), "InternalFault: internal fault in the native module");
}

TEST(Boundary, LockIsTakenBackWhenWorkThrowsWithoutIt) {
    PyObject* result = guarded([]() -> PyObject* {
        return without_lock([]() -> PyObject* {
            throw std::runtime_error("failed without the lock");
        });
    });
    EXPECT_EQ(result, nullptr);
    // Using the interpreter here would abort the process if the lock had not been taken back.
    EXPECT_EQ(take_error(), "InternalFault: failed without the lock");
}

TEST(Boundary, PythonErrorsPassThroughUnchanged) {
    PyObject* result = guarded([]() -> PyObject* {
        PyErr_SetString(PyExc_KeyError, "missing");
        return nullptr;
    });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(take_error(), "KeyError: 'missing'");
}

}  // namespace
}  // namespace tovra::platform::cpython
