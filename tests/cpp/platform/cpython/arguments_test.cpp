/*
 * Runs a table of simulated calls through Signature::bind and checks both outcomes. Each row is
 * laid out as CPython's vectorcall convention has it: positional values first, keyword values
 * after them in the same array, and the keyword names in a separate tuple. A row that binds must
 * yield its values in parameter order, whatever order the keywords came in, and a row that does
 * not must leave the exact TypeError text.
 */
#include "platform/cpython/arguments.hpp"

#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/embedded_python/embedded_python.hpp"

namespace tovra::platform::cpython {
namespace {

using testing::evaluate;
using testing::take_error;

struct Call {
    const char* name;
    std::vector<const char*> positional;  // Python expressions
    std::vector<std::pair<const char*, const char*>> keywords;
    // Compared for binding rows too, so a successful bind must also leave no Python error behind.
    const char* error;  // empty when the call binds
};

constexpr Signature<3> kSignature{"memory_archive",
                                  {"repository_root", "database_path", "confirmed"}};

// Rows that bind must all supply 'x', 3 and 12 for the three parameters, because check_calls
// compares them with one fixed text.
const Call kCalls[] = {
    {"all positional", {"'x'", "3", "12"}, {}, ""},
    {"mixed", {"'x'"}, {{"confirmed", "12"}, {"database_path", "3"}}, ""},
    {"all by name", {}, {{"confirmed", "12"}, {"repository_root", "'x'"}, {"database_path", "3"}}, ""},
    {"one missing", {"'x'", "3"}, {}, "TypeError: memory_archive() missing 1 required positional argument: 'confirmed'"},
    {"two missing", {"'x'"}, {}, "TypeError: memory_archive() missing 2 required positional arguments: 'database_path' and 'confirmed'"},
    {"three missing", {}, {}, "TypeError: memory_archive() missing 3 required positional arguments: 'repository_root', 'database_path', and 'confirmed'"},
    {"surplus", {"'x'", "3", "12", "0"}, {}, "TypeError: memory_archive() takes 3 positional arguments but 4 were given"},
    {"doubled", {"'x'", "3"}, {{"repository_root", "'y'"}}, "TypeError: memory_archive() got multiple values for argument 'repository_root'"},
    {"unknown", {"'x'", "3"}, {{"confirm", "12"}}, "TypeError: memory_archive() got an unexpected keyword argument 'confirm'"},
};

template <std::size_t N>
void check_calls(const Signature<N>& signature, std::span<const Call> calls) {
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // Holds the references while args carries bare pointers to the same objects; it must
        // outlive the use of bound below.
        std::vector<OwnedRef> owned;
        std::vector<PyObject*> args;
        for (const char* expression : call.positional) {
            owned.push_back(evaluate(expression));
            args.push_back(owned.back().get());
        }
        OwnedRef kwnames(PyTuple_New(static_cast<Py_ssize_t>(call.keywords.size())));
        for (std::size_t k = 0; k < call.keywords.size(); ++k) {
            // PyTuple_SetItem takes over the reference to the new name, so the name is not kept in
            // owned.
            PyTuple_SetItem(kwnames.get(), static_cast<Py_ssize_t>(k),
                            PyUnicode_FromString(call.keywords[k].first));
            owned.push_back(evaluate(call.keywords[k].second));
            args.push_back(owned.back().get());
        }
        // Counts the positional values only. For "mixed", args is 'x', 12, 3 with nargs 1 and
        // names ('confirmed', 'database_path'), and bind must give back 'x', 3, 12.
        const auto nargs = static_cast<Py_ssize_t>(call.positional.size());
        const auto bound = signature.bind(args.data(), nargs, call.keywords.empty() ? nullptr : kwnames.get());
        EXPECT_EQ(take_error(), call.error);
        if (std::string(call.error).empty()) {
            ASSERT_TRUE(bound.has_value());
            std::string text;
            for (PyObject* value : *bound) {
                OwnedRef repr(PyObject_Repr(value));
                Py_ssize_t size = 0;
                text += std::string(PyUnicode_AsUTF8AndSize(repr.get(), &size)) + " ";
            }
            EXPECT_EQ(text, "'x' 3 12 ");
        } else {
            EXPECT_FALSE(bound.has_value());
        }
    }
}

TEST(Arguments, BindingTable) { check_calls(kSignature, kCalls); }

}  // namespace
}  // namespace tovra::platform::cpython
