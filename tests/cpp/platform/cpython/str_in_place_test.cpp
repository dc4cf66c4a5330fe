/*
 * Checks strs whose characters are written straight into memory that Python has already made into
 * a str object. That depends on the interpreter's internal layout, so writes_str_in_place first
 * decides by build, and new_str_in_place gives an empty str when the build, the length or the
 * character width does not suit. Strs that are made are compared with ones Python builds itself
 * from the same characters.
 */
#include "platform/cpython/str_in_place.hpp"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/embedded_python/embedded_python.hpp"

namespace tovra::platform::cpython {
namespace {

using testing::evaluate;

// The version is in the form of PY_VERSION_HEX: major, minor and micro in one byte each. The last
// row has the minor number of 3.12 under major 4, so a check that looks at the minor alone would
// fail.
TEST(StrInPlace, OnlyTheVersionsWhoseLayoutIsKnown) {
    const struct {
        InterpreterBuild build;
        bool in_place;
    } cases[] = {
        {{0x030C00F0, false}, true},   // 3.12.0
        {{0x030C07F0, false}, true},   // 3.12.7
        {{0x030D00F0, false}, true},   // 3.13.0
        {{0x030D00F0, true}, false},   // 3.13.0, free-threaded
        {{0x030B09F0, false}, false},  // 3.11.9
        {{0x030E00F0, false}, false},  // 3.14.0
        {{0x040C00F0, false}, false},
    };
    for (const auto& [build, in_place] : cases) {
        EXPECT_EQ(writes_str_in_place(build), in_place) << std::hex << build.version;
    }
    EXPECT_TRUE(writes_str_in_place(running_build()));  // the interpreter the tests embed
}

// Makes a str of `length` characters in place under `build`, writes character i as 'a' + i % 26,
// with `widest` at every 97th place, and answers whether it equals the str Python makes of the
// same characters.
template <class Unit>
::testing::AssertionResult written_in_place(Py_UCS4 widest, std::size_t length,
                                            const InterpreterBuild& build) {
    StrInPlace<Unit> made = new_str_in_place<Unit>(length, widest, build);
    if (!made.str || made.characters == nullptr) {
        return ::testing::AssertionFailure() << "no str in place";
    }
    for (std::size_t i = 0; i < length; ++i) {
        // The widest character first falls on index 96; a length of 1000 has ten such places, the
        // last at 969.
        made.characters[i] = static_cast<Unit>(i % 97 == 96 ? widest : 'a' + i % 26);
    }
    const OwnedRef expected = evaluate("''.join(chr(" + std::to_string(widest) +
                                       ") if i % 97 == 96 else chr(97 + i % 26)"
                                       " for i in range(" +
                                       std::to_string(length) + "))");
    // Equal strs must also hash alike, or the made one could not be found as a dict key.
    if (PyUnicode_Compare(made.str.get(), expected.get()) != 0 ||
        PyObject_Hash(made.str.get()) != PyObject_Hash(expected.get())) {
        return ::testing::AssertionFailure() << "another str";
    }
    return ::testing::AssertionSuccess();
}

TEST(StrInPlace, CharactersWrittenInPlaceMakeTheStrOfEveryKind) {
    const InterpreterBuild build = running_build();
    // ASCII and Latin-1 both use one byte per character, but CPython gives them different object
    // headers, so each needs its own case.
    EXPECT_TRUE(written_in_place<std::uint8_t>('~', 1000, build));      // ASCII
    EXPECT_TRUE(written_in_place<std::uint8_t>(0xE9, 1000, build));     // Latin-1
    EXPECT_TRUE(written_in_place<std::uint16_t>(0x20AC, 1000, build));  // two bytes
    EXPECT_TRUE(written_in_place<std::uint32_t>(0x1F600, 1000, build));
    EXPECT_TRUE(written_in_place<std::uint8_t>('~', kProbeLength, build));
}

TEST(StrInPlace, NoStrWhereItIsNotProvenOrDoesNotFit) {
    const InterpreterBuild running = running_build();
    const InterpreterBuild later{0x030E00F0, false};
    // Keeps the running version, so that only the free-threaded flag can cause the refusal.
    const InterpreterBuild free_threaded{running.version, true};
    EXPECT_FALSE(new_str_in_place<std::uint8_t>(1000, 'x', later).str);
    EXPECT_FALSE(new_str_in_place<std::uint32_t>(1000, 0x1F600, free_threaded).str);
    EXPECT_FALSE(new_str_in_place<std::uint8_t>(kProbeLength - 1, 'x', running).str);
    EXPECT_FALSE(new_str_in_place<std::uint8_t>(1000, 0x100, running).str);  // a wider kind
    // 0xFFFF fits in two bytes, and Python stores a str in the narrowest kind that holds it, so a
    // four-byte one would be malformed.
    EXPECT_FALSE(new_str_in_place<std::uint32_t>(1000, 0xFFFF, running).str);
    // A refusal is an answer and not a Python failure, so none of the calls above may leave an
    // error pending.
    EXPECT_FALSE(PyErr_Occurred());
}

}  // namespace
}  // namespace tovra::platform::cpython
