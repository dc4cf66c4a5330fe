// The slots that one extraction fills for two families: named calls and local call edges share
// one, assignment references and comparisons another. Whichever family of a pair is asked for
// first, by one thread or many at once, the pair is extracted once and both accessors read it.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "at_once.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::program {
namespace {

// The counts expected below follow from this text: two calls, self.parts() and record(part), one
// assignment from self.size, one comparison, part.size > total, and one class.
const std::string kShapeSource =
    "class Shape:\n"
    "    def area(self):\n"
    "        total = self.size\n"
    "        for part in self.parts():\n"
    "            if part.size > total:\n"
    "                record(part)\n"
    "        return total\n";

// Throws on a refused source, so a test cannot go on without a program.
ProgramHandle parsed_shape() {
    auto program = ProgramHandle::parse(kShapeSource, 3, 13);
    if (!program) {
        throw std::runtime_error("refused: " + program.error().message);
    }
    return std::move(program).value();
}

// The value stored in a slot, read without ever filling it: a fill counts as a second
// extraction.
template <class Slot>
const typename Slot::value_type& stored(Slot& slot, int& fills) {
    // The return type is written out because a lambda that only throws would otherwise be deduced
    // to return void. On an empty slot the count goes up and the exception ends the test; on a
    // filled slot the lambda is not run and the stored value comes back by reference.
    return slot.get([&]() -> typename Slot::value_type {
        ++fills;
        throw std::logic_error("the slot was not filled");
    });
}

TEST(PairedSlots, EitherFamilyOfAPairFillsTheSlotForBoth) {
    // The two passes swap which half of each pair is asked for first: named calls and assignments
    // when true, call edges and comparisons when false.
    for (const bool calls_first : {true, false}) {
        const ProgramHandle program = parsed_shape();
        auto& cache = program.data().cache;
        EXPECT_FALSE(cache.rule_call.filled());
        EXPECT_FALSE(cache.rule_reference.filled());
        // One family of each pair is requested here and the other pointer stays null. The filled()
        // checks that follow therefore rest on a single request per slot.
        const auto* calls = calls_first ? &program.named_call_rows() : nullptr;
        const auto* assignments = calls_first ? &program.assignment_reference_rows() : nullptr;
        const auto* edges = calls_first ? nullptr : &program.local_call_edge_rows();
        const auto* comparisons = calls_first ? nullptr : &program.comparison_rows();
        EXPECT_TRUE(cache.rule_call.filled());
        EXPECT_TRUE(cache.rule_reference.filled());
        int fills = 0;
        // The checks below compare addresses with the halves of these stored pairs. A second
        // extraction could give equal rows, but not at the same address.
        const auto& call_pair = stored(cache.rule_call, fills);
        const auto& reference_pair = stored(cache.rule_reference, fills);
        EXPECT_EQ(fills, 0);
        // The second family of each pair comes from the same extraction.
        EXPECT_EQ(calls_first ? calls : &program.named_call_rows(), &call_pair.first);
        EXPECT_EQ(calls_first ? &program.local_call_edge_rows() : edges, &call_pair.second);
        EXPECT_EQ(calls_first ? assignments : &program.assignment_reference_rows(),
                  &reference_pair.first);
        EXPECT_EQ(calls_first ? &program.comparison_rows() : comparisons, &reference_pair.second);
        EXPECT_EQ(call_pair.first.size(), 2u);
        EXPECT_EQ(call_pair.second.size(), 2u);
        EXPECT_EQ(reference_pair.first.size(), 1u);
        EXPECT_EQ(reference_pair.second.size(), 1u);
    }
}

TEST(PairedSlots, ExtractRowsOfEitherCodeFillsThePair) {
    using Filled = bool (*)(const FactRowCache&);
    // Lambdas without captures convert to plain function pointers, which lets one table hold
    // checks on different slots. The class declaration case has a slot outside the two pairs.
    const std::pair<FactFamily, Filled> cases[] = {
        {FactFamily::named_call, [](const FactRowCache& c) { return c.rule_call.filled(); }},
        {FactFamily::local_call_edge, [](const FactRowCache& c) { return c.rule_call.filled(); }},
        {FactFamily::assignment_reference,
         [](const FactRowCache& c) { return c.rule_reference.filled(); }},
        {FactFamily::comparison, [](const FactRowCache& c) { return c.rule_reference.filled(); }},
        {FactFamily::class_declaration,
         [](const FactRowCache& c) { return c.class_declaration.filled(); }},
    };
    for (const auto& [family, filled] : cases) {
        // Two cases in a row look at the same slot, so a program kept from the case before would
        // already have it filled.
        const ProgramHandle program = parsed_shape();
        EXPECT_FALSE(filled(program.data().cache));
        program.extract_rows(family);
        EXPECT_TRUE(filled(program.data().cache)) << static_cast<int>(family);
    }
    EXPECT_EQ(parsed_shape().class_declaration_rows().size(), 1u);
}

TEST(PairedSlots, ThreadsAskingForBothFamiliesAtOnceShareOneExtraction) {
    for (int round = 0; round < 20; ++round) {
        const ProgramHandle program = parsed_shape();
        std::vector<const void*> seen(8);
        testing::at_once(seen.size(), [&](std::size_t t) {
            // The copy shares its cache with program, so the addresses kept in seen stay valid
            // after the thread's copy is gone.
            const ProgramHandle copy = program;
            const void* rows[] = {&copy.named_call_rows(), &copy.local_call_edge_rows(),
                                  &copy.assignment_reference_rows(), &copy.comparison_rows()};
            seen[t] = rows[t % 4];
        });
        int fills = 0;
        const auto& call_pair = stored(program.data().cache.rule_call, fills);
        const auto& reference_pair = stored(program.data().cache.rule_reference, fills);
        EXPECT_EQ(fills, 0);
        // The order must match that of the rows array in the threads. Thread 6 kept rows[2], the
        // assignment references, and is compared with expected[2], the first half of the reference
        // pair.
        const void* expected[] = {&call_pair.first, &call_pair.second, &reference_pair.first,
                                  &reference_pair.second};
        for (std::size_t t = 0; t < seen.size(); ++t) {
            EXPECT_EQ(seen[t], expected[t % 4]);
        }
    }
}

}  // namespace
}  // namespace tovra::facts::program
