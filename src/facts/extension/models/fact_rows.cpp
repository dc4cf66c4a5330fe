// The fact families of a program: how each slot of its cache is filled, and which slot each
// family code names. A family joins here with its accessor and its case in extract_rows.
#include <stdexcept>

#include "facts/extension/models/program_handle.hpp"
#include "facts/facts/main/extract_comments.hpp"

namespace tovra::facts::extension {

const std::vector<facts::CommentRow>& ProgramHandle::comment_rows() const {
    return data_->cache.comment.get([this] {
        return facts::main::extract_comments(data_->parsed.comments(), source(), lines());
    });
}

void ProgramHandle::extract_rows(FactFamily family) const {
    switch (family) {
        case FactFamily::comment:
            comment_rows();
            return;
        // Families whose extractors do not exist yet.
        case FactFamily::annotation:
        case FactFamily::assignment_reference:
        case FactFamily::class_declaration:
        case FactFamily::comparison:
        case FactFamily::contract:
        case FactFamily::control_flow:
        case FactFamily::dataclass:
        case FactFamily::declaration:
        case FactFamily::function:
        case FactFamily::hygiene:
        case FactFamily::local_call_edge:
        case FactFamily::named_call:
        case FactFamily::outer_state_mutation:
        case FactFamily::parameter_mutation_occurrence:
        case FactFamily::parameter_mutation:
        case FactFamily::project:
        case FactFamily::reference:
        case FactFamily::test_function:
        case FactFamily::test_module:
            break;
    }
    throw std::logic_error("no extractor for fact family " +
                           std::to_string(static_cast<unsigned>(family)));
}

}  // namespace tovra::facts::extension
