#pragma once

#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "facts/positions/models.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/program/program_handle.hpp"
#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::families {

// A source parsed for the newest version and made a program, as the module makes one, for running
// an extractor on; `minor` is the target version the program reports (3.minor). A source that does
// not parse fails the test unless the test allows it.
struct ParsedSource {
    explicit ParsedSource(std::string_view text, bool may_fail = false,
                          std::uint8_t minor = platform::python_syntax::kNewestKnownVersion.minor)
        : program(platform::python_syntax::parse_module(text), 3, minor), lines(program.lines) {
        EXPECT_TRUE(may_fail || program.parsed.ok()) << text.substr(0, 200);
    }

    bool ok() const { return program.parsed.ok(); }
    const platform::python_syntax::Module& module() const { return program.parsed.module(); }
    std::string_view source() const { return program.parsed.source(); }

    // extractor(program)
    template <class Extractor>
    auto extract(Extractor extractor) const {
        return extractor(program);
    }

    program::ParsedProgram program;
    const positions::LineIndex& lines;
};

// Checks that a family run through a program parsed from `source` (for the newest version) gives
// the `rows` that its oracle gave; answers those rows.
template <class Rows, class ThroughProgram>
Rows same_through_program(std::string_view source, Rows rows, ThroughProgram through_program) {
    const auto newest = platform::python_syntax::kNewestKnownVersion;
    const auto program = program::ProgramHandle::parse(source, newest.major, newest.minor);
    EXPECT_TRUE(program) << source;
    if (program) {
        EXPECT_EQ(through_program(program.value().data()), rows) << source;
    }
    return rows;
}

}  // namespace tovra::facts::families
