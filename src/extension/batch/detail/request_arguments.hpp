#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "native/batch/execution_batch.hpp"
#include "native/batch/plan_execution_batch.hpp"
#include "native/rules/engine/rule_context.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

// Argument conversions of the batch functions. Each returns false with the Python exception set
// when the object cannot be taken: TypeError for a wrong type ("Can't extract `str` to `Vec`" for
// a str given as a list), ValueError for a tuple of the wrong length, OverflowError for a number
// outside its unsigned range.
namespace tovra::extension::batch::detail {

// The requests of a batch, with the source texts they borrow kept alive.
struct RequestArguments {
    std::vector<native::batch::RequestInput> inputs;
    std::vector<platform::cpython::OwnedRef> sources;
};

// The project files of a batch, with the source texts they borrow kept alive.
struct ProjectFileArguments {
    std::vector<native::batch::ProjectFileInput> inputs;
    std::vector<platform::cpython::OwnedRef> sources;
};

// Source texts whose UTF-8 is taken while planning runs rather than with the other arguments.
// The UTF-8 of an ASCII str is there at once; that of any other str must be made, serial work
// under the interpreter lock that planning overlaps with the parsing of the other sources. Such a
// source (of an exact str) is only checked to be a str when its request or project file is
// converted; its UTF-8 is read later, and a failure to read it is reported as the conversion
// would have reported it: the first failing source in argument order, with its parameter's note,
// ahead of any error of a later argument. Use it holding the interpreter lock.
class LateTexts {
  public:
    // Takes the source's UTF-8 into `out` now, or keeps it for later (then `out` stays empty);
    // false with the Python error set when the object is no str or its UTF-8 cannot be had.
    bool take(PyObject* object, std::string_view& out, std::size_t index) noexcept;
    // The sources kept from here on belong to the project files (until then, to the requests).
    void project_files_start() noexcept { files_ = true; }

    // The sources kept for later, as planning asks for them: positions count the requests first,
    // then the project files, and sizes are counted in characters.
    native::batch::LateSources planning(std::size_t request_count);
    // Whether reading a source failed while planning ran.
    bool failed() const noexcept { return failed_; }
    // Reads every source not read yet, in argument order: false with the error of the first that
    // fails set, noted as its parameter's conversion notes it.
    bool read_rest() noexcept;
    // With the error of a later argument's conversion pending: the error of the first kept source
    // that fails in its place, if one fails.
    void settle_pending_error() noexcept;

  private:
    struct Text {
        PyObject* str;  // kept alive by the arguments' sources
        bool file;      // a project file's source, else a request's
        std::size_t index;
        std::string_view utf8;
        bool read = false;
    };
    // Reads the text: false with the Python error set.
    bool read(Text& text) noexcept;

    std::vector<Text> texts_;              // in argument order
    platform::cpython::OwnedRef isascii_;  // the method's name
    bool files_ = false;
    bool failed_ = false;
};

// A sequence of request 12-tuples: (source, rule codes, scope, role or None, main metrics flag,
// thresholds {str: int}, path, naming contracts [(glob, behaviour)], module parts, entry rules
// flag, package, (tooling packages, configured roots [(scope, root)], observations
// {str: [str]}, custom rules [(id, str, str, path, line, column)], project root,
// options {code: {name: value}}, test scopes)).
// With `late`, a source may be kept for later (LateTexts).
bool to_requests(PyObject* object, RequestArguments& out, LateTexts* late = nullptr) noexcept;

// A sequence of project-file 4-tuples (path, scope, module parts, source). With `late`, a source
// may be kept for later (LateTexts).
bool to_project_files(PyObject* object, ProjectFileArguments& out,
                      LateTexts* late = nullptr) noexcept;

// A sequence of answer maps {question key: [str]}, one per request.
bool to_observation_maps(PyObject* object,
                         std::vector<native::rules::engine::Observations>& out) noexcept;

// A flag: a bool, or numpy's boolean scalar. Anything else, an int included, is a TypeError.
bool to_flag(PyObject* object, bool& out) noexcept;

}  // namespace tovra::extension::batch::detail
