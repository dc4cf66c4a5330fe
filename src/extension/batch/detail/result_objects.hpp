#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "native/batch/finding_texts.hpp"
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

// The int of each value below a bound, made once; larger values are made each time.
// Holds Python objects: use and destroy it holding the interpreter lock.
class SharedInts {
  public:
    SharedInts() = default;
    SharedInts(const SharedInts&) = delete;
    SharedInts& operator=(const SharedInts&) = delete;
    ~SharedInts();

    // The value's int, borrowed from the table or, for a value past the bound, made into `made`;
    // null with the Python error set.
    PyObject* get(std::uint32_t value, platform::cpython::OwnedRef& made) {
        if (value < made_.size() && made_[value] != nullptr) {
            return made_[value];
        }
        return this->made(value, made);
    }

  private:
    PyObject* made(std::uint32_t value, platform::cpython::OwnedRef& made);

    static constexpr std::uint32_t kBound = std::uint32_t{1} << 16;
    std::vector<PyObject*> made_;  // by value; null where not made yet
};

// Finding lists for many requests, each finding a tuple (code, path or None, line or None, column
// or None, message or None, remediation or None); line and column are both None for a finding
// without a position. The findings come numbered (native::batch::NumberedFinding), their texts
// numbers of one FindingTexts, so that equal values are shared at the cost of an array look-up:
// the str of each distinct text and the int of each line and column are made once, and a finding
// equal to one met lately is the same tuple. Holds Python objects: use and destroy it holding the
// interpreter lock.
class FindingObjects {
  public:
    explicit FindingObjects(const native::batch::FindingTexts& texts) : texts_(texts) {}
    FindingObjects(const FindingObjects&) = delete;
    FindingObjects& operator=(const FindingObjects&) = delete;
    ~FindingObjects();

    // [finding tuple], or null with the Python error set.
    platform::cpython::OwnedRef list(std::span<const native::batch::NumberedFinding> findings);

    // Makes up to `count` empty tuples ahead, which later findings fill: work for a thread that
    // would otherwise wait, so that the memory of the tuples is taken from the system before the
    // findings come. False with the Python error set when a tuple could not be made.
    bool make_spare_tuples(std::size_t count);
    // The empty tuples made ahead and not used yet.
    std::size_t spare_tuples() const noexcept { return spare_.size(); }
    // The tuples made so far, ahead or not.
    std::size_t tuples_made() const noexcept { return made_count_; }

  private:
    // A tuple made lately, held by the table.
    struct Made {
        native::batch::NumberedFinding key;
        PyObject* tuple = nullptr;
    };
    static constexpr unsigned kMadeBits = 15;
    static constexpr std::size_t kMadeSlots = std::size_t{1} << kMadeBits;

    // A new reference to the finding's tuple, or null with the Python error set.
    PyObject* tuple(const native::batch::NumberedFinding& finding);
    // The str of a text number, borrowed; None for 0; null with the Python error set.
    PyObject* text(std::uint32_t number) {
        if (number == 0) {
            return Py_None;
        }
        if (number < strs_.size() && strs_[number] != nullptr) {
            return strs_[number];
        }
        return new_text(number);
    }
    PyObject* new_text(std::uint32_t number);
    PyObject* make(const native::batch::NumberedFinding& finding);

    const native::batch::FindingTexts& texts_;
    std::vector<PyObject*> strs_;  // by text number; null where not made yet
    SharedInts positions_;
    std::vector<Made> made_;        // kMadeSlots, by a hash of the key
    std::vector<PyObject*> spare_;  // new tuples of six null items, out of the collector
    std::size_t made_count_ = 0;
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
