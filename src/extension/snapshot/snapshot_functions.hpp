#pragma once

#include "extension/binding/function.hpp"

// Python functions that list and fingerprint the Python sources of a repository.
namespace tovra::extension::snapshot {

// walk_python_files(roots) -> one list per root of (Path, Path | None, list[str] | None)
extern const binding::Function walk_python_files;

// hash_source_files(paths) -> one 64-digit SHA-256 str (or None) per path
extern const binding::Function hash_source_files;

}  // namespace tovra::extension::snapshot
