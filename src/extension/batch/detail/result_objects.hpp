#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The str of each distinct text, made once, and a number for it: the texts met so far in an open
// table searched by a hash of their bytes, each compared against its str's own UTF-8. Holds
// Python objects: use and destroy it holding the interpreter lock.
class TextStrs {
  public:
    struct Text {
        PyObject* object;      // borrowed from the table; null with the Python error set
        std::uint32_t number;  // 1 for the first text met, 2 for the next, ...
    };

    TextStrs() = default;
    TextStrs(const TextStrs&) = delete;
    TextStrs& operator=(const TextStrs&) = delete;
    ~TextStrs();

    Text get(std::string_view text);

  private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t number = 0;  // 0: empty
    };
    bool find(std::string_view text, std::uint64_t hash, std::size_t& at) const;
    void grow();

    std::vector<Slot> slots_;         // a power of two in size, at most half used
    std::vector<PyObject*> objects_;  // by number - 1
};

// The int of each value below a bound, made once; larger values are made each time.
// Holds Python objects, as TextStrs.
class SharedInts {
  public:
    SharedInts() = default;
    SharedInts(const SharedInts&) = delete;
    SharedInts& operator=(const SharedInts&) = delete;
    ~SharedInts();

    // The value's int, borrowed from the table or, for a value past the bound, made into `made`;
    // null with the Python error set.
    PyObject* get(std::uint32_t value, platform::cpython::OwnedRef& made);

  private:
    static constexpr std::uint32_t kBound = std::uint32_t{1} << 16;
    std::vector<PyObject*> made_;  // by value; null where not made yet
};

// Finding lists for many requests, each finding a tuple (code, path or None, line or None, column
// or None, message or None, remediation or None); line and column are both None for a finding
// without a position. Equal values are shared, which keeps the calling thread's share of an
// evaluation small: the str of each distinct code, path, message and remediation text and the int
// of each line and column are made once, and a finding equal to one met lately is the same tuple.
// Holds Python objects: use and destroy it holding the interpreter lock.
class FindingObjects {
  public:
    FindingObjects() = default;
    FindingObjects(const FindingObjects&) = delete;
    FindingObjects& operator=(const FindingObjects&) = delete;
    ~FindingObjects();

    // [finding tuple], or null with the Python error set.
    platform::cpython::OwnedRef list(const native::rules::engine::Findings& findings);

    // Makes up to `count` empty tuples ahead, which later findings fill: work for a thread that
    // would otherwise wait, so that the memory of the tuples is taken from the system before the
    // findings come. False with the Python error set when a tuple could not be made.
    bool make_spare_tuples(std::size_t count);
    // The empty tuples made ahead and not used yet.
    std::size_t spare_tuples() const noexcept { return spare_.size(); }
    // The tuples made so far, ahead or not.
    std::size_t tuples_made() const noexcept { return made_count_; }

  private:
    // What a finding tuple holds, two fields a word: the code and the path, the message and the
    // remediation (texts by their numbers, 0 for None), the line and the column (0 and 0 for no
    // position).
    struct Key {
        std::uint64_t words[3];

        friend bool operator==(const Key&, const Key&) = default;
    };
    // A tuple made lately, held by the table.
    struct Made {
        Key key;
        PyObject* tuple = nullptr;
    };
    static constexpr unsigned kMadeBits = 15;
    static constexpr std::size_t kMadeSlots = std::size_t{1} << kMadeBits;

    // A new reference to the finding's tuple, or null with the Python error set.
    PyObject* tuple(const native::rules::engine::NativeFaultRow& finding);
    TextStrs::Text code(const std::string& text);
    TextStrs::Text optional_text(const std::optional<std::string>& text);
    PyObject* make(const native::rules::engine::NativeFaultRow& finding, PyObject* code,
                   PyObject* path, PyObject* message, PyObject* remediation);

    TextStrs texts_;
    SharedInts positions_;
    // The code of the finding before and its str: codes come in runs.
    std::string last_code_;
    TextStrs::Text last_code_object_{nullptr, 0};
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
