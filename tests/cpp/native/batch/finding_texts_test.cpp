#include "native/batch/finding_texts.hpp"

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::native::batch {
namespace {

using rules::engine::NativeFaultRow;

TEST(FindingTexts, ThreadsNumberingAtOnceAgreeOnEveryText) {
    // Each thread numbers the same texts in its own order: empty, with NUL bytes, one byte apart,
    // a prefix of another, longer than a chunk of the table's storage; enough of them that the
    // table grows while the others read it.
    std::vector<std::string> texts = {"",  std::string("a\0b", 3),  std::string("a\0c", 3),
                                      "a", std::string(70000, 'x'), std::string(70001, 'x')};
    for (int i = 0; i < 20000; ++i) {
        texts.push_back("name " + std::to_string(i) +
                        std::string(static_cast<std::size_t>(i % 9), 'y'));
    }
    FindingTexts table;
    constexpr std::size_t kThreads = 8;
    std::vector<std::vector<std::uint32_t>> numbers(kThreads,
                                                    std::vector<std::uint32_t>(texts.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < texts.size(); ++k) {
                const std::size_t turn = (k + t * 2503) % texts.size();
                const std::size_t i = t % 2 == 0 ? turn : texts.size() - 1 - turn;
                numbers[t][i] = table.number(texts[i]);
                // A number already given reads back while others are being added.
                ASSERT_EQ(table.text(numbers[t][i]), texts[i]);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::uint32_t> distinct;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_NE(numbers[0][i], 0u);
        for (std::size_t t = 1; t < kThreads; ++t) {
            ASSERT_EQ(numbers[t][i], numbers[0][i]) << i;
        }
        EXPECT_EQ(table.text(numbers[0][i]), texts[i]);
        distinct.insert(numbers[0][i]);
    }
    EXPECT_EQ(distinct.size(), texts.size());
    // Numbers stay small enough to index an array by.
    EXPECT_LT(*distinct.rbegin(), 64 * (texts.size() + 64));
}

TEST(FindingTexts, NumberedFindingsKeepEveryFieldAndDropTheColumnWithoutAPosition) {
    FindingTexts table;
    const std::vector<NativeFaultRow> findings = {
        {"TFA103", "missing", std::nullopt, std::nullopt, 4, 8},
        {"TFA103", "missing", std::nullopt, std::nullopt, 0, 8},
        {"TFA103", std::nullopt, "missing", "a.py", 1, 0},
        {"TFH002", "TFA103", std::nullopt, std::nullopt, 0, 0},
        {"TFA103", "", std::nullopt, std::nullopt, 4, 8},
    };
    const std::vector<NumberedFinding> numbered = number_findings(findings, table);
    ASSERT_EQ(numbered.size(), findings.size());
    const auto text = [&](std::uint32_t number) {
        return number == 0 ? std::string("None") : "'" + std::string(table.text(number)) + "'";
    };
    std::vector<std::string> shown;
    for (const NumberedFinding& finding : numbered) {
        shown.push_back(text(finding.code) + " " + text(finding.path) + " " +
                        text(finding.message) + " " + text(finding.remediation) + " " +
                        std::to_string(finding.line) + ":" + std::to_string(finding.column));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "'TFA103' None 'missing' None 4:8",
                         "'TFA103' None 'missing' None 0:0",
                         "'TFA103' 'a.py' None 'missing' 1:0",
                         "'TFH002' None 'TFA103' None 0:0",
                         "'TFA103' None '' None 4:8",
                     }));
    // The same text has the same number whichever field it stands in.
    EXPECT_EQ(numbered[0].message, numbered[2].remediation);
    EXPECT_EQ(numbered[0].code, numbered[3].message);
    EXPECT_FALSE(numbered[0] == numbered[1]);
    EXPECT_FALSE(numbered[0] == numbered[4]);
    EXPECT_TRUE(numbered[1] == number_findings(std::vector{findings[1]}, table)[0]);
}

}  // namespace
}  // namespace tovra::native::batch
