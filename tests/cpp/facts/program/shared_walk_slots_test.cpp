// The families that read the module walk a program shares (annotation, hygiene, control flow):
// threads asking for them at once make the walk once and each family once, and read the rows of
// the family's oracle or of its extractor over a program of its own (also run under
// ThreadSanitizer).
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "at_once.hpp"
#include "facts/families/parsed_source.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/support/annotation_oracle.hpp"
#include "facts/support/control_flow_oracle.hpp"

namespace tovra::facts::program {
namespace {

const std::string kClassSource =
    "class C:\n"
    "    x = 1\n"
    "    def m(self, a):\n"
    "        '''Doc\n        '''\n"
    "        if a == 'k':\n"
    "            raise ValueError\n"
    "        return [b for b in a for c in b if c] if a > 2 else None\n";

ProgramHandle parsed_class() {
    auto program = ProgramHandle::parse(kClassSource, 3, 13);
    if (!program) {
        throw std::runtime_error("refused: " + program.error().message);
    }
    return std::move(program).value();
}

TEST(FactSlots, FamiliesSharingTheModuleWalkFillAtOnce) {
    for (int round = 0; round < 20; ++round) {
        const ProgramHandle program = parsed_class();
        std::vector<const void*> rows(9);
        std::vector<const void*> walks(rows.size());
        testing::at_once(rows.size(), [&](std::size_t t) {
            const ProgramHandle copy = program;
            const void* family[] = {&copy.annotation_rows(), &copy.hygiene_rows(),
                                    &copy.control_flow_rows()};
            rows[t] = family[t % 3];
            walks[t] = &copy.data().module_nodes();
        });
        for (std::size_t t = 0; t < rows.size(); ++t) {
            EXPECT_EQ(rows[t], rows[t % 3]);
            EXPECT_EQ(walks[t], walks[0]);
        }
        const auto& module = program.module();
        EXPECT_EQ(program.annotation_rows(),
                  oracles::reference_annotations(module, program.lines(), program.source()));
        const families::ParsedSource alone(program.source());
        EXPECT_EQ(program.hygiene_rows(), families::hygiene::extract_hygiene(alone.program));
        EXPECT_EQ(program.control_flow_rows(),
                  oracles::reference_control_flow(module, program.lines(), program.source()));
        EXPECT_EQ(program.control_flow_rows().function_conditionals.size(), 3u);
        EXPECT_EQ(program.hygiene_rows().comparison_numbers.size(), 1u);
    }
}

}  // namespace
}  // namespace tovra::facts::program
