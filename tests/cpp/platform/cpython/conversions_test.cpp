/*
 * Feeds Python values to the argument conversions and checks either the C++ result or the exact
 * error text. Small helpers, one per conversion, turn the result into a string and go through
 * convert, which evaluates the expression, runs the conversion under the parameter name "value"
 * and answers "ok=" plus the result or the pending Python error. The tables therefore compare
 * plain strings, and the limits of each type are tested on both sides.
 */
#include "platform/cpython/conversions.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/embedded_python/embedded_python.hpp"

namespace tovra::platform::cpython {
namespace {

using testing::evaluate;
using testing::take_error;

// Converts the value of the expression as parameter "value"; the error text, or "ok=<result>".
template <class Conversion>
std::string convert(const char* expression, Conversion&& conversion) {
    // Keeps the object alive until the conversion is done and its result copied.
    OwnedRef object = evaluate(expression);
    if (!object) {
        return "bad expression: " + take_error();
    }
    std::string result;
    // The parameter name given here is the one that appears in the "[while processing 'value']"
    // note of the expected errors.
    if (convert_argument("value", [&] { return conversion(object.get(), result); })) {
        return "ok=" + result;
    }
    // Whatever the conversion left in result is dropped on failure, so the helpers may fill it
    // before they know the outcome.
    return take_error();
}

std::string u8(const char* expression) {
    return convert(expression, [](PyObject* o, std::string& out) {
        std::uint8_t v = 0;
        const bool ok = to_u8(o, v);
        out = std::to_string(v);
        return ok;
    });
}

std::string u64(const char* expression) {
    return convert(expression, [](PyObject* o, std::string& out) {
        std::uint64_t v = 0;
        const bool ok = to_u64(o, v);
        out = std::to_string(v);
        return ok;
    });
}

std::string i64(const char* expression) {
    return convert(expression, [](PyObject* o, std::string& out) {
        std::int64_t v = 0;
        const bool ok = to_i64(o, v);
        out = std::to_string(v);
        return ok;
    });
}

std::string text(const char* expression) {
    return convert(expression, [](PyObject* o, std::string& out) {
        std::string_view view;
        const bool ok = to_utf8(o, view);
        // A string_view owns no characters, so the text is copied while convert still holds the
        // object.
        out = std::string(view);
        return ok;
    });
}

std::string texts(const char* expression) {
    return convert(expression, [](PyObject* o, std::string& out) {
        std::vector<std::string> list;
        const bool ok = to_utf8_list(o, list);
        for (const auto& item : list) {
            // The mark after each item shows where items end: ['a', 'b'] gives "a|b|", which a
            // single item 'ab' could not give.
            out += item + "|";
        }
        return ok;
    });
}

std::string path(const char* expression) {
    return convert(expression, [](PyObject* o, std::string& out) { return to_fs_path(o, out); });
}

std::string text_path(const char* expression) {
    return convert(expression,
                   [](PyObject* o, std::string& out) { return to_text_fs_path(o, out); });
}

std::string tuple(const char* expression) {
    return convert(expression, [](PyObject* o, std::string& out) {
        // check_tuple only answers yes or no, so a fixed word stands in for a converted value.
        out = "tuple";
        return check_tuple(o, 2);
    });
}

TEST(Conversions, UnsignedIntegers) {
    const char* const kNote = " [while processing 'value']";
    EXPECT_EQ(u8("255"), "ok=255");
    // bool is a subclass of int in Python, so True converts to 1.
    EXPECT_EQ(u8("True"), "ok=1");
    EXPECT_EQ(u8("256"), std::string("OverflowError: out of range integral type conversion attempted") + kNote);
    EXPECT_EQ(u8("-1"), std::string("OverflowError: can't convert negative int to unsigned") + kNote);
    EXPECT_EQ(u8("1.0"), std::string("TypeError: 'float' object cannot be interpreted as an integer") + kNote);
    EXPECT_EQ(u64("2**64 - 1"), "ok=18446744073709551615");
    EXPECT_EQ(u64("2**64"), std::string("OverflowError: int too big to convert") + kNote);
    // Far below the range of any 64-bit type, yet the error must name the sign and not the size.
    EXPECT_EQ(u64("-2**70"), std::string("OverflowError: can't convert negative int to unsigned") + kNote);
}

TEST(Conversions, SignedIntegers) {
    const char* const kNote = " [while processing 'value']";
    EXPECT_EQ(i64("-2**63"), "ok=-9223372036854775808");
    EXPECT_EQ(i64("2**63 - 1"), "ok=9223372036854775807");
    EXPECT_EQ(i64("False"), "ok=0");
    EXPECT_EQ(i64("2**63"), std::string("OverflowError: int too big to convert") + kNote);
    // Signed conversion has one message for both ends: one below the minimum is reported like one
    // above the maximum.
    EXPECT_EQ(i64("-2**63 - 1"), std::string("OverflowError: int too big to convert") + kNote);
    EXPECT_EQ(i64("'1'"), std::string("TypeError: 'str' object cannot be interpreted as an integer") + kNote);
}

TEST(Conversions, Texts) {
    // The doubled backslash leaves the escape for Python to read; the single character U+00E9
    // comes out as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(text("'caf\\u00e9'"), "ok=caf\xc3\xa9");
    EXPECT_EQ(text("type('S', (str,), {})('sub')"), "ok=sub");
    EXPECT_EQ(text("b'x'"), "TypeError: 'bytes' object cannot be converted to 'PyString' [while processing 'value']");
    // A lone surrogate has no UTF-8 form. Only the exception name and its colon, 19 characters,
    // are compared.
    EXPECT_EQ(text("'\\ud800'").substr(0, 19), "UnicodeEncodeError:");
    EXPECT_EQ(texts("['a', 'b']"), "ok=a|b|");
    EXPECT_EQ(texts("('a',)"), "ok=a|");
    // A str is itself a sequence of strs, so without its own refusal 'ab' would turn into the list
    // a, b.
    EXPECT_EQ(texts("'ab'"), "TypeError: Can't extract `str` to `Vec` [while processing 'value']");
    EXPECT_EQ(texts("3"), "TypeError: 'int' object cannot be converted to 'Sequence' [while processing 'value']");
    // One bad item fails the whole list, and the error names the type of the item, not of the
    // list.
    EXPECT_EQ(texts("['a', 1]"), "TypeError: 'int' object cannot be converted to 'PyString' [while processing 'value']");
}

TEST(Conversions, Paths) {
    EXPECT_EQ(path("'/tmp/x'"), "ok=/tmp/x");
    EXPECT_EQ(path("__import__('pathlib').Path('/a/b')"), "ok=/a/b");
    // Bytes are taken as a raw file name, with no decoding; to_text_fs_path refuses them below.
    EXPECT_EQ(path("b'/raw\\xff'"), "ok=/raw\xff");
    // A name that is not UTF-8 comes back with its original bytes (surrogate escapes).
    EXPECT_EQ(path("__import__('os').fsdecode(b'/n\\xe9')"), "ok=/n\xe9");
    EXPECT_EQ(path("3").substr(0, 10), "TypeError:");
    EXPECT_EQ(text_path("__import__('pathlib').Path('/a/b')"), "ok=/a/b");
    EXPECT_EQ(text_path("__import__('os').fsdecode(b'/n\\xe9')"), "ok=/n\xe9");
    EXPECT_EQ(
        text_path("b'/raw'"),
        "TypeError: 'bytes' object cannot be converted to 'PyString' [while processing 'value']");
}

std::string bytes(const char* expression) {
    return convert(expression, [](PyObject* o, std::string& out) { return to_bytes(o, out); });
}

TEST(Conversions, Bytes) {
    // The explicit length of 6 keeps the zero byte, where a plain literal would end at "ok=a".
    EXPECT_EQ(bytes("b'a\\x00b'"), std::string("ok=a\0b", 6));
    EXPECT_EQ(bytes("bytearray(b'xy')"), "ok=xy");
    EXPECT_EQ(bytes("[104, 105]"), "ok=hi");
    EXPECT_EQ(bytes("memoryview(b'mv')"), "ok=mv");
    EXPECT_EQ(bytes("'text'"),
              "TypeError: Can't extract `str` to `Vec` [while processing 'value']");
    // Items are converted one by one to bytes, so 256 fails with the same message as in the u8
    // conversion.
    EXPECT_EQ(bytes("[1, 256]"),
              "OverflowError: out of range integral type conversion attempted [while processing "
              "'value']");
    EXPECT_EQ(bytes("None"),
              "TypeError: 'NoneType' object cannot be converted to 'Sequence' [while processing "
              "'value']");
}

TEST(Conversions, Tuples) {
    EXPECT_EQ(tuple("('a', 1)"), "ok=tuple");
    EXPECT_EQ(tuple("('a', 1, 2)"),
              "ValueError: expected tuple of length 2, but got tuple of length 3 [while processing "
              "'value']");
    EXPECT_EQ(tuple("()"),
              "ValueError: expected tuple of length 2, but got tuple of length 0 [while processing "
              "'value']");
    // The length is right here, but a list is refused for its type.
    EXPECT_EQ(
        tuple("['a', 1]"),
        "TypeError: 'list' object cannot be converted to 'PyTuple' [while processing 'value']");
}

}  // namespace
}  // namespace tovra::platform::cpython
