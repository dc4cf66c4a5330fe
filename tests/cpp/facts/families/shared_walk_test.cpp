// The families that read the module walk a program shares give the same rows through a program
// whose families share it as through a program of their own (hygiene), or as their oracles
// (annotation, control flow).

#include <string>

#include <gtest/gtest.h>

#include "facts/families/annotation/extract_annotation.hpp"
#include "facts/families/hygiene/extract_hygiene.hpp"
#include "facts/families/parsed_source.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/support/annotation_oracle.hpp"
#include "facts/support/control_flow_oracle.hpp"

namespace tovra::facts::families {
namespace {

TEST(SharedWalk, FamiliesThroughTheProgramEqualThoseOfTheModuleAlone) {
    const std::string sources[] = {
        "",
        "class A:\n    x = 1\n    class B(enum.Enum):\n        y = 2\ndef f(a, *b, c):\n"
        "    '''doc\n    '''\n    class C:\n        z: int\n        w = 3\n    z = w = 4\n"
        "    if a == 'x':\n        raise ValueError\n    elif b > 2:\n        assert [d for d in e"
        " for g in h if g] if i else j\n    while k:\n        match l:\n            case 1:\n"
        "                pass\n",
        "async def g():\n    return {k: v for k in (x for x in y if x) if k}\n",
    };
    for (const std::string& source : sources) {
        const ParsedSource parsed(source);
        auto program = program::ProgramHandle::parse(source, 3, 13);
        ASSERT_TRUE(program) << source;
        const auto& handle = program.value();
        EXPECT_EQ(handle.annotation_rows(),
                  oracles::reference_annotations(parsed.module(), parsed.lines, parsed.source()))
            << source;
        EXPECT_EQ(handle.hygiene_rows(), hygiene::extract_hygiene(parsed.program)) << source;
        EXPECT_EQ(handle.control_flow_rows(),
                  oracles::reference_control_flow(parsed.module(), parsed.lines, parsed.source()))
            << source;
    }
}

}  // namespace
}  // namespace tovra::facts::families
