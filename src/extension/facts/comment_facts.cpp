#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using tovra::facts::families::comment::CommentRow;
using tovra::facts::program::ProgramHandle;

// CommentFact(path, line, column, text).
OwnedRef comment_object(PyObject* type, const CommentRow& row, PyObject* path) {
    return model_objects::call_model(
        type, [&] { return OwnedRef::borrow(path); }, [&] { return cpython::new_int(row.line); },
        [&] { return cpython::new_int(row.column); }, [&] { return cpython::new_str(row.text); });
}

OwnedRef comment_objects(const ProgramHandle& program, PyObject* path) {
    return model_objects::record_tuple(
        "CommentFact", program.comment_rows(),
        [path](PyObject* type, const CommentRow& row) { return comment_object(type, row, path); });
}

constexpr binding::Signature kCommentFacts{"comment_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function comment_facts =
    binding::function<kCommentFacts, comment_objects>();

}  // namespace tovra::extension::facts
