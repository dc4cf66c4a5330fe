#include "extension/memory/detail/query_rows.hpp"

#include <string>
#include <utility>

#include "extension/memory/detail/conversion.hpp"
#include "platform/cpython/values.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::extension::memory::detail {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;

}  // namespace

PythonQueryRows::PythonQueryRows(OwnedRef int_type, std::uint64_t limit)
    : int_type_(std::move(int_type)) {
    // Room for every row up front: receiving a row never allocates outside Python.
    rows_.reserve(static_cast<std::size_t>(limit));
}

PythonQueryRows::~PythonQueryRows() {
    clear();
}

void PythonQueryRows::clear() noexcept {
    for (PyObject* row : rows_) {
        Py_DECREF(row);
    }
    rows_.clear();
}

bool PythonQueryRows::restart() {
    if (failed_) {
        return false;  // the error of the first read stands
    }
    const cpython::TakenLock taken;
    clear();
    gathered_.reset();
    return true;
}

bool PythonQueryRows::begin_row(std::size_t columns) {
    taken_.emplace();
    column_ = 0;
    row_ = PyTuple_New(static_cast<Py_ssize_t>(columns));
    if (row_ == nullptr) {
        failed_ = true;
    }
    return row_ != nullptr;
}

bool PythonQueryRows::end_row(bool complete) {
    bool kept = true;
    if (complete && row_ != nullptr && rows_.size() < rows_.capacity()) {
        rows_.push_back(row_);
    } else {
        if (complete && row_ != nullptr) {
            // More rows than the limit the room was made for: never from the query itself.
            PyErr_SetString(PyExc_RuntimeError, "memory query returned more rows than its limit");
            failed_ = true;
            kept = false;
        }
        Py_XDECREF(row_);
    }
    row_ = nullptr;
    taken_.reset();
    return kept;
}

// The tuple of the rows is made while SQLite still holds the memory of the read, so that it lies
// above the rows' values: dropping the rows then frees memory below it, and the heap shrinks
// once, when the tuple goes, rather than once for every value given back from its top.
bool PythonQueryRows::end_rows() {
    const cpython::TakenLock taken;
    gathered_.reset(PyTuple_New(static_cast<Py_ssize_t>(rows_.size())));
    if (gathered_) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            PyTuple_SetItem(gathered_.get(), static_cast<Py_ssize_t>(i), rows_[i]);
        }
        rows_.clear();
    } else {
        failed_ = true;
    }
    return !failed_;
}

bool PythonQueryRows::place(PyObject* value) noexcept {
    if (value == nullptr || PyTuple_SetItem(row_, column_, value) < 0) {
        failed_ = true;
        return false;
    }
    ++column_;
    return true;
}

bool PythonQueryRows::null_value() {
    return place(Py_NewRef(Py_None));
}

bool PythonQueryRows::integer_value(std::int64_t value) {
    if (int_type_.get() == reinterpret_cast<PyObject*>(&PyLong_Type)) {
        return place(PyLong_FromLongLong(value));
    }
    // `int` is not the built-in type: it is called on the decimal text, as for any integer.
    const OwnedRef text = cpython::new_str(std::to_string(value));
    if (!text) {
        failed_ = true;
        return false;
    }
    return place(cpython::call(int_type_.get(), {text.get()}).release());
}

bool PythonQueryRows::real_value(double value) {
    return place(PyFloat_FromDouble(value));
}

std::optional<std::uint64_t> PythonQueryRows::text_value(std::string_view bytes) {
    // Decoding is the one pass over a text that is UTF-8; only a text that is not is looked at
    // again, to replace its bad bytes.
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()),
                                          nullptr);
    if (text != nullptr) {
        return place(text) ? std::optional<std::uint64_t>(bytes.size()) : std::nullopt;
    }
    if (!PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) {
        failed_ = true;
        return std::nullopt;
    }
    PyErr_Clear();
    const std::string replaced = platform::text::lossy_utf8(bytes);
    if (!place(cpython::new_str(replaced).release())) {
        return std::nullopt;
    }
    return replaced.size();
}

bool PythonQueryRows::blob_value(std::string_view hex) {
    OwnedRef map(PyDict_New());
    const OwnedRef kind = cpython::new_str("blob");
    const OwnedRef digits = cpython::new_str(hex);
    if (!map || !kind || !digits || PyDict_SetItemString(map.get(), "$type", kind.get()) < 0 ||
        PyDict_SetItemString(map.get(), "hex", digits.get()) < 0) {
        failed_ = true;
        return false;
    }
    return place(map.release());
}

OwnedRef PythonQueryRows::result(const tovra::memory::engine::MemoryQueryResult& outline) {
    OwnedRef columns = tuple_of_strs(outline.columns);
    if (!columns) {
        return columns;
    }
    OwnedRef types = tuple_of_strs(outline.types);
    if (!types) {
        return types;
    }
    return cpython::tuple_of_items(std::move(columns), std::move(types), std::move(gathered_),
                                   cpython::new_bool(outline.truncated));
}

}  // namespace tovra::extension::memory::detail
