#pragma once

#include <string_view>

namespace tovra::native::rules::role {

// Whether the text is a rule code: a core code ("TF", one upper-case letter A to Z, three
// digits) or a project's own code ("X", upper-case letters A to Z, then at least one digit, and
// nothing after them).
bool is_rule_code(std::string_view text) noexcept;

}  // namespace tovra::native::rules::role
