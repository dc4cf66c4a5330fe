/*
 * Builds the memory engine's errors and turns them into display text. Each factory fixes the kind
 * and stores the values that kind's text needs; nothing is formatted until message() picks the
 * template by kind and reads the values back. The numbers share one array whose slots mean
 * something different for each kind, so a factory and its case in message() must agree on their
 * order.
 */
#include "memory/engine/errors.hpp"

#include <system_error>
#include <utility>

#include "platform/text/utf8.hpp"

namespace tovra::memory::engine {
namespace {

using Kind = MemoryIndexErrorKind;

// The error keeps its path as raw bytes and converts only this displayed copy, so path() still
// returns the exact bytes when the text cannot show them.
std::string display_path(const std::string& path) {
    return platform::text::lossy_utf8(path);
}

// The generic category reads the number as a POSIX errno value, so that is the numbering callers
// must pass.
std::string os_error_text(int os_error) {
    return std::error_code(os_error, std::generic_category()).message();
}

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

}  // namespace

MemoryIndexError MemoryIndexError::database_path_without_file_name(std::string path) {
    MemoryIndexError error(Kind::DatabasePathWithoutFileName);
    error.path_ = std::move(path);
    return error;
}

MemoryIndexError MemoryIndexError::index_not_found(std::string path) {
    MemoryIndexError error(Kind::IndexNotFound);
    error.path_ = std::move(path);
    return error;
}

MemoryIndexError MemoryIndexError::empty_query() {
    return MemoryIndexError(Kind::EmptyQuery);
}

MemoryIndexError MemoryIndexError::query_too_long(std::uint64_t length, std::uint64_t maximum) {
    MemoryIndexError error(Kind::QueryTooLong);
    // Slot 0 is the actual length and slot 1 the maximum: 70000 and 65536 read "memory query is
    // 70000 bytes; maximum is 65536 bytes".
    error.numbers_ = {length, maximum, 0};
    return error;
}

MemoryIndexError MemoryIndexError::invalid_limit(std::uint64_t limit, std::uint64_t minimum,
                                                 std::uint64_t maximum) {
    MemoryIndexError error(Kind::InvalidLimit);
    // The one kind that uses all three slots: 0 with the bounds 1 and 1000 reads "memory query
    // limit 0 is invalid; expected 1..=1000".
    error.numbers_ = {limit, minimum, maximum};
    return error;
}

MemoryIndexError MemoryIndexError::too_many_columns(std::uint64_t columns, std::uint64_t maximum) {
    MemoryIndexError error(Kind::TooManyColumns);
    error.numbers_ = {columns, maximum, 0};
    return error;
}

MemoryIndexError MemoryIndexError::result_too_large(std::uint64_t size, std::uint64_t maximum) {
    MemoryIndexError error(Kind::ResultTooLarge);
    error.numbers_ = {size, maximum, 0};
    return error;
}

MemoryIndexError MemoryIndexError::graph_query(std::string message) {
    MemoryIndexError error(Kind::GraphQuery);
    error.text_ = std::move(message);
    return error;
}

MemoryIndexError MemoryIndexError::missing_graph_link(std::string identity, std::uint64_t ordinal) {
    MemoryIndexError error(Kind::MissingGraphLink);
    error.text_ = std::move(identity);
    error.numbers_ = {ordinal, 0, 0};
    return error;
}

MemoryIndexError MemoryIndexError::archive(std::string message) {
    MemoryIndexError error(Kind::Archive);
    error.text_ = std::move(message);
    return error;
}

MemoryIndexError MemoryIndexError::io(std::string_view operation, std::string path, int os_error) {
    MemoryIndexError error(Kind::Io);
    // Stored as a view, not a copy, so the phrase must outlive the error, as a string literal
    // does.
    error.operation_ = operation;
    error.path_ = std::move(path);
    error.os_error_ = os_error;
    return error;
}

MemoryIndexError MemoryIndexError::io(std::string_view operation, std::string path,
                                      std::string reason) {
    MemoryIndexError error(Kind::Io);
    error.operation_ = operation;
    error.path_ = std::move(path);
    // The system error number stays 0 here; a non-empty reason is what makes message() print the
    // reason instead of a system error text.
    error.text_ = std::move(reason);
    return error;
}

MemoryIndexError MemoryIndexError::sqlite(std::string_view operation,
                                          platform::sqlite::Error source) {
    MemoryIndexError error(Kind::Sqlite);
    error.operation_ = operation;
    error.text_ = std::move(source.message);
    error.sqlite_code_ = source.code;
    return error;
}

MemoryIndexError MemoryIndexError::cleanup_failed(MemoryIndexError cause, std::string path,
                                                  int os_error) {
    MemoryIndexError error(Kind::CleanupFailed);
    // A class cannot hold a member of its own type by value, so the cause lives behind a shared
    // pointer; copies of this error share the one constant cause.
    error.cause_ = std::make_shared<const MemoryIndexError>(std::move(cause));
    error.path_ = std::move(path);
    error.os_error_ = os_error;
    return error;
}

std::string MemoryIndexError::message() const {
    switch (kind_) {
        case Kind::DatabasePathWithoutFileName:
            return "database path has no file name: " + display_path(path_);
        case Kind::IndexNotFound:
            return "memory index database does not exist: " + display_path(path_);
        case Kind::EmptyQuery:
            return "memory query is empty";
        case Kind::QueryTooLong:
            return "memory query is " + number(numbers_[0]) + " bytes; maximum is " +
                   number(numbers_[1]) + " bytes";
        case Kind::InvalidLimit:
            return "memory query limit " + number(numbers_[0]) + " is invalid; expected " +
                   number(numbers_[1]) + "..=" + number(numbers_[2]);
        case Kind::TooManyColumns:
            return "memory query returned " + number(numbers_[0]) + " columns; maximum is " +
                   number(numbers_[1]);
        case Kind::ResultTooLarge:
            return "memory query result is approximately " + number(numbers_[0]) +
                   " bytes; maximum is " + number(numbers_[1]) + " bytes";
        case Kind::GraphQuery:
            return "memory graph query failed: " + text_;
        case Kind::MissingGraphLink:
            return "resolved graph has no link " + number(numbers_[0]) + " for document " + text_;
        case Kind::Archive:
            return "memory archive failed: " + text_;
        case Kind::Io:
            // Both io factories end here, and the empty or filled text tells them apart.
            return std::string(operation_) + " " + display_path(path_) + ": " +
                   (text_.empty() ? os_error_text(os_error_) : text_);
        case Kind::Sqlite:
            return std::string(operation_) + ": " + text_;
        case Kind::CleanupFailed:
            // The original failure comes first, rendered by its own message(), so a cause that is
            // itself a failed cleanup unfolds in turn.
            return cause_->message() + "; also failed to remove temporary file " +
                   display_path(path_) + ": " + os_error_text(os_error_);
    }
    // Each enumerator returns above, so only a value outside the enumeration gets here and yields
    // an empty text.
    return {};
}

}  // namespace tovra::memory::engine
