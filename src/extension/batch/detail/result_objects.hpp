#pragma once

#include <cstddef>
#include <vector>

#include "native/rules/engine/findings.hpp"
#include "native/rules/engine/project_query.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/values.hpp"

// The Python values the batch functions answer with. Each returns a new reference, or null with
// the Python error set.
namespace tovra::extension::batch::detail {

// [int]
platform::cpython::OwnedRef index_list(const std::vector<std::size_t>& indices);

// (key, operation, path, argument), all str; the key holds NUL characters.
platform::cpython::OwnedRef question_tuple(const native::rules::engine::NativeProjectQuery& query);

// (code, path or None, line or None, column or None, message or None, remediation or None); line
// and column are both None for a finding without a position.
platform::cpython::OwnedRef finding_tuple(const native::rules::engine::NativeFaultRow& finding);

// A list of lists, one inner list per element of `lists`, each item made by `item`.
template <class Lists, class Item>
platform::cpython::OwnedRef nested_lists(const Lists& lists, Item&& item) {
    std::vector<platform::cpython::OwnedRef> outer;
    outer.reserve(lists.size());
    for (const auto& list : lists) {
        std::vector<platform::cpython::OwnedRef> inner;
        inner.reserve(list.size());
        for (const auto& element : list) {
            inner.push_back(item(element));
        }
        outer.push_back(platform::cpython::list_of(std::move(inner)));
    }
    return platform::cpython::list_of(std::move(outer));
}

}  // namespace tovra::extension::batch::detail
