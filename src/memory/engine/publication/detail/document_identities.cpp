/*
 * Stands in for SQLite's foreign key enforcement with a lookup in the set of written identities.
 */
#include "memory/engine/publication/detail/document_identities.hpp"

#include <sqlite3.h>

namespace tovra::memory::engine::publication::detail {

platform::sqlite::Error foreign_key_violation() {
    // The extended code, 787, keeps the primary code SQLITE_CONSTRAINT (19) in its low byte.
    return {SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed"};
}

Result<void> check_document_reference(const DocumentIdentities* written, std::string_view identity,
                                      std::string_view operation) {
    if (written == nullptr || written->contains(identity)) {
        return {};
    }
    return sqlite_failure(operation, foreign_key_violation());
}

}  // namespace tovra::memory::engine::publication::detail
