#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "memory/engine/errors.hpp"
#include "platform/sqlite/error.hpp"

namespace tovra::memory::engine::publication::detail {

// The identities of the `documents` rows a build has written. The build's connection does not
// enforce foreign keys (searching the documents index for every section, tag, link and skill
// file row cost a fifth of writing them); the row writers check those references against this
// set instead. Every foreign key of the index refers to `documents (identity)`, a text that
// SQLite compares byte for byte, as the set does. A writer checks the rows of a statement after
// the statement ran, where SQLite checks an enforced key, and fails with SQLite's own error for
// a broken key, so a build fails as it would with the keys enforced.
class DocumentIdentities {
  public:
    void add(std::string_view identity) { identities_.emplace(identity); }
    bool contains(std::string_view identity) const {
        return identities_.find(identity) != identities_.end();
    }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>()(text);
        }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> identities_;
};

// The error SQLite gives a statement that breaks a foreign key.
platform::sqlite::Error foreign_key_violation();

// After a row that refers to the document `identity` went in: nothing when no set is given (the
// connection enforces the key) or the set holds the identity, else the failure of `operation`.
Result<void> check_document_reference(const DocumentIdentities* written, std::string_view identity,
                                      std::string_view operation);

}  // namespace tovra::memory::engine::publication::detail
