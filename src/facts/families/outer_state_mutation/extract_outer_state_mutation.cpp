/*
 * Finds where functions and lambdas change state bound outside them, and gives at most one byte
 * range per candidate node. A first pass gives each target or call a verdict: passed over,
 * reported, or dependent on whether a name is an outer one. Those names are gathered as questions
 * and answered together once the last candidate is judged; a second pass then turns the verdicts
 * into ranges, in candidate order. The ranges are given lines and columns only at the end.
 */
#include "facts/families/outer_state_mutation/extract_outer_state_mutation.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "facts/families/outer_state_mutation/detail/candidates.hpp"
#include "facts/families/outer_state_mutation/detail/outer_names.hpp"
#include "facts/families/outer_state_mutation/detail/scope_ancestry.hpp"
#include "facts/mutations/mutators.hpp"
#include "facts/mutations/scopes.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/nodes.hpp"

namespace tovra::facts::families::outer_state_mutation {
namespace {

namespace ps = platform::python_syntax;
using detail::ScopeAncestry;
using syntax::ShapeKind;
using syntax::ShapeNode;

// Whether the node whose parent is the scope lies in the scope's body: a body statement of a
// definition (the only statements below it) or the body of a lambda (not a decorator, default
// or annotation).
bool in_body(const ShapeNode& scope, const ShapeNode& child) {
    if (scope.kind() == ShapeKind::statement) {
        return scope.statement().is<ps::FunctionDef>() && child.kind() == ShapeKind::statement;
    }
    const auto* lambda = scope.kind() == ShapeKind::expression ? scope.expression().as<ps::Lambda>()
                                                                : nullptr;
    // A lambda's defaults are expressions too, so the kind alone does not single out the body; the
    // address of the node does.
    return lambda != nullptr && child.kind() == ShapeKind::expression &&
           &child.expression() == lambda->body;
}

// The names the `for` clauses of the comprehensions between a node and its scope bind.
mutations::NameSet comprehension_names(const syntax::NodesWithParents& walk,
                                       ScopeAncestry& ancestry, std::uint32_t node) {
    mutations::NameSet names;
    // Each step goes to the next comprehension outwards and ends at the scope, so in nested
    // comprehensions the names of the outer clauses count as well.
    for (std::uint32_t at = ancestry.comprehension(node); at != ScopeAncestry::kNone;
         at = ancestry.comprehension(at)) {
        for (const ps::Comprehension* clause : syntax::comprehension_clauses(walk.nodes[at])) {
            // The whole target is walked because it may be nested: `for a, (b, c) in rows` gives
            // `a`, `b` and `c`.
            for (const ShapeNode& part : syntax::breadth_first_from(ShapeNode(*clause->target))) {
                if (part.kind() == ShapeKind::expression) {
                    if (const auto* name = part.expression().as<ps::Name>()) {
                        names.insert(name->id);
                    }
                }
            }
        }
    }
    return names;
}

// What is known of one target or call before the outer names are worked out.
struct Verdict {
    enum Kind : std::uint8_t { passed_over, reported, if_outer } kind = passed_over;
    std::size_t question = 0;  // for if_outer
};

// One candidate in its scope, with the verdict of each of its targets (or of its call) in order:
// a run of the list of verdicts that every candidate shares.
struct Judged {
    ps::NodeList<ps::Expression> targets;
    const ps::Call* call = nullptr;
    // An index and not a pointer, since the shared list may move as it grows. The run holds one
    // verdict per target, or a single one for a call.
    std::size_t first_verdict = 0;
};

class OuterMutations {
  public:
    OuterMutations(const syntax::NodesWithParents& walk,
                   const common::EnclosingDefinitions& definitions)
        : walk_(walk),
          ancestry_(walk),
          candidates_(detail::candidate_positions(walk, definitions)),
          resolver_(walk, definitions,
                    candidates_.walruses ? mutations::Walruses::possible
                                         : mutations::Walruses::absent) {}

    // Meant to run once per object: the lists of judged candidates, verdicts and questions are not
    // cleared, so a second run would report everything twice.
    std::vector<ps::ByteRange> run() {
        for (const std::uint32_t candidate : candidates_.positions) {
            judge(candidate);
        }
        // Has to come after the last `ask` and before the first `is_outer`, which gives false for
        // a question not yet answered.
        questions_.answer(ancestry_, resolver_);
        std::vector<ps::ByteRange> ranges;
        for (const Judged& candidate : judged_) {
            if (const auto range = reported_range(candidate)) {
                ranges.push_back(*range);
            }
        }
        return ranges;
    }

  private:
    void judge(std::uint32_t candidate) {
        const std::uint32_t scope = ancestry_.scope(candidate);
        // Code directly in the module changes the module's own state, so it is passed over.
        if (scope == ScopeAncestry::kNone || scope == 0) {
            return;
        }
        const ShapeNode& scope_node = walk_.nodes[scope];
        // Statements directly in a class body are passed over, even when the class sits in a
        // function. Code in its methods has the method as its scope and is judged.
        if (scope_node.kind() == ShapeKind::statement && scope_node.statement().is<ps::ClassDef>()) {
            return;
        }
        if (!in_body(scope_node, walk_.nodes[ancestry_.scope_child(candidate)])) {
            return;
        }
        const ShapeNode& node = walk_.nodes[candidate];
        Judged judged;
        judged.targets = detail::mutation_targets(node);
        judged.first_verdict = verdicts_.size();
        std::optional<mutations::NameSet> comprehension;
        const auto in_comprehension = [&](std::string_view root) {
            if (!comprehension) {
                // Worked out at the first root asked about and kept for the candidate's other
                // targets. In `[x.append(1) for x in rows]` the root `x` belongs to the
                // comprehension, so the call is passed over whatever the function binds.
                comprehension = comprehension_names(walk_, ancestry_, candidate);
            }
            return comprehension->contains(root);
        };
        using Holding = mutations::Resolver::Holding;
        for (const ps::Expression* target : judged.targets) {
            Verdict verdict;
            const bool bare = target->is<ps::Name>();
            const auto root = bare ? std::optional(target->as<ps::Name>()->id)
                                   : mutations::changed_root_name(*target);
            // The comprehension is asked first because its names hide those of the scope around
            // it.
            if (!root || in_comprehension(*root)) {
                verdict.kind = Verdict::passed_over;
            } else if (const Holding held = resolver_.holding(scope, *root);
                       held == Holding::declared) {
                verdict.kind = Verdict::reported;
            } else if (bare || held == Holding::local) {
                // Assigning to a bare name without a declaration binds it locally, so it cannot
                // reach outside. With `total = 1` and `cfg["k"] = 2` in a function that does not
                // bind `cfg`, `total` ends here and `cfg` becomes a question.
                verdict.kind = Verdict::passed_over;
            } else {
                verdict = {Verdict::if_outer, questions_.ask(scope, *root)};
            }
            // Pushed for passed-over targets as well, so that verdict `i` of the run belongs to
            // target `i`.
            verdicts_.push_back(verdict);
        }
        // Among the candidates, only a call is an expression without targets; a walrus has one.
        if (judged.targets.empty() && node.kind() == ShapeKind::expression) {
            judged.call = node.expression().as<ps::Call>();
            const auto* attribute = judged.call != nullptr ? judged.call->func->as<ps::Attribute>()
                                                           : nullptr;
            // The root is sought in what stands before the last dot: for `cfg.items.append(1)`
            // that is `cfg.items`.
            const auto root = attribute != nullptr
                                  ? mutations::attribute_root_name(*attribute->value)
                                  : std::nullopt;
            // A root held as `local` matches none of the branches below and keeps the default,
            // passed over.
            Verdict verdict;
            if (!root || in_comprehension(*root)) {
                verdict.kind = Verdict::passed_over;
            } else if (const Holding held = resolver_.holding(scope, *root);
                       held == Holding::declared) {
                verdict.kind = Verdict::reported;
            } else if (held == Holding::none) {
                verdict = {Verdict::if_outer, questions_.ask(scope, *root)};
            }
            verdicts_.push_back(verdict);
        }
        if (std::any_of(verdicts_.begin() + static_cast<std::ptrdiff_t>(judged.first_verdict),
                        verdicts_.end(),
                        [](const Verdict& v) { return v.kind != Verdict::passed_over; })) {
            judged_.push_back(judged);
        } else {
            // Cuts the shared list back to where this candidate began: with a start of 4 and two
            // passed-over targets it goes from 6 to 4. No question is lost, since a verdict that
            // asked one is not passed over.
            verdicts_.resize(judged.first_verdict);  // nothing of it is kept
        }
    }

    bool is_reported(const Verdict& verdict) const noexcept {
        return verdict.kind == Verdict::reported ||
               (verdict.kind == Verdict::if_outer && questions_.is_outer(verdict.question));
    }

    std::optional<ps::ByteRange> reported_range(const Judged& candidate) const {
        if (candidate.call != nullptr) {
            if (is_reported(verdicts_[candidate.first_verdict])) {
                return candidate.call->range;
            }
            return std::nullopt;
        }
        // The first reported target stands for the whole statement: if both roots in `a.x = b.y =
        // 1` are outer, only the range of `a.x` is given.
        for (std::size_t i = 0; i < candidate.targets.size(); ++i) {
            if (is_reported(verdicts_[candidate.first_verdict + i])) {
                return candidate.targets[i]->range;
            }
        }
        return std::nullopt;
    }

    const syntax::NodesWithParents& walk_;
    ScopeAncestry ancestry_;
    // Must stay declared before `resolver_`: members are built in the order of declaration, and
    // the resolver's constructor is passed a value read from `candidates_.walruses`.
    const detail::Candidates candidates_;
    mutations::Resolver resolver_;
    detail::OuterNameQuestions questions_;
    std::vector<Judged> judged_;
    std::vector<Verdict> verdicts_;
};

OuterStateMutationRows located(const std::vector<ps::ByteRange>& ranges,
                               const positions::LineIndex& lines) {
    OuterStateMutationRows rows;
    rows.reserve(ranges.size());
    // Each row holds both ends of its range as line, column and byte offset, in the order of the
    // ranges.
    for (const ps::ByteRange range : ranges) {
        const auto start = lines.locate(range.start);
        const auto end = lines.locate(range.end);
        rows.push_back({start.line, start.column, range.start, end.line, end.column, range.end});
    }
    return rows;
}

}  // namespace

// `definitions` must be the table of this same `walk`, because its positions are used directly as
// indices into `walk.nodes`.
std::vector<ps::ByteRange> outer_mutation_ranges(const syntax::NodesWithParents& walk,
                                                 const common::EnclosingDefinitions& definitions) {
    return OuterMutations(walk, definitions).run();
}

OuterStateMutationRows extract_outer_state_mutations(const program::ParsedProgram& program) {
    return located(outer_mutation_ranges(program.module_nodes(), *program.enclosing_definitions()),
                   program.lines);
}

}  // namespace tovra::facts::families::outer_state_mutation
