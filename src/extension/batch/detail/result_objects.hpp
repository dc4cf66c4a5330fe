#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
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

// The str of each distinct text, made once; a run of equal texts is found without a lookup.
// Holds Python objects: use and destroy it holding the interpreter lock.
class SharedStrs {
  public:
    // A new reference to the text's str, or null with the Python error set.
    platform::cpython::OwnedRef get(const std::string& text);

  private:
    std::unordered_map<std::string, platform::cpython::OwnedRef> made_;
    // The entry asked for last; entries of an unordered_map never move.
    const std::pair<const std::string, platform::cpython::OwnedRef>* last_ = nullptr;
};

// The str of the text asked for last, made again only when the text changes: for texts that
// come in runs and are seldom seen again. Holds a Python object, as SharedStrs.
class LastStr {
  public:
    platform::cpython::OwnedRef get(const std::string& text);

  private:
    std::string text_;
    platform::cpython::OwnedRef object_;
};

// The int of each value below a bound, made once; larger values are made each time.
// Holds Python objects, as SharedStrs.
class SharedInts {
  public:
    platform::cpython::OwnedRef get(std::uint32_t value);

  private:
    static constexpr std::uint32_t kBound = std::uint32_t{1} << 16;
    std::vector<platform::cpython::OwnedRef> made_;  // by value; null where not made yet
};

// The str of texts seen lately: a text finds the str made for it when no other text has taken its
// slot since, and otherwise gets a new one. For texts that often repeat among many distinct ones,
// where a complete table would cost more to search than the strs it saves. Holds Python objects,
// as SharedStrs.
class RecentStrs {
  public:
    platform::cpython::OwnedRef get(const std::string& text);

  private:
    struct Slot {
        std::size_t hash = 0;
        std::string text;
        platform::cpython::OwnedRef object;
    };
    static constexpr std::size_t kSlots = 4096;
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

// Finding lists for many requests, each finding a tuple (code, path or None, line or None, column
// or None, message or None, remediation or None); line and column are both None for a finding
// without a position. Equal values are shared, which keeps the calling thread's share of an
// evaluation small: the str of each rule code and the int of each line and column are made once,
// message and remediation texts seen lately are found again, and the str of a path that several
// findings in a row name is made once for the run.
// Holds Python objects: use and destroy it holding the interpreter lock.
class FindingObjects {
  public:
    // [finding tuple], or null with the Python error set.
    platform::cpython::OwnedRef list(const native::rules::engine::Findings& findings);

  private:
    platform::cpython::OwnedRef tuple(const native::rules::engine::NativeFaultRow& finding);

    platform::cpython::OwnedRef optional_text(const std::optional<std::string>& text);

    SharedStrs codes_;
    RecentStrs texts_;
    SharedInts positions_;
    LastStr paths_;
};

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
