#include "extension/cache/detail/payload_objects.hpp"

#include <string>

#include <gtest/gtest.h>

#include "platform/json/writer.hpp"
#include "support/embedded_python/embedded_python.hpp"

namespace tovra::extension::cache::detail {
namespace {

using native::cache::CanonicalValue;
using platform::cpython::OwnedRef;
using platform::cpython::testing::take_error;

// What Python's json makes of the value's JSON text: the objects a conversion must give.
OwnedRef python_json(const CanonicalValue& value) {
    std::string text;
    EXPECT_TRUE(platform::json::write_value(value, text));
    OwnedRef json(PyImport_ImportModule("json"));
    OwnedRef loads(json ? PyObject_GetAttrString(json.get(), "loads") : nullptr);
    OwnedRef argument(
        PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    return OwnedRef(loads && argument
                        ? PyObject_CallFunctionObjArgs(loads.get(), argument.get(), nullptr)
                        : nullptr);
}

CanonicalValue fault(std::string path, int line, std::string message) {
    return CanonicalValue::object({
        {"code", CanonicalValue::string(line % 3 == 0 ? "TFA001" : "TFH002")},
        {"column",
         line % 5 == 0 ? CanonicalValue() : CanonicalValue::integer(std::to_string(line))},
        {"line", CanonicalValue::integer(std::to_string(line))},
        {"message", CanonicalValue::string(std::move(message))},
        {"path", CanonicalValue::string(std::move(path))},
        {"remediation", CanonicalValue()},
    });
}

// Thousands of objects of one set of keys, with texts that repeat from one to the next and texts
// that do not, among objects of other keys (a key given twice, more keys than a model takes, more
// sets of keys than are kept), nested and large integers: every object is what Python's json makes
// of the same text, and each dict is an object of its own.
TEST(PayloadObjects, BuildWhatPythonsJsonReads) {
    CanonicalValue::List files;
    for (int file = 0; file < 40; ++file) {
        CanonicalValue::List faults;
        for (int line = 1; line <= 120; ++line) {
            const std::string path = "pkg/m" + std::to_string(file) + ".py";
            faults.push_back(
                fault(path, line, line % 2 ? "same message" : "message " + std::to_string(line)));
        }
        files.push_back(CanonicalValue::object({{"faults", CanonicalValue::list(std::move(faults))},
                                                {"path", CanonicalValue::string("p")}}));
    }
    CanonicalValue::Object wide;
    for (int key = 0; key < 40; ++key) {
        wide.emplace_back("k" + std::to_string(key), CanonicalValue::integer(std::to_string(key)));
    }
    CanonicalValue::List shapes;
    for (int shape = 0; shape < 300; ++shape) {
        shapes.push_back(CanonicalValue::object(
            {{"s" + std::to_string(shape), CanonicalValue::string(std::string(70, 'l'))}}));
    }
    const CanonicalValue payload = CanonicalValue::list({
        CanonicalValue::list(std::move(files)),
        CanonicalValue::object(
            {{"a", CanonicalValue::integer("1")}, {"a", CanonicalValue::integer("2")}}),
        CanonicalValue::object(std::move(wide)),
        CanonicalValue::list(std::move(shapes)),
        CanonicalValue::list({CanonicalValue::integer("-9223372036854775808"),
                              CanonicalValue::integer("123456789012345678901234567890"),
                              CanonicalValue::integer("-0"), CanonicalValue::boolean(true),
                              CanonicalValue::object()}),
    });
    const OwnedRef expected = python_json(payload);
    ASSERT_TRUE(expected) << take_error();
    PayloadObjects objects;
    const OwnedRef built(objects.build(payload));
    ASSERT_TRUE(built) << take_error();
    EXPECT_EQ(PyObject_RichCompareBool(built.get(), expected.get(), Py_EQ), 1);

    // The faults of the first file: one path str for all, dicts apart.
    PyObject* faults =
        PyDict_GetItemString(PyList_GetItem(PyList_GetItem(built.get(), 0), 0), "faults");
    ASSERT_NE(faults, nullptr);
    PyObject* first = PyList_GetItem(faults, 0);
    PyObject* second = PyList_GetItem(faults, 1);
    EXPECT_EQ(PyDict_GetItemString(first, "path"), PyDict_GetItemString(second, "path"));
    ASSERT_EQ(PyDict_SetItemString(first, "path", Py_None), 0);
    EXPECT_NE(PyDict_GetItemString(second, "path"), Py_None);
}

}  // namespace
}  // namespace tovra::extension::cache::detail
