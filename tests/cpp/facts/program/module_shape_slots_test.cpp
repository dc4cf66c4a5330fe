// The declaration, dataclass, reference and test-module slots of a program: filled by their
// extractors once per program, through the accessors and extract_rows alike, also when many
// threads ask at once.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "at_once.hpp"
#include "facts/families/parsed_source.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::program {
namespace {

// The row counts checked at the end of the first test come from this text, so an edit here can
// change them.
const std::string kSource =
    "'''Doc.'''\n"
    "import os\n"
    "from .main import run\n"
    "@dataclass(frozen=True)\n"
    "class Point:\n"
    "    x: int\n"
    "def main():\n"
    "    run(os._Hidden)\n"
    "def test_point(): pass\n";

// A refused source throws, so the test fails with the parser's message instead of going on with an
// empty result.
ProgramHandle parsed() {
    auto program = ProgramHandle::parse(kSource, 3, 13);
    if (!program) {
        throw std::runtime_error("refused: " + program.error().message);
    }
    // The cast to an rvalue moves the handle out of the local result instead of copying it.
    return std::move(program).value();
}

TEST(ModuleShapeSlots, ExtractRowsFillsEachSlotWithItsExtractorsRows) {
    const ProgramHandle program = parsed();
    const auto& data = program.data();
    // The slots must be seen empty first, or finding them filled later would not show that
    // extract_rows did it.
    EXPECT_FALSE(data.cache.declaration.filled());
    EXPECT_FALSE(data.cache.dataclass.filled());
    EXPECT_FALSE(data.cache.reference.filled());
    EXPECT_FALSE(data.cache.test_module.filled());
    for (const FactFamily family : {FactFamily::declaration, FactFamily::dataclass,
                                    FactFamily::reference, FactFamily::test_module}) {
        program.extract_rows(family);
    }
    EXPECT_TRUE(data.cache.declaration.filled());
    EXPECT_TRUE(data.cache.dataclass.filled());
    EXPECT_TRUE(data.cache.reference.filled());
    EXPECT_TRUE(data.cache.test_module.filled());
    // Each extractor again, over a program of its own.
    const families::ParsedSource alone(program.source());
    // The accessors are called after the filled() checks because they would fill an empty slot
    // themselves.
    EXPECT_EQ(program.declaration_rows(),
              families::declaration::extract_module_declarations(alone.program));
    EXPECT_EQ(program.dataclass_rows(), families::dataclass::dataclass_rows(alone.program));
    EXPECT_EQ(program.reference_rows(), families::reference::reference_rows(alone.program));
    EXPECT_EQ(program.test_module_rows(), families::test_module::test_module_rows(alone.program));
    // Fixed counts catch the case where both sides above are equal only because both came out
    // empty.
    EXPECT_EQ(program.declaration_rows().main_calls.size(), 1u);
    EXPECT_EQ(program.dataclass_rows().size(), 1u);
    EXPECT_EQ(program.reference_rows().events.size(), 3u);
    EXPECT_EQ(program.test_module_rows().non_test_functions.size(), 1u);
}

TEST(ModuleShapeSlots, ThreadsAskingAtOnceReadOneStoredValue) {
    for (int round = 0; round < 20; ++round) {
        // A filled slot stays filled, so each round needs a fresh program for its first requests
        // to compete.
        const ProgramHandle program = parsed();
        std::vector<const void*> seen(8);
        testing::at_once(seen.size(), [&](std::size_t t) {
            const ProgramHandle copy = program;
            // Each thread asks for all four families, which makes the threads meet on every slot,
            // and then keeps one address. The addresses outlive the copy because the cache is
            // shared with program.
            const void* rows[] = {&copy.declaration_rows(), &copy.reference_rows(),
                                  &copy.dataclass_rows(), &copy.test_module_rows()};
            seen[t] = rows[t % 4];
        });
        // Threads four apart kept the same family: thread 5 and thread 1 both hold rows[1], the
        // reference rows.
        for (std::size_t t = 4; t < seen.size(); ++t) {
            EXPECT_EQ(seen[t], seen[t - 4]);
        }
    }
}

}  // namespace
}  // namespace tovra::facts::program
