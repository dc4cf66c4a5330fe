// Function and class definitions: decorators, type parameter lists and parameter lists.
#include "platform/python_syntax/detail/parser_core.hpp"

#include <cstdint>

namespace tovra::platform::python_syntax::detail {

// Starts on the first `@` and passes that position on as `begin`, so the range of the finished
// definition covers its decorators; `keyword_start` in the node marks where the `async`, `def` or
// `class` token stands.
const Statement* Parser::parse_decorated() {
    const std::uint32_t begin = start();
    ListBuilder<Decorator> decorators(*this);
    while (at(TokenKind::at)) {
        const std::uint32_t decorator_begin = start();
        advance();
        // Must run between consuming `@` and parsing the expression: the check looks ahead from
        // the first decorator token. Only the one-byte `@` is reported as the range.
        if (!at_dotted_decorator()) {
            require(VersionedSyntax::relaxed_decorator, {decorator_begin, decorator_begin + 1});
        }
        auto* decorator = arena_.make<Decorator>();
        decorator->expression = parse_named_expression();
        decorator->range = since(decorator_begin);
        decorators.push(decorator);
        expect(TokenKind::newline);
    }
    // Finishing here takes the decorators off the scratch stack before the definition's own lists
    // are collected on it.
    const NodeList<Decorator> list = decorators.finish();
    // `async` alone is not enough: a decorated `async for` or `async with` has to reach the error
    // below.
    if (at(TokenKind::kw_def) || (at(TokenKind::kw_async) && kind_at(1) == TokenKind::kw_def)) {
        return parse_function(begin, list);
    }
    if (at(TokenKind::kw_class)) {
        return parse_class(begin, list);
    }
    fail_here("expected 'def' or 'class' after decorators");
    return error_statement();
}

// The name of a `def` or `class` and its type parameters, if any.
template <class Definition>
bool Parser::parse_definition_head(Definition& definition) {
    // A missing name is the only case that returns false. An error inside the type parameters
    // still returns true, and the caller runs on with the cursor at the end marker.
    if (!at(TokenKind::name)) {
        fail_here("expected a name");
        return false;
    }
    const Token& name = advance();
    definition.name = identifier(name);
    definition.name_range = {name.start, name.end};
    if (at(TokenKind::left_bracket)) {
        definition.type_params = parse_type_parameters();
    }
    return true;
}

// Expects the cursor on `def`, or on `async` with `def` after it: the `def` token is consumed
// without a check.
const Statement* Parser::parse_function(std::uint32_t begin, NodeList<Decorator> decorators) {
    auto* statement = make<FunctionDef>({});
    statement->keyword_start = start();
    statement->is_async = accept(TokenKind::kw_async);
    advance();  // 'def'
    statement->decorators = decorators;
    if (!parse_definition_head(*statement)) {
        return error_statement();
    }
    // Results of `expect` are ignored here and below. After a failure the cursor is at the end
    // marker, so the remaining calls find nothing to read and the node is still returned.
    expect(TokenKind::left_paren);
    statement->parameters = parse_parameters(TokenKind::right_paren, true);
    expect(TokenKind::right_paren);
    if (accept(TokenKind::right_arrow)) {
        statement->returns = parse_expression();
    }
    expect(TokenKind::colon);
    statement->body = parse_block();
    // Set last because the end is known only now. Newline and dedent tokens do not move
    // `last_end_`, so the range stops at the last real token of the body.
    statement->range = since(begin);
    return statement;
}

const Statement* Parser::parse_class(std::uint32_t begin, NodeList<Decorator> decorators) {
    auto* statement = make<ClassDef>({});
    statement->keyword_start = start();
    advance();  // 'class'
    statement->decorators = decorators;
    if (!parse_definition_head(*statement)) {
        return error_statement();
    }
    // `class C():` gets an arguments node even though it is empty, while `class C:` skips this
    // branch, so the two forms can be told apart.
    if (at(TokenKind::left_paren)) {
        auto* arguments = arena_.make<CallArguments>();
        *arguments = parse_call_arguments();
        // The argument list is read as for a call, where a lone generator needs no parentheses of
        // its own. A class does not allow that: `class C(x for x in y)` fails here, `class C((x
        // for x in y))` passes.
        for (const Expression* base : arguments->positional) {
            if (const auto* generator = base->as<GeneratorExp>();
                generator != nullptr && !generator->parenthesized) {
                fail(base->range, "invalid syntax");
            }
        }
        statement->arguments = arguments;
    }
    expect(TokenKind::colon);
    statement->body = parse_block();
    statement->range = since(begin);
    return statement;
}

// ---- type parameters ---------------------------------------------------------------------------

NodeList<TypeParameter> Parser::parse_type_parameters() {
    require_here(VersionedSyntax::type_parameter_list);
    advance();  // '['
    ListBuilder<TypeParameter> parameters(*this);
    do {
        // Allows a trailing comma, as in `[T,]`. An empty `[]` does not stop here, since the list
        // is still empty, and fails in parse_type_parameter for want of a name.
        if (!parameters.empty() && at(TokenKind::right_bracket)) {
            break;
        }
        parameters.push(parse_type_parameter());
    } while (accept(TokenKind::comma) && !failed_);
    expect(TokenKind::right_bracket);
    return parameters.finish();
}

// Returns a node even on failure, so the caller can push the result without a null check.
const TypeParameter* Parser::parse_type_parameter() {
    const std::uint32_t begin = start();
    auto* parameter = arena_.make<TypeParameter>();
    if (accept(TokenKind::star)) {
        parameter->kind = TypeParameterKind::TypeVarTuple;
    } else if (accept(TokenKind::double_star)) {
        parameter->kind = TypeParameterKind::ParamSpec;
    }
    if (!at(TokenKind::name)) {
        fail_here("expected a type parameter name");
        return parameter;
    }
    parameter->name = identifier(advance());
    if (at(TokenKind::colon)) {
        if (parameter->kind == TypeParameterKind::TypeVarTuple) {
            fail_here("a '*' type parameter cannot have a bound");
        } else if (parameter->kind == TypeParameterKind::ParamSpec) {
            fail_here("a '**' type parameter cannot have a bound");
        }
        // Also reached after the errors above; the cursor is then on the end marker, which
        // advance() does not move past.
        advance();
        parameter->bound = parse_expression();
    }
    if (at(TokenKind::equal)) {
        require_here(VersionedSyntax::type_parameter_default);
        advance();
        // Only the default of a `*` parameter may itself be starred, as in `*Ts = *tuple[int,
        // str]`.
        parameter->default_value = parameter->kind == TypeParameterKind::TypeVarTuple
                                       ? parse_star_expression()
                                       : parse_expression();
    }
    parameter->range = since(begin);
    return parameter;
}

// ---- parameters --------------------------------------------------------------------------------

// The parameters of a `def` (closing `)`, with annotations) or a `lambda` (closing `:`, without).
// They are collected in one list and split into the positional-only, ordinary and keyword-only
// groups by where `/` and `*` stand.
const Parameters* Parser::parse_parameters(TokenKind closing, bool annotations) {
    auto* parameters = arena_.make<Parameters>();
    ListBuilder<Parameter> list(*this);
    // Number of parameters before `/`. Zero can stand for "no `/` yet" because a `/` with nothing
    // before it is an error.
    std::size_t posonly = 0;
    std::size_t positional = SIZE_MAX;  // where the keyword-only ones begin
    std::optional<ByteRange> bare_star;
    bool seen_default = false;
    // The closing token is left for the caller to consume. Testing it on every round also permits
    // a comma after the last parameter.
    while (!at(closing) && !failed_) {
        if (parameters->kwarg != nullptr) {
            fail_here("no parameter may follow the '**' parameter");
            break;
        }
        if (at(TokenKind::slash)) {
            if (posonly != 0) {
                fail_here("a parameter list may hold only one '/'");
            } else if (positional != SIZE_MAX) {
                fail_here("'/' must come before '*' in a parameter list");
            } else if (list.empty()) {
                fail_here("'/' needs at least one parameter before it");
            }
            require_here(VersionedSyntax::positional_only_parameters);
            advance();
            posonly = list.size();
        } else if (at(TokenKind::star)) {
            if (positional != SIZE_MAX) {
                fail_here("a parameter list may hold only one '*'");
            }
            const Token& star = advance();
            // Taken before the name is read: plain parameters pushed from now on are keyword-only.
            // The `*args` parameter itself goes to `vararg`, not into the list, and so does not
            // shift the count.
            positional = list.size();
            if (at(TokenKind::name)) {
                parameters->vararg = parse_parameter(annotations, ParameterRole::var_positional);
            } else {
                bare_star = ByteRange{star.start, star.end};
            }
        } else if (accept(TokenKind::double_star)) {
            parameters->kwarg = parse_parameter(annotations, ParameterRole::var_keyword);
        } else {
            const Parameter* parameter = parse_parameter(annotations, ParameterRole::plain);
            if (parameter->default_value != nullptr) {
                seen_default = true;
            } else if (seen_default && positional == SIZE_MAX) {
                fail(parameter->name_range,
                     "a parameter without a default cannot follow one with a default");
            }
            list.push(parameter);
        }
        if (!accept(TokenKind::comma)) {
            break;
        }
    }
    // No plain parameter came after the star. `(a, *, **kw)` fails too, since `kw` is not in the
    // list: size and `positional` are both 1.
    if (bare_star && list.size() == positional) {
        fail(*bare_star, "a bare '*' must be followed by keyword-only parameters");
    }
    const std::size_t count = list.size();
    // Without a `*` the value is still SIZE_MAX; clamping it to the count leaves the keyword-only
    // group empty.
    positional = std::min(positional, count);
    const NodeList<Parameter> all = list.finish();
    // The three groups are adjacent slices of one array. For `a, /, b, *, c`, `posonly` is 1 and
    // `positional` is 2, giving [a], [b] and [c].
    parameters->posonly = all.subspan(0, posonly);
    parameters->args = all.subspan(posonly, positional - posonly);
    parameters->kwonly = all.subspan(positional);
    return parameters;
}

// The caller has already consumed any `*` or `**`, so the node's range starts at the name. As with
// type parameters, a node comes back even on failure.
const Parameter* Parser::parse_parameter(bool annotations, ParameterRole role) {
    auto* parameter = arena_.make<Parameter>();
    if (!at(TokenKind::name)) {
        fail_here("expected a parameter name");
        return parameter;
    }
    const Token& name = advance();
    parameter->name = identifier(name);
    parameter->name_range = {name.start, name.end};
    // In a lambda the colon closes the parameter list, so it must stay unread when annotations are
    // off.
    if (annotations && accept(TokenKind::colon)) {
        // `*args: *Ts` unpacks a TypeVarTuple.
        if (role == ParameterRole::var_positional && at(TokenKind::star)) {
            require_here(VersionedSyntax::starred_annotation);
        }
        parameter->annotation =
            role == ParameterRole::var_positional ? parse_star_expression() : parse_expression();
    }
    // Set before the default is read, so the range covers the name and annotation but not `=
    // value`.
    parameter->range = since(name.start);
    if (at(TokenKind::equal)) {
        if (role == ParameterRole::var_positional) {
            fail_here("the '*' parameter cannot have a default value");
        } else if (role == ParameterRole::var_keyword) {
            fail_here("the '**' parameter cannot have a default value");
        }
        advance();
        parameter->default_value = parse_expression();
    }
    return parameter;
}

}  // namespace tovra::platform::python_syntax::detail
