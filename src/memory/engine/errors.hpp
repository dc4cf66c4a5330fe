#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result/result.hpp"
#include "platform/sqlite/error.hpp"

namespace tovra::memory::engine {

// What went wrong in a memory engine operation. Problems of the memory documents themselves are
// diagnostics, never errors.
enum class MemoryIndexErrorKind : std::uint8_t {
    DatabasePathWithoutFileName,
    IndexNotFound,
    EmptyQuery,
    QueryTooLong,
    InvalidLimit,
    TooManyColumns,
    ResultTooLarge,
    GraphQuery,
    MissingGraphLink,
    Archive,
    Io,
    Sqlite,
    CleanupFailed,
};

// The one error type of the memory engine: a kind, the values its message needs, and the fixed
// message built from them. It holds no resource, so it can outlive the operation that raised it
// and move between threads. `Io` and `Sqlite` carry a constant lower-case phrase that names the
// operation; `CleanupFailed` owns the error that made the cleanup necessary.
class MemoryIndexError {
  public:
    static MemoryIndexError database_path_without_file_name(std::string path);
    static MemoryIndexError index_not_found(std::string path);
    static MemoryIndexError empty_query();
    static MemoryIndexError query_too_long(std::uint64_t length, std::uint64_t maximum);
    static MemoryIndexError invalid_limit(std::uint64_t limit, std::uint64_t minimum,
                                          std::uint64_t maximum);
    static MemoryIndexError too_many_columns(std::uint64_t columns, std::uint64_t maximum);
    static MemoryIndexError result_too_large(std::uint64_t size, std::uint64_t maximum);
    static MemoryIndexError graph_query(std::string message);
    static MemoryIndexError missing_graph_link(std::string identity, std::uint64_t ordinal);
    static MemoryIndexError archive(std::string message);
    // `os_error` is the operating system's error number.
    static MemoryIndexError io(std::string_view operation, std::string path, int os_error);
    // An `Io` error whose cause is a refusal of the engine's own, told by `reason`.
    static MemoryIndexError io(std::string_view operation, std::string path, std::string reason);
    static MemoryIndexError sqlite(std::string_view operation, platform::sqlite::Error source);
    static MemoryIndexError cleanup_failed(MemoryIndexError error, std::string path, int os_error);

    MemoryIndexErrorKind kind() const noexcept { return kind_; }
    // The file-system path the error names (raw bytes), empty when it names none.
    const std::string& path() const noexcept { return path_; }
    // The operation phrase of `Io` and `Sqlite`, empty otherwise.
    std::string_view operation() const noexcept { return operation_; }
    // The operating system's error number of `Io` and `CleanupFailed`, 0 otherwise.
    int os_error() const noexcept { return os_error_; }
    // SQLite's extended result code of `Sqlite`, 0 otherwise.
    int sqlite_code() const noexcept { return sqlite_code_; }
    // The error that the cleanup followed (`CleanupFailed` only).
    const MemoryIndexError* cause() const noexcept { return cause_.get(); }

    // The display text: the kind's template with the values put in.
    std::string message() const;

  private:
    explicit MemoryIndexError(MemoryIndexErrorKind kind) noexcept : kind_(kind) {}

    MemoryIndexErrorKind kind_;
    std::string path_;
    std::string text_;  // graph, archive or SQLite message; the identity of a missing link
    std::string_view operation_;
    std::array<std::uint64_t, 3> numbers_{};
    int os_error_ = 0;
    int sqlite_code_ = 0;
    std::shared_ptr<const MemoryIndexError> cause_;
};

template <class T>
using Result = platform::result::Result<T, MemoryIndexError>;
using platform::result::failure;

// The failure of an engine operation whose SQLite call failed, named by the operation's phrase.
inline platform::result::Failure<MemoryIndexError> sqlite_failure(std::string_view operation,
                                                                  platform::sqlite::Error error) {
    return failure(MemoryIndexError::sqlite(operation, std::move(error)));
}

}  // namespace tovra::memory::engine
