// Checkboxes, plain text and leading keys of list items, read from their source and text.
#include "memory/markdown/detail/item_text.hpp"

#include <gtest/gtest.h>

namespace tovra::memory::markdown::detail {
namespace {

// Each row pairs an item's source, list marker included, with the checkbox expected from it. One
// character means one code point, not one byte: \xC3\xA9 takes two bytes and \xE2\x9C\x93 three,
// yet both are read as custom. The closing bracket must be followed by whitespace or the end of
// the text, so "- [x]" counts and "- [x]y" does not.
TEST(ReadCheckbox, TakesOneCharacterBetweenBracketsAfterTheMarker) {
    const struct {
        const char* source;
        std::optional<Checkbox> checkbox;
    } cases[] = {
        {"- [x] done item", Checkbox{"x", CheckboxState::done}},
        {"- [X] done", Checkbox{"X", CheckboxState::done}},
        {"- [/] paused", Checkbox{"/", CheckboxState::skipped}},
        {"- [?] maybe", Checkbox{"?", CheckboxState::custom}},
        {"- [ ] open", Checkbox{" ", CheckboxState::open}},
        {"- [x]", Checkbox{"x", CheckboxState::done}},
        {"- [x]\n  more", Checkbox{"x", CheckboxState::done}},
        {"1. [ ] first", Checkbox{" ", CheckboxState::open}},
        {"2) [ ] second", Checkbox{" ", CheckboxState::open}},
        {"  * \t[\xC3\xA9] accent", Checkbox{"\xC3\xA9", CheckboxState::custom}},
        {"+ [\xE2\x9C\x93]", Checkbox{"\xE2\x9C\x93", CheckboxState::custom}},
        {"- [xy] no", std::nullopt},
        {"- [x]y", std::nullopt},
        {"- [] empty", std::nullopt},
        {"-[x] no space after the marker", std::nullopt},
        {"- [x", std::nullopt},
        {"12 [x] no terminator", std::nullopt},
        {"a. [x] not a marker", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_checkbox(c.source), c.checkbox) << c.source;
    }
}

// The flag tells whether the item has a checkbox. The first row sets it although the text shows no
// box, and then only the outer whitespace goes. With false, a leading bracket group is ordinary
// text and stays, as in "[xy] no".
TEST(ItemPlainText, DropsACheckboxTheTextStillShows) {
    EXPECT_EQ(item_plain_text("  done item \n", true), "done item");
    EXPECT_EQ(item_plain_text("[/] paused", true), "paused");
    EXPECT_EQ(item_plain_text("[xy] no", false), "[xy] no");
    EXPECT_EQ(item_plain_text("", true), "");
}

// The key keeps its case and loses the spaces around it. Only the first colon counts, so "see: a
// b: c" gives "see", while an inner space or a dot before that colon means no key at all.
TEST(ReadLeadingKey, TakesTheWordBeforeTheFirstColon) {
    const struct {
        const char* plain_text;
        std::optional<std::string> key;
    } cases[] = {
        {"depends-on: [[other-task]]", "depends-on"},
        {"Depends-On: x", "Depends-On"},
        {"see: a b: c", "see"},
        {"two words: x", std::nullopt},
        {"  spaced_key : x", "spaced_key"},
        {"\xC3\xA9t\xC3\xA9: x", "\xC3\xA9t\xC3\xA9"},
        {": x", std::nullopt},
        {"no colon", std::nullopt},
        {"a.b: x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_leading_key(c.plain_text), c.key) << c.plain_text;
    }
}

}  // namespace
}  // namespace tovra::memory::markdown::detail
