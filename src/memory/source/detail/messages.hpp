/*
 * Holds the fixed wording that discovery passes to `DiscoveryScan::report` or returns as a read
 * error. `report` joins message and detail with nothing between them, so the closing ": " of a
 * prefix is part of the output. The views refer to string literals and stay valid for the whole
 * run.
 */
#pragma once

#include <string_view>

// The texts of discovery's diagnostics. Those ending in ": " are followed by the operating
// system's text or one of the read failures below.
namespace tovra::memory::source::detail {

inline constexpr std::string_view kRootEntry =
    "root entry is not part of the canonical memory tree";
inline constexpr std::string_view kUnknownEntry = "entry is not part of the canonical memory tree";
inline constexpr std::string_view kNonDocumentEntry =
    "document directory contains a non-document entry";
inline constexpr std::string_view kNotABundle =
    "skills directory entries must be named bundle directories";
// Concerns the entry's own name, as checked by `has_utf8_name`.
inline constexpr std::string_view kNotUtf8Name = "canonical path component is not UTF-8";
// Used for a skill file when a name anywhere on its path is not UTF-8, so the file's own name may
// be valid.
inline constexpr std::string_view kNotUtf8Component = "path component is not UTF-8";
inline constexpr std::string_view kBadSkillName = "skill name must be ASCII kebab-case";
inline constexpr std::string_view kLinkedDirectory = "canonical directory is a symlink";
inline constexpr std::string_view kLinkedStructuralEntry =
    "canonical structural entry is a symlink";
inline constexpr std::string_view kLinkedDocument = "canonical document is a symlink";
// Given when the listing already shows a link; a bundle replaced by a link after that is reported
// with `kLinkedDirectory`.
inline constexpr std::string_view kLinkedBundle = "skill bundle is a symlink";
inline constexpr std::string_view kLinkedSkillContent = "skill content is a symlink";
inline constexpr std::string_view kNotADirectory = "canonical directory path is not a directory";
// Chosen from the type in the listing. A file that changes type before it is read gives
// `kCannotReadSkillContent` followed by `kNotRegular`.
inline constexpr std::string_view kIrregularSkillContent = "skill content is not a regular file";
// Also follows when the bundle could not be opened or its SKILL.md could not be read, after the
// diagnostic for that cause.
inline constexpr std::string_view kMissingSkillDocument =
    "skill bundle has no regular SKILL.md document";
inline constexpr std::string_view kCannotInspectDirectory = "cannot inspect directory: ";
// Covers opening and listing, and also a loop: "cannot read directory: directory loop".
inline constexpr std::string_view kCannotReadDirectory = "cannot read directory: ";
inline constexpr std::string_view kCannotInspectEntry = "cannot inspect directory entry: ";
inline constexpr std::string_view kCannotClassifyEntry = "cannot classify directory entry: ";
inline constexpr std::string_view kCannotReadDocument = "cannot read canonical document: ";
inline constexpr std::string_view kCannotReadSkillContent = "cannot read skill content: ";
inline constexpr std::string_view kDuplicateIdentity =
    "document identity appears at multiple canonical paths";
inline constexpr std::string_view kDuplicateBasename =
    "document basename appears at multiple canonical paths";
inline constexpr std::string_view kCaseCollision = "canonical source paths differ only by case";

// Why a source could not be read, besides the operating system's own texts.
inline constexpr std::string_view kBecameLink = "source became a symlink while it was being read";
inline constexpr std::string_view kNotRegular = "source is not a regular file";
// A folder met again below itself (a bind mount of one of its parents).
inline constexpr std::string_view kDirectoryLoop = "directory loop";

}  // namespace tovra::memory::source::detail
