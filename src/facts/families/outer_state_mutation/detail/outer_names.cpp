#include "facts/families/outer_state_mutation/detail/outer_names.hpp"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "facts/common/numbered_texts.hpp"

namespace tovra::facts::families::outer_state_mutation::detail {

std::size_t OuterNameQuestions::ask(std::uint32_t scope, std::string_view name) {
    questions_.push_back({scope, name});
    return questions_.size() - 1;
}

void OuterNameQuestions::answer(ScopeAncestry& ancestry, mutations::Resolver& resolver) {
    if (questions_.empty()) {
        return;
    }
    // The scopes asked about and every scope above them, as a tree below the module (0).
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> asked;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> inner_scopes;
    std::unordered_set<std::uint32_t> seen;
    for (std::size_t i = 0; i < questions_.size(); ++i) {
        asked[questions_[i].scope].push_back(i);
        for (std::uint32_t scope = questions_[i].scope; scope != 0 && seen.insert(scope).second;
             scope = ancestry.scope(scope)) {
            inner_scopes[ancestry.scope(scope)].push_back(scope);
        }
    }
    // Down the tree: entering a scope answers its questions with the names bound above it, then
    // counts its own local names for the scopes inside; leaving it takes them back.
    // Per name (numbered as first met), how many of the scopes entered bind it.
    common::NumberedTexts names;
    std::vector<std::uint32_t> enclosing;
    const auto count = [&](std::string_view name) -> std::uint32_t& {
        const std::uint32_t id = names.id(0, name);
        if (id >= enclosing.size()) {
            enclosing.resize(id + 1, 0);
        }
        return enclosing[id];
    };
    std::vector<std::pair<std::uint32_t, bool>> pending{{0, false}};
    while (!pending.empty()) {
        const auto [scope, leaving] = pending.back();
        pending.pop_back();
        if (leaving) {
            for (const std::string_view name : resolver.ensure_local_scope(scope).local_names) {
                --count(name);
            }
            continue;
        }
        if (const auto questions = asked.find(scope); questions != asked.end()) {
            for (const std::size_t i : questions->second) {
                questions_[i].outer = resolver.module_names().contains(questions_[i].name) ||
                                      count(questions_[i].name) > 0;
            }
        }
        const auto inner = inner_scopes.find(scope);
        if (inner == inner_scopes.end()) {
            continue;  // no scope inside asks about its names
        }
        for (const std::string_view name : resolver.ensure_local_scope(scope).local_names) {
            ++count(name);
        }
        pending.emplace_back(scope, true);
        for (const std::uint32_t scope_inside : inner->second) {
            pending.emplace_back(scope_inside, false);
        }
    }
}

}  // namespace tovra::facts::families::outer_state_mutation::detail
