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

OwnedRef FindingObjects::list(const native::rules::engine::Findings& findings) {
    OwnedRef items(PyList_New(static_cast<Py_ssize_t>(findings.size())));
    if (!items) {
        return items;
    }
    for (std::size_t i = 0; i < findings.size(); ++i) {
        OwnedRef item = tuple(findings[i]);
        if (!item) {
            return item;
        }
        PyList_SetItem(items.get(), static_cast<Py_ssize_t>(i), item.release());
    }
    return items;
}

OwnedRef FindingObjects::tuple(const native::rules::engine::NativeFaultRow& finding) {
    const bool located = finding.has_position();
    OwnedRef fields[] = {code(finding.code),
                         path(finding.path),
                         located ? cpython::new_int(finding.line) : cpython::none(),
                         located ? cpython::new_int(finding.column) : cpython::none(),
                         optional_str(finding.message),
                         optional_str(finding.remediation)};
    for (const auto& field : fields) {
        if (!field) {
            return OwnedRef();
        }
    }
    OwnedRef made(PyTuple_New(static_cast<Py_ssize_t>(std::size(fields))));
    if (!made) {
        return made;
    }
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        PyTuple_SetItem(made.get(), static_cast<Py_ssize_t>(i), fields[i].release());
    }
    return made;
}

OwnedRef FindingObjects::code(const std::string& code) {
    // A request's findings come grouped by code: most are the code of the finding before.
    if (last_code_ == nullptr || last_code_->first != code) {
        auto known = codes_.find(code);
        if (known == codes_.end()) {
            OwnedRef made = cpython::new_str(code);
            if (!made) {
                return made;
            }
            known = codes_.emplace(code, std::move(made)).first;
        }
        last_code_ = &*known;
    }
    return OwnedRef::borrow(last_code_->second.get());
}

OwnedRef FindingObjects::path(const std::optional<std::string>& path) {
    if (!path) {
        return cpython::none();
    }
    if (!last_path_object_ || *path != last_path_) {
        OwnedRef made = cpython::new_str(*path);
        if (!made) {
            return made;
        }
        last_path_ = *path;
        last_path_object_ = std::move(made);
    }
    return OwnedRef::borrow(last_path_object_.get());
}

}  // namespace tovra::extension::batch::detail
