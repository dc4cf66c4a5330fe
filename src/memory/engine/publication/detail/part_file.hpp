#pragma once

#include <string>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::publication::detail {

// A second database file beside the build's, with the same schema and settings, that another
// thread writes while the build's own connection writes other tables. A table written here is
// then copied into the build's file whole: SQLite copies the records of a table into an empty
// table of the same definition as they are, without taking them apart (its transfer
// optimisation), far faster than inserting them. Row ids and values come out as if the rows had
// been inserted into the build's file in the same order (rows are only ever added to a part: a
// table without an index gets its row ids anew, in order); only the pages they sit on differ.
// The file is removed when the part is dropped, or as soon as the build's connection has opened
// it for the copy.
class PartFile {
  public:
    // Creates the file `build_path` + "-part" (which must not exist) and opens it as a build's
    // file is opened: the same settings, one transaction, the index schema.
    static Result<PartFile> create(const std::string& build_path);

    PartFile(PartFile&& other) noexcept;
    PartFile& operator=(PartFile&&) = delete;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile();

    platform::sqlite::Connection& connection() noexcept { return connection_; }

    // Commits and closes the part, attaches it to the build's connection and copies `table`,
    // which the build's file must hold empty, into it. A failure is that of `operation`. Once
    // called, the part takes no more rows.
    Result<void> copy_into(platform::sqlite::Connection& build, std::string_view table,
                           std::string_view operation);

  private:
    PartFile(std::string path, platform::sqlite::Connection connection) noexcept
        : path_(std::move(path)), connection_(std::move(connection)) {}
    void remove_file() noexcept;

    std::string path_;  // empty once the file is removed
    platform::sqlite::Connection connection_;
    bool attached_ = false;
};

}  // namespace tovra::memory::engine::publication::detail
