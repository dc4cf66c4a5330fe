#include "extension/batch/detail/result_objects.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cpython/values.hpp"

namespace tovra::extension::batch::detail {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;

constexpr std::size_t kFirstSlots = 1024;
constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
// None where a text may stand.
constexpr TextStrs::Text kNone{Py_None, 0};

// A hash of the bytes, eight at a time: fast on texts of a few dozen bytes, and good enough for a
// table that compares the texts themselves.
std::uint64_t text_hash(std::string_view text) {
    std::uint64_t hash = text.size() * kMultiplier;
    const char* bytes = text.data();
    std::size_t left = text.size();
    const auto mix = [&](std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    for (; left >= 8; left -= 8, bytes += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        mix(word);
    }
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, left);
        mix(word);
    }
    return hash ^ (hash >> 32);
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
    if (!items || findings.empty()) {
        return items;
    }
    if (made_.empty()) {
        made_.resize(kMadeSlots);
    }
    for (std::size_t i = 0; i < findings.size(); ++i) {
        PyObject* item = tuple(findings[i]);
        if (item == nullptr) {
            return OwnedRef();
        }
        PyList_SetItem(items.get(), static_cast<Py_ssize_t>(i), item);
    }
    return items;
}

FindingObjects::~FindingObjects() {
    for (const Made& made : made_) {
        Py_XDECREF(made.tuple);
    }
    for (PyObject* tuple : spare_) {
        Py_DECREF(tuple);
    }
}

bool FindingObjects::make_spare_tuples(std::size_t count) {
    spare_.reserve(spare_.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        PyObject* tuple = PyTuple_New(6);
        if (tuple == nullptr) {
            return false;
        }
        PyObject_GC_UnTrack(tuple);
        spare_.push_back(tuple);
        ++made_count_;
    }
    return true;
}

PyObject* FindingObjects::tuple(const native::rules::engine::NativeFaultRow& finding) {
    const TextStrs::Text code_text = code(finding.code);
    const TextStrs::Text path = finding.path ? texts_.get(*finding.path) : kNone;
    const TextStrs::Text message = optional_text(finding.message);
    const TextStrs::Text remediation = optional_text(finding.remediation);
    if (code_text.object == nullptr || path.object == nullptr || message.object == nullptr ||
        remediation.object == nullptr) {
        return nullptr;
    }
    const auto pair = [](std::uint32_t low, std::uint32_t high) {
        return std::uint64_t{low} | std::uint64_t{high} << 32;
    };
    const Key key{{pair(code_text.number, path.number), pair(message.number, remediation.number),
                   finding.has_position() ? pair(finding.line, finding.column) : 0}};
    const std::uint64_t hash =
        (((key.words[0] * kMultiplier) ^ key.words[1]) * kMultiplier ^ key.words[2]) * kMultiplier;
    Made& slot = made_[hash >> (64 - kMadeBits)];
    if (slot.tuple == nullptr || !(slot.key == key)) {
        PyObject* made =
            make(finding, code_text.object, path.object, message.object, remediation.object);
        if (made == nullptr) {
            return nullptr;
        }
        Py_XDECREF(slot.tuple);
        slot = Made{key, made};
    }
    Py_INCREF(slot.tuple);
    return slot.tuple;
}

// A new tuple of the finding.
PyObject* FindingObjects::make(const native::rules::engine::NativeFaultRow& finding, PyObject* code,
                               PyObject* path, PyObject* message, PyObject* remediation) {
    PyObject* line = Py_None;
    PyObject* column = Py_None;
    OwnedRef made_line;
    OwnedRef made_column;
    if (finding.has_position()) {
        line = positions_.get(finding.line, made_line);
        column = positions_.get(finding.column, made_column);
        if (line == nullptr || column == nullptr) {
            return nullptr;
        }
    }
    if (!spare_.empty()) {
        PyObject* made = spare_.back();
        spare_.pop_back();
        Py_ssize_t i = 0;
        for (PyObject* item : {code, path, line, column, message, remediation}) {
            Py_INCREF(item);
            PyTuple_SetItem(made, i++, item);
        }
        return made;
    }
    PyObject* made = PyTuple_Pack(6, code, path, line, column, message, remediation);
    if (made != nullptr) {
        ++made_count_;
        // Holding only str, int and None, the tuple can be part of no reference cycle: the
        // cyclic collector, which would find that out at its first pass and stop tracking it
        // then, need not walk it at all (an evaluation makes hundreds of thousands).
        PyObject_GC_UnTrack(made);
    }
    return made;
}

TextStrs::Text FindingObjects::code(const std::string& text) {
    if (last_code_object_.object == nullptr || text != last_code_) {
        const TextStrs::Text made = texts_.get(text);
        if (made.object == nullptr) {
            return made;
        }
        last_code_ = text;
        last_code_object_ = made;
    }
    return last_code_object_;
}

TextStrs::Text FindingObjects::optional_text(const std::optional<std::string>& text) {
    return text ? texts_.get(*text) : kNone;
}

TextStrs::~TextStrs() {
    for (PyObject* object : objects_) {
        Py_DECREF(object);
    }
}

TextStrs::Text TextStrs::get(std::string_view text) {
    if (slots_.empty()) {
        slots_.resize(kFirstSlots);
    }
    const std::uint64_t hash = text_hash(text);
    std::size_t at = 0;
    if (!find(text, hash, at)) {
        return {nullptr, 0};
    }
    if (slots_[at].number != 0) {
        return {objects_[slots_[at].number - 1], slots_[at].number};
    }
    if (objects_.size() == objects_.capacity()) {
        objects_.reserve(std::max<std::size_t>(kFirstSlots, objects_.size() * 2));
    }
    PyObject* made = cpython::new_str(text).release();
    if (made == nullptr) {
        return {nullptr, 0};
    }
    objects_.push_back(made);
    const auto number = static_cast<std::uint32_t>(objects_.size());
    slots_[at] = Slot{hash, number};
    if (objects_.size() * 2 > slots_.size()) {
        grow();
    }
    return {made, number};
}

// The slot of the text, or else the free slot where it would go; false with the Python error set
// when a str could not give its UTF-8.
bool TextStrs::find(std::string_view text, std::uint64_t hash, std::size_t& at) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.number == 0) {
            at = i;
            return true;
        }
        if (slot.hash != hash) {
            continue;
        }
        Py_ssize_t size = 0;
        const char* bytes = PyUnicode_AsUTF8AndSize(objects_[slot.number - 1], &size);
        if (bytes == nullptr) {
            return false;
        }
        if (std::string_view(bytes, static_cast<std::size_t>(size)) == text) {
            at = i;
            return true;
        }
    }
}

void TextStrs::grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.number != 0) {
            std::size_t i = slot.hash & mask;
            while (slots_[i].number != 0) {
                i = (i + 1) & mask;
            }
            slots_[i] = slot;
        }
    }
}

SharedInts::~SharedInts() {
    for (PyObject* object : made_) {
        Py_XDECREF(object);
    }
}

PyObject* SharedInts::get(std::uint32_t value, OwnedRef& made) {
    if (value >= kBound) {
        made = OwnedRef(PyLong_FromUnsignedLong(value));
        return made.get();
    }
    if (value >= made_.size()) {
        made_.resize(std::max<std::size_t>(value + std::size_t{1}, made_.size() * 2));
    }
    PyObject*& slot = made_[value];
    if (slot == nullptr) {
        slot = PyLong_FromUnsignedLong(value);
    }
    return slot;
}

}  // namespace tovra::extension::batch::detail
