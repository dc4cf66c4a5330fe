#include "extension/batch/detail/result_objects.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cpython/values.hpp"

namespace tovra::extension::batch::detail {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;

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
    OwnedRef fields[] = {codes_.get(finding.code),
                         finding.path ? paths_.get(*finding.path) : cpython::none(),
                         located ? positions_.get(finding.line) : cpython::none(),
                         located ? positions_.get(finding.column) : cpython::none(),
                         optional_text(finding.message),
                         optional_text(finding.remediation)};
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
    // Holding only str, int and None, the tuple can be part of no reference cycle: the cyclic
    // collector, which would find that out at its first pass and stop tracking it then, need not
    // walk it at all (an evaluation makes hundreds of thousands).
    PyObject_GC_UnTrack(made.get());
    return made;
}

OwnedRef FindingObjects::optional_text(const std::optional<std::string>& text) {
    return text ? texts_.get(*text) : cpython::none();
}

OwnedRef RecentStrs::get(const std::string& text) {
    const std::size_t hash = std::hash<std::string_view>{}(text);
    Slot& slot = slots_[hash % kSlots];
    if (!slot.object || slot.hash != hash || slot.text != text) {
        OwnedRef made = cpython::new_str(text);
        if (!made) {
            return made;
        }
        slot.hash = hash;
        slot.text = text;
        slot.object = std::move(made);
    }
    return OwnedRef::borrow(slot.object.get());
}

OwnedRef SharedInts::get(std::uint32_t value) {
    if (value >= kBound) {
        return cpython::new_int(value);
    }
    if (value >= made_.size()) {
        made_.resize(std::max<std::size_t>(value + std::size_t{1}, made_.size() * 2));
    }
    OwnedRef& slot = made_[value];
    if (!slot) {
        slot = cpython::new_int(value);
        if (!slot) {
            return OwnedRef();
        }
    }
    return OwnedRef::borrow(slot.get());
}

OwnedRef SharedStrs::get(const std::string& text) {
    if (last_ == nullptr || last_->first != text) {
        auto known = made_.find(text);
        if (known == made_.end()) {
            OwnedRef made = cpython::new_str(text);
            if (!made) {
                return made;
            }
            known = made_.emplace(text, std::move(made)).first;
        }
        last_ = &*known;
    }
    return OwnedRef::borrow(last_->second.get());
}

OwnedRef LastStr::get(const std::string& text) {
    if (!object_ || text != text_) {
        OwnedRef made = cpython::new_str(text);
        if (!made) {
            return made;
        }
        text_ = text;
        object_ = std::move(made);
    }
    return OwnedRef::borrow(object_.get());
}

}  // namespace tovra::extension::batch::detail
