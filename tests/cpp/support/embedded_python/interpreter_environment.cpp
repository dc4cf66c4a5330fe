#include <gtest/gtest.h>

#include "platform/cpython/python.hpp"

namespace {

// Starts one interpreter for all tests of this executable; the tests run holding its lock.
class InterpreterEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Py_Initialize(); }
    void TearDown() override { Py_FinalizeEx(); }
};

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new InterpreterEnvironment);

}  // namespace
