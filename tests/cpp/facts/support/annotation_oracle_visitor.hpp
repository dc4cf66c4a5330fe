#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "facts/families/annotation/detail/declared_names.hpp"
#include "facts/families/annotation/detail/scope.hpp"
#include "facts/families/annotation/models.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/children.hpp"
#include "facts/syntax/types.hpp"

namespace tovra::facts::oracles {

namespace python_syntax = platform::python_syntax;
namespace detail = families::annotation::detail;
using families::annotation::LocalAnnotationRow;
using families::annotation::NamedLocationRow;

// The parameters of a definition in the order their rows take: positional-only, regular,
// keyword-only, then `*args`, then `**kwargs` (so `*args` comes after the keyword-only ones,
// unlike the source). Written into `ordered`, which is emptied first.
void ordered_parameters(const python_syntax::FunctionDef& function,
                        std::vector<const python_syntax::Parameter*>& ordered);

// Walks the statements of a module and fills the parameter, return and local rows. Each function
// gets a scope: the names it has declared so far, starting with its annotated parameters and
// every parameter named `self` or `cls`. A plain assignment to a name that the innermost scope
// lacks is a local row (and declares the name), unless the innermost function or class around it
// declares the name `global` or `nonlocal`; an annotated one only declares it. Expressions are
// never entered, so lambdas and comprehensions play no part.
//
// The walk keeps its own work list: an `elif` chain of any length costs no stack.
class AnnotationVisitor {
  public:
    AnnotationVisitor(const positions::LineIndex& lines, std::string_view source,
                      const detail::DeclaredNames& declared)
        : lines_(lines), source_(source), declared_(declared) {}

    // Visits `node` and the statements below it.
    void visit(const syntax::ShapeNode& node);

    std::vector<NamedLocationRow> parameters;
    std::vector<NamedLocationRow> returns;
    std::vector<LocalAnnotationRow> locals;

  private:
    // What to do with a pending node: visit it where it stands (anywhere, or directly in the body
    // of a class, an enumeration or not, where plain assignments are attributes rather than
    // locals), or, once a function's body is done, close the function's scope.
    enum class Step : std::uint8_t { visit, visit_class_member, visit_enum_member, close_scope };
    static constexpr std::int32_t kNoScope = -1;

    struct Pending {
        syntax::ShapeNode node;
        std::int32_t scope;  // the innermost function's scope (a place on the stack), or kNoScope
        std::uint32_t class_depth;
        Step step;
        // What the innermost function or class around the node declares (DeclaredNames::of).
        std::span<const std::string_view> declared;
    };

    void step(const Pending& pending);
    void step_class_member(const Pending& pending);
    void step_function(const python_syntax::FunctionDef& function, const Pending& pending);
    void step_class(const python_syntax::ClassDef& definition, const Pending& pending);
    void bind_locals(const python_syntax::Statement& statement, const Pending& pending);
    void declare(std::int32_t scope, const python_syntax::Expression& target);
    // The statements of the body of `definition`, a function or class.
    void push_body(const python_syntax::Statement& definition,
                   python_syntax::NodeList<python_syntax::Statement> body, std::int32_t scope,
                   std::uint32_t class_depth, Step step);
    void push_nested_blocks(const Pending& pending);
    positions::LinePosition start(const syntax::ShapeNode& node) const;

    const positions::LineIndex& lines_;
    std::string_view source_;
    const detail::DeclaredNames& declared_;
    std::vector<Pending> pending_;
    // The scopes of the functions being visited, innermost last; closed scopes keep their memory
    // for the functions still to come.
    std::vector<detail::Scope> scopes_;
    std::size_t open_scopes_ = 0;
    std::vector<const python_syntax::Parameter*> parameters_;
    syntax::ChildCollector children_;
};

}  // namespace tovra::facts::oracles
