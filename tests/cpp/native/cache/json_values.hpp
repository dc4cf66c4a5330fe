#pragma once

// Canonical values written as JSON text in tests, and read back.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "native/cache/models.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

namespace tovra::native::cache::test_support {

inline CanonicalValue json(const std::string& text) {
    auto value = platform::json::read(text);
    EXPECT_TRUE(value.ok()) << text;
    return value ? std::move(value).value() : CanonicalValue();
}

inline std::string text_of(const CanonicalValue& value) {
    std::string text;
    EXPECT_TRUE(platform::json::write_value(value, text));
    return text;
}

}  // namespace tovra::native::cache::test_support
