/*
 * Lists and fingerprints source files for Python callers. Both entry points follow the same three
 * steps: path_argument copies the paths into C++ strings, the file-system work runs without the
 * interpreter lock, and the plain C++ result is turned into nested Python lists once the lock is
 * held again. The builders check each object as it is made and return an empty reference at the
 * first failure, which becomes a null return to the interpreter.
 */
#include "facts/extension/detail/gateway/repository_bindings.hpp"

#include <optional>
#include <string>
#include <vector>

#include "facts/snapshot/main/hash_files.hpp"
#include "facts/snapshot/main/walk_python_files.hpp"
#include "platform/cpython/arguments.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::facts::extension::detail::gateway {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using snapshot::WalkedEntry;

// The paths of the one argument `parameter`, each a str or a PathLike yielding str, in the bytes
// of the file-system encoding; nothing with a Python error set.
std::optional<std::vector<std::string>> path_argument(const cpython::Signature<1>& signature,
                                                      PyObject* const* args, Py_ssize_t nargs,
                                                      PyObject* kwnames) {
    const auto bound = signature.bind(args, nargs, kwnames);
    if (!bound) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    // The parameter's name comes from the signature, so the one function serves both "roots" and
    // "paths" and an error still names the right argument.
    if (!cpython::convert_argument(signature.parameters[0], [&] {
            return cpython::to_text_fs_path_list((*bound)[0], paths);
        })) {
        return std::nullopt;
    }
    return paths;
}

// The class is passed in so that one import serves all entries. The path goes through the
// file-system conversion rather than new_str, because its bytes are in the file-system encoding
// and need not be valid UTF-8.
OwnedRef path_object(PyObject* path_class, const std::string& path) {
    const OwnedRef text = cpython::new_fs_str(path);
    return cpython::call(path_class, {text.get()});
}

OwnedRef parts_list(const std::vector<std::string>& parts) {
    std::vector<OwnedRef> items;
    items.reserve(parts.size());
    for (const auto& part : parts) {
        items.push_back(cpython::new_fs_str(part));
        if (!items.back()) {
            return OwnedRef();
        }
    }
    return cpython::list_of(std::move(items));
}

// (Path(path), Path(canonical_path) or None, relative parts or None)
OwnedRef walked_entry_row(PyObject* path_class, const WalkedEntry& entry) {
    // Each part is checked before the next is built, and the empty reference itself is returned to
    // report the failure. An entry with path "a/b.py", no canonical path and the parts "a" and
    // "b.py" gives (Path("a/b.py"), None, ["a", "b.py"]).
    OwnedRef path = path_object(path_class, entry.path);
    if (!path) {
        return path;
    }
    OwnedRef canonical =
        entry.canonical_path ? path_object(path_class, *entry.canonical_path) : cpython::none();
    if (!canonical) {
        return canonical;
    }
    // A missing value and an empty one stay distinct: no parts gives None, while an empty vector
    // of parts gives [].
    OwnedRef parts = entry.relative_parts ? parts_list(*entry.relative_parts) : cpython::none();
    if (!parts) {
        return parts;
    }
    std::vector<OwnedRef> row;
    row.push_back(std::move(path));
    row.push_back(std::move(canonical));
    row.push_back(std::move(parts));
    return cpython::tuple_of(std::move(row));
}

// Keeps one inner list per root, in order, even for a root without entries: two roots of which the
// second has none give [[...], []].
OwnedRef walked_rows(const std::vector<std::vector<WalkedEntry>>& walked) {
    const OwnedRef path_class = cpython::import_attribute("pathlib", "Path");
    if (!path_class) {
        return OwnedRef();
    }
    std::vector<OwnedRef> roots;
    roots.reserve(walked.size());
    for (const auto& entries : walked) {
        std::vector<OwnedRef> rows;
        rows.reserve(entries.size());
        for (const auto& entry : entries) {
            rows.push_back(walked_entry_row(path_class.get(), entry));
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

// Results keep the order and number of the input, with None where there is no fingerprint, so the
// caller can pair them with its paths by index.
OwnedRef fingerprint_list(const std::vector<std::optional<std::string>>& fingerprints) {
    std::vector<OwnedRef> items;
    items.reserve(fingerprints.size());
    for (const auto& fingerprint : fingerprints) {
        items.push_back(fingerprint ? cpython::new_str(*fingerprint) : cpython::none());
        if (!items.back()) {
            return OwnedRef();
        }
    }
    return cpython::list_of(std::move(items));
}

const cpython::Signature<1> kWalkSignature{"walk_python_files", {"roots"}};
const cpython::Signature<1> kHashSignature{"hash_source_files", {"paths"}};

}  // namespace

PyObject* walk_python_files(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto roots = path_argument(kWalkSignature, args, nargs, kwnames);
        if (!roots) {
            return nullptr;
        }
        // Safe to run without the lock only because `roots` holds C++ copies of the paths; the
        // lambda must not reach for `args` or any other Python object.
        const auto walked =
            cpython::without_lock([&] { return snapshot::main::walk_python_files(*roots); });
        return walked_rows(walked).release();
    });
}

PyObject* hash_source_files(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto paths = path_argument(kHashSignature, args, nargs, kwnames);
        if (!paths) {
            return nullptr;
        }
        // As in walk_python_files, the lambda reads only C++ strings, so other Python threads can
        // run while the files are read.
        const auto fingerprints =
            cpython::without_lock([&] { return snapshot::main::hash_files(*paths); });
        return fingerprint_list(fingerprints).release();
    });
}

}  // namespace tovra::facts::extension::detail::gateway
