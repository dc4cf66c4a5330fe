/*
 * Builds the Python objects that batch results are returned in: index lists, question tuples and
 * lists of finding tuples. Findings arrive with numbers in place of texts, and equal findings,
 * texts and small positions share one Python object where the tables still hold it. A list asks
 * for each tuple in turn; a miss in the tuple table builds one from the shared texts and integers,
 * using a spare tuple if there is one. The tables own their references and release them on
 * destruction, so that must happen with the interpreter lock held.
 */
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

// Odd, so multiplying modulo 2^64 maps different values to different values. The product carries
// low bits upwards, where the slot number is taken from.
constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;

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

OwnedRef FindingObjects::list(std::span<const native::batch::NumberedFinding> findings) {
    OwnedRef items(PyList_New(static_cast<Py_ssize_t>(findings.size())));
    if (!items || findings.empty()) {
        return items;
    }
    // The table is allocated for the first list that has findings, so empty results cost nothing.
    // It must be sized before tuple() runs, which indexes it unchecked.
    if (made_.empty()) {
        made_.resize(kMadeSlots);
    }
    for (std::size_t i = 0; i < findings.size(); ++i) {
        PyObject* item = tuple(findings[i]);
        if (item == nullptr) {
            return OwnedRef();
        }
        // Takes over the reference that tuple() returned. On an early return, `items` frees the
        // part-filled list with the tuples already in it.
        PyList_SetItem(items.get(), static_cast<Py_ssize_t>(i), item);
    }
    return items;
}

FindingObjects::~FindingObjects() {
    // Slots never filled are null here and in strs_, hence Py_XDECREF; spare_ holds only real
    // tuples. Tuples also held by a result list live on.
    for (const Made& made : made_) {
        Py_XDECREF(made.tuple);
    }
    for (PyObject* tuple : spare_) {
        Py_DECREF(tuple);
    }
    for (PyObject* text : strs_) {
        Py_XDECREF(text);
    }
}

// On false the Python exception is set, and the tuples made so far stay usable. Spares are counted
// here, so make() does not count them again when it fills one.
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

PyObject* FindingObjects::tuple(const native::batch::NumberedFinding& finding) {
    // Packs two 32-bit numbers without overlap: low 2 and high 1 give 2 + 4294967296 = 4294967298.
    const auto pair = [](std::uint32_t low, std::uint32_t high) {
        return std::uint64_t{low} | std::uint64_t{high} << 32;
    };
    const std::uint64_t hash = (((pair(finding.code, finding.path) * kMultiplier) ^
                                 pair(finding.message, finding.remediation)) *
                                    kMultiplier ^
                                pair(finding.line, finding.column)) *
                               kMultiplier;
    // The top kMadeBits bits choose the slot, so made_ needs at least 2^kMadeBits entries. With 12
    // bits, for example, the shift would be 52 and the index 0 to 4095.
    Made& slot = made_[hash >> (64 - kMadeBits)];
    // Different findings can fall on one slot, so the whole key is compared. The newcomer then
    // replaces the old entry; it is made first, so a failure leaves the slot intact.
    if (slot.tuple == nullptr || !(slot.key == finding)) {
        PyObject* made = make(finding);
        if (made == nullptr) {
            return nullptr;
        }
        Py_XDECREF(slot.tuple);
        slot = Made{finding, made};
    }
    // The slot keeps its own reference and the caller receives another.
    Py_INCREF(slot.tuple);
    return slot.tuple;
}

// A new tuple of the finding.
PyObject* FindingObjects::make(const native::batch::NumberedFinding& finding) {
    PyObject* code = text(finding.code);
    PyObject* path = text(finding.path);
    PyObject* message = text(finding.message);
    PyObject* remediation = text(finding.remediation);
    if (code == nullptr || path == nullptr || message == nullptr || remediation == nullptr) {
        return nullptr;
    }
    PyObject* line = Py_None;
    PyObject* column = Py_None;
    // These own integers too large for the shared table, and must live until the tuple holds its
    // own references.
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
            // PyTuple_SetItem takes over a reference, while these items are borrowed, so each
            // needs one more. It also requires that nobody else holds the tuple, which is true of
            // a spare.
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

PyObject* FindingObjects::new_text(std::uint32_t number) {
    if (number >= strs_.size()) {
        // At least doubles the table to keep regrowth rare: with 100 entries, number 100 gives 200
        // and number 500 gives 501. Adding a size_t keeps the largest 32-bit number from wrapping
        // to 0.
        strs_.resize(std::max<std::size_t>(number + std::size_t{1}, strs_.size() * 2));
    }
    // Taken after the resize, which may move the entries. If the str cannot be made, the slot
    // stays null and a later call tries again.
    PyObject*& slot = strs_[number];
    if (slot == nullptr) {
        slot = cpython::new_str(texts_.text(number)).release();
    }
    return slot;
}

SharedInts::~SharedInts() {
    for (PyObject* object : made_) {
        Py_XDECREF(object);
    }
}

// The result is borrowed either way: from `made` for values of kBound and above, otherwise from
// the table. The bound keeps one huge line number from growing the table to match.
PyObject* SharedInts::made(std::uint32_t value, OwnedRef& made) {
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
