#pragma once

#include <string_view>

#include <gtest/gtest.h>

#include "facts/positions/models.hpp"
#include "facts/program/program_handle.hpp"
#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::families {

// A source parsed for the newest version, with its line index, for running an extractor on. A
// source that does not parse fails the test unless the test allows it.
struct ParsedSource {
    explicit ParsedSource(std::string_view text, bool may_fail = false)
        : parsed(platform::python_syntax::parse_module(text)), lines(parsed.source()) {
        EXPECT_TRUE(may_fail || parsed.ok()) << text.substr(0, 200);
    }

    const platform::python_syntax::Module& module() const { return parsed.module(); }
    std::string_view source() const { return parsed.source(); }

    // extractor(module, lines, source)
    template <class Extractor>
    auto extract(Extractor extractor) const {
        return extractor(parsed.module(), lines, parsed.source());
    }

    platform::python_syntax::ParsedModule parsed;
    positions::LineIndex lines;
};

// Checks that a family run through a program parsed from `source` (for the newest version) gives
// the `rows` its run over the module alone gave; answers those rows.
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
