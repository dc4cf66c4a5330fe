/*
 * Turns the results of the repository walk and of file hashing into Python objects. The bindings
 * at the end convert the argument to C++ strings, then walk or hash runs the engine call without
 * the interpreter lock and builds the result with the lock held again. Walk results become nested
 * lists, roots then rows, while fingerprints become one flat list. An empty OwnedRef from a row or
 * an item ends the conversion and is passed up as the failure.
 */
#include "extension/functions.hpp"

#include <optional>
#include <string>
#include <vector>

#include "facts/snapshot/hash_files.hpp"
#include "facts/snapshot/walk_python_files.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::snapshot {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
namespace repository = tovra::facts::snapshot;
using repository::WalkedEntry;

OwnedRef path_object(PyObject* path_class, const std::string& path) {
    const OwnedRef text = cpython::new_fs_str(path);
    return cpython::call(path_class, {text.get()});
}

// The names of relative parts as Python texts. Rows of one folder repeat its names, so the texts of
// the row before are handed out again for the names it shares with the next (texts are immutable).
class PartTexts {
  public:
    OwnedRef list(const std::vector<std::string>& parts) {
        std::size_t shared = 0;
        // Counts the leading names equal to those of the row before. After (pkg, sub, a.py), the
        // row (pkg, sub, b.py) shares 2, and only the text for b.py is made.
        while (shared < parts.size() && shared < names_.size() && names_[shared] == parts[shared]) {
            ++shared;
        }
        // Drops the old tail, so both vectors hold just the shared prefix and the push_back calls
        // below continue at index `shared`.
        names_.resize(shared);
        texts_.resize(shared);
        for (std::size_t i = shared; i < parts.size(); ++i) {
            texts_.push_back(cpython::new_fs_str(parts[i]));
            if (!texts_.back()) {
                // The empty text is already in texts_ but its name is not in names_, so both are
                // cleared to keep them equally long.
                names_.clear();
                texts_.clear();
                return OwnedRef();
            }
            names_.push_back(parts[i]);
        }
        std::vector<OwnedRef> items;
        items.reserve(texts_.size());
        for (const OwnedRef& text : texts_) {
            // texts_ must keep its texts for the next row, so the list gets its own references
            // instead of having them moved out.
            items.push_back(OwnedRef::borrow(text.get()));
        }
        return cpython::list_of(std::move(items));
    }

  private:
    // Both describe the last row converted, index for index: texts_[i] is the Python text of
    // names_[i].
    std::vector<std::string> names_;
    std::vector<OwnedRef> texts_;
};

// (Path(path), Path(canonical_path) or None, relative parts or None). A canonical path equal to
// the path is the same (immutable) Path object.
OwnedRef walked_entry_row(PyObject* path_class, PartTexts& part_texts, const WalkedEntry& entry) {
    OwnedRef path = path_object(path_class, entry.path);
    if (!path) {
        return path;
    }
    OwnedRef canonical;
    // A missing canonical path becomes the Python object None. An empty `canonical` means
    // something else, a failed conversion, and is tested below.
    if (!entry.canonical_path) {
        canonical = cpython::none();
    } else if (*entry.canonical_path == entry.path) {
        canonical = OwnedRef::borrow(path.get());
    } else {
        canonical = path_object(path_class, *entry.canonical_path);
    }
    if (!canonical) {
        return canonical;
    }
    OwnedRef parts =
        entry.relative_parts ? part_texts.list(*entry.relative_parts) : cpython::none();
    if (!parts) {
        return parts;
    }
    std::vector<OwnedRef> row;
    row.push_back(std::move(path));
    row.push_back(std::move(canonical));
    row.push_back(std::move(parts));
    return cpython::tuple_of(std::move(row));
}

OwnedRef walked_rows(const std::vector<std::vector<WalkedEntry>>& walked) {
    // Looked up once per call and shared by all rows.
    const OwnedRef path_class = cpython::import_attribute("pathlib", "Path");
    if (!path_class) {
        return OwnedRef();
    }
    std::vector<OwnedRef> roots;
    roots.reserve(walked.size());
    for (const auto& entries : walked) {
        std::vector<OwnedRef> rows;
        rows.reserve(entries.size());
        // The cache starts afresh for each root, and sharing works only between neighbouring rows,
        // so it never holds more than one row's texts.
        PartTexts part_texts;
        for (const auto& entry : entries) {
            rows.push_back(walked_entry_row(path_class.get(), part_texts, entry));
            if (!rows.back()) {
                return OwnedRef();
            }
        }
        roots.push_back(cpython::list_of(std::move(rows)));
        if (!roots.back()) {
            return OwnedRef();
        }
    }
    return cpython::list_of(std::move(roots));
}

OwnedRef fingerprint_list(const std::vector<std::optional<std::string>>& fingerprints) {
    std::vector<OwnedRef> items;
    items.reserve(fingerprints.size());
    for (const auto& fingerprint : fingerprints) {
        // A file without a fingerprint still takes its place as None, so results line up with the
        // fingerprints by index.
        items.push_back(fingerprint ? cpython::new_str(*fingerprint) : cpython::none());
        if (!items.back()) {
            return OwnedRef();
        }
    }
    return cpython::list_of(std::move(items));
}

OwnedRef walk(const std::vector<std::string>& roots) {
    // Only the C++ walk runs inside without_lock. The lambda touches no Python object, and
    // walked_rows, which makes them, runs after it returns.
    return walked_rows(
        cpython::without_lock([&] { return repository::walk_python_files(roots); }));
}

OwnedRef hash(const std::vector<std::string>& paths) {
    return fingerprint_list(
        cpython::without_lock([&] { return repository::hash_files(paths); }));
}

// Each path a str or a PathLike yielding str, in the bytes of the file-system encoding.
constexpr binding::Signature kWalkPythonFiles{
    "walk_python_files", binding::parameter("roots", cpython::to_text_fs_path_list)};
constexpr binding::Signature kHashSourceFiles{
    "hash_source_files", binding::parameter("paths", cpython::to_text_fs_path_list)};

}  // namespace

constinit const binding::Function walk_python_files = binding::function<kWalkPythonFiles, walk>();
constinit const binding::Function hash_source_files = binding::function<kHashSourceFiles, hash>();

}  // namespace tovra::extension::snapshot
