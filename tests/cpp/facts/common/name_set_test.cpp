#include "facts/common/name_set.hpp"

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "facts/common/numbered_texts.hpp"

namespace tovra::facts::common {
namespace {

// Inserts, erases (also of absent names), re-inserts of erased names and lookups, on both sides
// of the size where the set starts its table, against std::set.
TEST(NameSet, AgreesWithAnOrderedSetThroughInsertsAndErases) {
    std::vector<std::string> pool;
    for (int i = 0; i < 300; ++i) {
        pool.push_back("n" + std::to_string(i * 7919 % 1000));
    }
    pool.push_back("");
    for (const std::size_t width : {4U, 9U, 40U, 300U}) {
        std::mt19937 random(static_cast<std::uint32_t>(width));
        NameSet set;
        std::set<std::string_view> model;
        for (int step = 0; step < 4000; ++step) {
            const std::string_view name = pool[random() % std::min(width, pool.size())];
            if (random() % 3 == 0) {
                set.erase(name);
                model.erase(name);
            } else {
                set.insert(name);
                model.insert(name);
            }
            const std::string_view probe = pool[random() % pool.size()];
            ASSERT_EQ(set.contains(probe), model.contains(probe)) << probe << " at " << step;
        }
        const std::set<std::string_view> listed(set.begin(), set.end());
        EXPECT_EQ(listed, model) << width;
        EXPECT_EQ(static_cast<std::size_t>(std::distance(set.begin(), set.end())), model.size());
    }
}

// Equal texts under equal groups share a number, whatever their storage; numbers come in the
// order first met, through the table's growth.
TEST(NumberedTexts, EqualTextsInEqualGroupsShareANumber) {
    NumberedTexts ids;
    std::vector<std::string> texts;
    for (int i = 0; i < 500; ++i) {
        texts.push_back("piece_" + std::to_string(i));
    }
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(ids.id(i % 3, texts[i]), i);
    }
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
        const std::string copy = texts[i];
        EXPECT_EQ(ids.id(i % 3, copy), i);
    }
    EXPECT_EQ(ids.id(7, texts[0]), texts.size());
    EXPECT_EQ(ids.id(0, ""), texts.size() + 1);
    EXPECT_EQ(ids.id(0, ""), texts.size() + 1);
    EXPECT_EQ(ids.size(), texts.size() + 2);
}

// Texts of every length up to past three words, equal or differing in one byte at any place,
// compare and number as the texts they are.
TEST(NumberedTexts, TextsThatDifferInOneByteAnywhereAreTold) {
    NumberedTexts ids;
    std::vector<std::string> texts;
    for (std::size_t length = 0; length <= 26; ++length) {
        std::string base;
        for (std::size_t i = 0; i < length; ++i) {
            base += static_cast<char>('a' + (i * 7 + length) % 26);
        }
        texts.push_back(base);
        for (std::size_t place = 0; place < length; ++place) {
            std::string changed = base;
            changed[place] = '_';
            texts.push_back(changed);
        }
    }
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(ids.id(0, texts[i]), i) << texts[i];
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string copy = texts[i];
        ASSERT_EQ(ids.id(0, copy), i) << copy;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            ASSERT_EQ(same_text(copy, texts[k]), copy == texts[k]) << copy << " " << texts[k];
        }
    }
}

}  // namespace
}  // namespace tovra::facts::common
