#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tovra::native::cache::detail::records {

// The large compressed blobs this process has verified, each by its fingerprint and the kind it
// was read as, with the size of its document. One check reads the same records several times:
// the index in its replay, its plan, its publication and its output storage, the collection and
// the dependencies in its plan and its publication. Verifying the same bytes again must give the
// same verdict, so a blob met again is only inflated and read; a reader that validated its
// record notes that as well, so that the next reader may take the document as it is. Fingerprints
// are SHA-256 of the bytes, so either verdict holds for any blob of the fingerprint. Thread-safe;
// it holds at most a few hundred blobs and forgets them all when full.

// Blobs of this many bytes and more are remembered: below it a verification costs less than it
// is worth keeping.
inline constexpr std::size_t kRememberedBlobBytes = std::size_t{1} << 14;

// The document size of the verified blob of this fingerprint and kind, when it is known.
std::optional<std::size_t> verified_document_size(std::string_view fingerprint,
                                                  std::string_view kind);

// Notes a blob that was verified whole.
void note_verified(std::string_view fingerprint, std::string_view kind, std::size_t document_size);

// Beside the blob's form, the verdict on what it holds: that the record of this fingerprint and
// kind passed the validation its readers apply (for a collection, every contribution valid and
// the paths ascending). Noted only for a blob remembered as verified; forgotten with it.
void note_validated(std::string_view fingerprint, std::string_view kind);
bool is_validated(std::string_view fingerprint, std::string_view kind);

}  // namespace tovra::native::cache::detail::records
