#include "extension/batch/detail/result_objects.hpp"

#include <optional>
#include <string>

#include "platform/cpython/values.hpp"

namespace tovra::extension::batch::detail {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;

OwnedRef optional_str(const std::optional<std::string>& text) {
    return text ? cpython::new_str(*text) : cpython::none();
}

}  // namespace

OwnedRef index_list(const std::vector<std::size_t>& indices) {
    std::vector<OwnedRef> items;
    items.reserve(indices.size());
    for (const std::size_t index : indices) {
        items.push_back(cpython::new_int(index));
    }
    return cpython::list_of(std::move(items));
}

OwnedRef question_tuple(const native::rules::engine::NativeProjectQuery& query) {
    return cpython::tuple_of_items(cpython::new_str(query.key()), cpython::new_str(query.operation),
                                   cpython::new_str(query.path), cpython::new_str(query.argument));
}

OwnedRef finding_tuple(const native::rules::engine::NativeFaultRow& finding) {
    const bool located = finding.has_position();
    return cpython::tuple_of_items(
        cpython::new_str(finding.code), optional_str(finding.path),
        located ? cpython::new_int(finding.line) : cpython::none(),
        located ? cpython::new_int(finding.column) : cpython::none(),
        optional_str(finding.message), optional_str(finding.remediation));
}

}  // namespace tovra::extension::batch::detail
