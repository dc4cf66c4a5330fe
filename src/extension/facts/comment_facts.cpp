/*
 * Hands the program's comment rows to Python as a tuple of CommentFact, one per row.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using tovra::facts::families::comment::CommentRow;

// Path, line and column cross as three separate arguments, not as one location object, and the
// path is the very object the caller passed in.
constexpr auto kCommentFact = model("CommentFact",
                                    field(itself, caller_path),
                                    field(&CommentRow::line, integer),
                                    field(&CommentRow::column, integer),
                                    field(&CommentRow::text, text));

}  // namespace

constinit const binding::Function comment_facts =
    fact_function<"comment_facts", &ProgramHandle::comment_rows, records<kCommentFact>>();

}  // namespace tovra::extension::facts
