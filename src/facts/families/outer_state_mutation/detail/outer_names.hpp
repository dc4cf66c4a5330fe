#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "facts/families/outer_state_mutation/detail/scope_ancestry.hpp"
#include "facts/mutations/scopes.hpp"

namespace tovra::facts::families::outer_state_mutation::detail {

// Whether names are outer names of scopes: bound at module level (imports left out) or local to
// a definition or lambda that encloses the scope (classes count for nothing). The questions are
// gathered first and answered together in one walk down the tree of the scopes asked about, which
// keeps a count of the enclosing scopes that bind each name: a question costs the same however
// deeply its scope is nested.
class OuterNameQuestions {
  public:
    // A question about `name` in `scope` (the position of a definition or lambda); its number.
    std::size_t ask(std::uint32_t scope, std::string_view name);

    // Answers every question asked.
    void answer(ScopeAncestry& ancestry, mutations::Resolver& resolver);

    bool is_outer(std::size_t question) const noexcept { return questions_[question].outer; }

  private:
    struct Question {
        std::uint32_t scope;
        std::string_view name;
        bool outer = false;
    };

    std::vector<Question> questions_;
};

}  // namespace tovra::facts::families::outer_state_mutation::detail
