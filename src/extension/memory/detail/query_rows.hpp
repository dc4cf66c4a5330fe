#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "memory/engine/models.hpp"
#include "memory/engine/querying/query_memory_index.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::extension::memory::detail {

// The rows of a memory query made into Python tuples straight from SQLite's values while the
// query runs without the interpreter lock: the lock is taken for each row, as long as its values
// are made. Values: None, the result of calling `int_type` (Python's `int` fetched from
// `builtins`) on an integer (made directly while it is the built-in type), a float, a str (a
// text that is not UTF-8 with U+FFFD in place of its bad bytes), and a blob as the dict
// {"$type": "blob", "hex": <its bytes in lowercase hexadecimal>}. Made, used and dropped holding
// the lock.
class PythonQueryRows final : public tovra::memory::engine::querying::MemoryQueryReceiver {
  public:
    PythonQueryRows(platform::cpython::OwnedRef int_type, std::uint64_t limit);
    PythonQueryRows(const PythonQueryRows&) = delete;
    PythonQueryRows& operator=(const PythonQueryRows&) = delete;
    ~PythonQueryRows() override;

    // Whether making a value failed, the Python error then being set.
    bool failed() const noexcept { return failed_; }

    // (columns, types, rows, truncated) of the query's outline and the rows received.
    platform::cpython::OwnedRef result(const tovra::memory::engine::MemoryQueryResult& outline);

    bool restart() override;
    bool begin_row(std::size_t columns) override;
    bool end_row(bool complete) override;
    bool end_rows() override;
    bool null_value() override;
    bool integer_value(std::int64_t value) override;
    bool real_value(double value) override;
    std::optional<std::uint64_t> text_value(std::string_view bytes) override;
    bool blob_value(std::string_view hex) override;

  private:
    // Puts the value, a new reference or null after a failure, at the row's next place.
    bool place(PyObject* value) noexcept;
    void clear() noexcept;

    platform::cpython::OwnedRef int_type_;
    std::vector<PyObject*> rows_;
    platform::cpython::OwnedRef gathered_;
    PyObject* row_ = nullptr;
    Py_ssize_t column_ = 0;
    std::optional<platform::cpython::TakenLock> taken_;  // from begin_row to end_row
    bool failed_ = false;
};

}  // namespace tovra::extension::memory::detail
