#pragma once

#include <vector>

#include "native/batch/execution_batch.hpp"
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

// A sequence of request 12-tuples: (source, rule codes, scope, role or None, main metrics flag,
// thresholds {str: int}, path, naming contracts [(glob, behaviour)], module parts, entry rules
// flag, package, (tooling packages, configured roots [(scope, root)], observations
// {str: [str]}, custom rules [(id, str, str, path, line, column)], project root,
// options {code: {name: value}}, test scopes)).
bool to_requests(PyObject* object, RequestArguments& out) noexcept;

// A sequence of project-file 4-tuples (path, scope, module parts, source).
bool to_project_files(PyObject* object, ProjectFileArguments& out) noexcept;

// A sequence of answer maps {question key: [str]}, one per request.
bool to_observation_maps(PyObject* object,
                         std::vector<native::rules::engine::Observations>& out) noexcept;

// A flag: a bool, or numpy's boolean scalar. Anything else, an int included, is a TypeError.
bool to_flag(PyObject* object, bool& out) noexcept;

}  // namespace tovra::extension::batch::detail
