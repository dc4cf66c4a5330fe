/*
 * Turns the comment rows cached in a program into a tuple of Python objects, with fact_function
 * handling the arguments and calling comment_objects as its converter.
 */
#include "facts/extension/detail/gateway/fact_bindings.hpp"

#include <vector>

#include "facts/extension/detail/gateway/fact_frame.hpp"
#include "facts/extension/detail/gateway/model_types.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::facts::extension::detail::gateway {
namespace {

namespace cpython = platform::cpython;

OwnedRef comment_objects(const ProgramHandle& program, PyObject* path) {
    // This refers into the program's cache, which the first request fills and later ones reuse, so
    // `program` must outlive the loop.
    const std::vector<facts::CommentRow>& rows = program.comment_rows();
    // Fetched once before the loop, so all rows of a call use the same class and none is converted
    // if it is unavailable.
    const OwnedRef comment_class = model_type("CommentFact");
    if (!comment_class) {
        return {};
    }
    std::vector<OwnedRef> comments;
    comments.reserve(rows.size());
    for (const facts::CommentRow& row : rows) {
        const OwnedRef line = cpython::new_int(row.line);
        const OwnedRef column = cpython::new_int(row.column);
        const OwnedRef text = cpython::new_str(row.text);
        // The arguments are positional, so their order has to match the fields of CommentFact.
        comments.push_back(
            cpython::call(comment_class.get(), {path, line.get(), column.get(), text.get()}));
        if (!comments.back()) {
            return {};
        }
    }
    return cpython::tuple_of(std::move(comments));
}

const cpython::Signature<2> kCommentFacts = fact_signature("comment_facts");

}  // namespace

PyObject* comment_facts(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return fact_function(kCommentFacts, args, nargs, kwnames, comment_objects);
}

}  // namespace tovra::facts::extension::detail::gateway
