#include "extension/cache/detail/python_values.hpp"

#include <string>

#include <gtest/gtest.h>

#include "platform/cpython/boundary.hpp"
#include "support/embedded_python/embedded_python.hpp"

namespace tovra::extension::cache::detail {
namespace {

using platform::cpython::InterpreterBuild;
using platform::cpython::OwnedRef;
using platform::cpython::testing::take_error;

// A long text comes back as the str Python's decoder makes of it (or with its error) whether
// the running interpreter writes it in place or, on a version where that is not proven, Python
// decodes it.
TEST(LongTexts, SameStrWithOrWithoutWritingInPlace) {
    const std::string megabyte(std::size_t{1} << 20, 'x');
    const std::string texts[] = {
        megabyte,
        megabyte + "\xC3\xA9",                     // Latin-1
        "\xE2\x82\xAC" + megabyte,                 // two bytes a character
        megabyte + "\xF0\x9F\x98\x80" + megabyte,  // four
        megabyte + "\xFF" + megabyte,              // not UTF-8
    };
    const InterpreterBuild builds[] = {
        platform::cpython::running_build(),
        {0x030E00F0, false},
        {platform::cpython::running_build().version, true},
    };
    for (const std::string& text : texts) {
        OwnedRef expected(
            PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
        const std::string expected_error = take_error();
        for (const InterpreterBuild& build : builds) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes, version " +
                         std::to_string(build.version) + (build.free_threaded ? "t" : ""));
            const TextShape shape =
                platform::cpython::without_lock([&] { return text_shape(text); });
            OwnedRef made(text_to_python(text, shape, build));
            if (!expected) {
                EXPECT_FALSE(made);
                EXPECT_EQ(take_error(), expected_error);
                continue;
            }
            ASSERT_TRUE(made) << take_error();
            EXPECT_EQ(PyUnicode_Compare(made.get(), expected.get()), 0);
        }
    }
}

}  // namespace
}  // namespace tovra::extension::cache::detail
