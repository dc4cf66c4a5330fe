/*
 * Converts the Python arguments of a batch into native requests, project files and answer maps.
 * Small converters, one per tuple or dict shape, are chained with && so that the first failure
 * stops the work with its exception set. Source texts are not copied: the native inputs view the
 * str objects, and references collected in the caller's argument struct keep those objects alive.
 * Across the requests of one call, a list of rule codes that repeats the one before is recognised
 * by object identity and shared.
 */
#include "extension/batch/detail/request_arguments.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "platform/cpython/conversions.hpp"

namespace tovra::extension::batch::detail {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using native::batch::ProjectFileInput;
using native::batch::RequestInput;
using native::rules::engine::ConfiguredRoot;
using native::rules::engine::CustomRule;
using native::rules::engine::NamingContract;
using native::rules::engine::NativeRuleContext;
using native::rules::engine::Observations;
using native::rules::engine::RuleOptions;
using native::rules::engine::Thresholds;

// Returns a borrowed reference, so the tuple must outlive its use. Callers check the tuple's
// length first, which keeps the index in range.
PyObject* item(PyObject* tuple, Py_ssize_t index) noexcept {
    return PyTuple_GetItem(tuple, index);
}

// The UTF-8 of a str, borrowed from the object, which `keep` holds alive.
bool to_borrowed_text(PyObject* object, std::string_view& out,
                      std::vector<OwnedRef>& keep) noexcept {
    // Conversion comes before holding, so an object that is not taken adds nothing to `keep`.
    if (!cpython::to_utf8(object, out)) {
        return false;
    }
    // Growing the vector can throw, and an exception leaving a noexcept function would end the
    // process. It becomes a Python MemoryError instead.
    try {
        keep.push_back(OwnedRef::borrow(object));
    } catch (...) {
        PyErr_NoMemory();
        return false;
    }
    return true;
}

// None gives an empty optional, which stays distinct from an empty str. When the conversion fails,
// `out` is left engaged, so its content counts only if the result is true.
bool to_optional_text(PyObject* object, std::optional<std::string>& out) noexcept {
    if (object == Py_None) {
        out.reset();
        return true;
    }
    return cpython::to_utf8_copy(object, out.emplace());
}

// A dict whose keys are str, each value converted by `value(object, slot)`.
template <class Map, class Value>
bool to_text_map(PyObject* object, Map& out, Value&& value) noexcept {
    // The map is built aside and moved into `out` only once every entry is converted, so a failure
    // halfway leaves `out` as it was. The try block covers allocations of the map and its texts,
    // which must not escape a noexcept function.
    try {
        Map result;
        const bool converted =
            cpython::for_each_dict_item(object, [&](PyObject* key, PyObject* entry) {
                std::string text;
                typename Map::mapped_type mapped{};
                // The key is converted first; a bad key therefore reports its own error and the
                // value is not looked at. Returning false ends the walk over the dict.
                if (!cpython::to_utf8_copy(key, text) || !value(entry, mapped)) {
                    return false;
                }
                result.insert_or_assign(std::move(text), std::move(mapped));
                return true;
            });
        if (converted) {
            out = std::move(result);
        }
        return converted;
    } catch (...) {
        PyErr_NoMemory();
        return false;
    }
}

bool to_thresholds(PyObject* object, Thresholds& out) noexcept {
    return to_text_map(object, out, cpython::to_u32);
}

bool to_observations(PyObject* object, Observations& out) noexcept {
    return to_text_map(object, out, cpython::to_utf8_list);
}

// Options are two maps deep, so to_text_map serves as its own value converter: {"X1": {"limit":
// "5"}} gives the outer key X1 an inner map from limit to the text 5. Option values must be str; a
// number is not turned into text here.
bool to_rule_options(PyObject* object, RuleOptions& out) noexcept {
    return to_text_map(object, out, [](PyObject* names, auto& values) {
        return to_text_map(names, values, cpython::to_utf8_copy);
    });
}

bool to_naming_contract(PyObject* object, NamingContract& out) noexcept {
    return cpython::check_tuple(object, 2) && cpython::to_utf8_copy(item(object, 0), out.glob) &&
           cpython::to_utf8_copy(item(object, 1), out.behaviour);
}

bool to_configured_root(PyObject* object, ConfiguredRoot& out) noexcept {
    return cpython::check_tuple(object, 2) && cpython::to_utf8_copy(item(object, 0), out.scope) &&
           cpython::to_utf8_copy(item(object, 1), out.path);
}

// Items 1 and 2 go to texts[0] and texts[1] in that order; line and column must fit in 32 unsigned
// bits.
bool to_custom_rule(PyObject* object, CustomRule& out) noexcept {
    return cpython::check_tuple(object, 6) && cpython::to_utf8_copy(item(object, 0), out.rule_id) &&
           cpython::to_utf8_copy(item(object, 1), out.texts[0]) &&
           cpython::to_utf8_copy(item(object, 2), out.texts[1]) &&
           cpython::to_utf8_copy(item(object, 3), out.path) &&
           cpython::to_u32(item(object, 4), out.line) &&
           cpython::to_u32(item(object, 5), out.column);
}

// The seven context fields that come in the request's last element.
bool to_context_rest(PyObject* object, NativeRuleContext& context) noexcept {
    // The order of the items is the contract with the Python caller: moving a field here means
    // moving it in the tuple built there.
    return cpython::check_tuple(object, 7) &&
           cpython::to_utf8_list(item(object, 0), context.tooling_packages) &&
           cpython::to_vector(item(object, 1), context.configured_roots, to_configured_root) &&
           to_observations(item(object, 2), context.observations) &&
           cpython::to_vector(item(object, 3), context.custom_rules, to_custom_rule) &&
           cpython::to_utf8_copy(item(object, 4), context.project_root) &&
           to_rule_options(item(object, 5), context.options) &&
           cpython::to_utf8_list(item(object, 6), context.test_scopes);
}

// The rule codes of the request before, with the str objects they were read from. The requests
// of a batch mostly list the same codes in the very same str objects (the front end gets them
// from one owner plan, which makes each code's str once); such a list needs no reading, and the
// requests share one list of codes. The objects are held, so an item at the same address is the
// same unchanged str.
class RepeatedCodes {
  public:
    // Only the last list read is remembered. For requests listing A, A, B, A, the second shares
    // the codes of the first, B replaces A, and the last A is read again. A match needs no
    // conversion, so it cannot fail there.
    bool convert(PyObject* object, native::batch::RuleCodes& out) noexcept {
        if (PyList_Check(object) && same_items(object)) {
            out = codes_;
            return true;
        }
        std::vector<std::string> codes;
        if (!cpython::to_utf8_list(object, codes)) {
            return false;
        }
        // The texts move into one RuleCodes, which is what later requests with the same list are
        // given.
        try {
            out = native::batch::RuleCodes(std::move(codes));
        } catch (...) {
            PyErr_NoMemory();
            return false;
        }
        remember(object, out);
        return true;
    }

  private:
    // Compares addresses, not texts: equal codes in different str objects do not match and are
    // simply read again. The sizes are compared before any item, which keeps the index within the
    // list. An empty memory matches nothing, not even an empty list, because it also stands for
    // nothing remembered.
    bool same_items(PyObject* list) const noexcept {
        if (items_.empty() || static_cast<std::size_t>(PyList_Size(list)) != items_.size()) {
            return false;
        }
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (PyList_GetItem(list, static_cast<Py_ssize_t>(i)) != items_[i].get()) {
                return false;
            }
        }
        return true;
    }

    // The old memory is dropped first, so items_ and codes_ cannot end up describing different
    // lists. Sequences other than lists are not remembered, since same_items reads through the
    // list functions; nor is a list whose length differs from the number of codes read.
    void remember(PyObject* object, const native::batch::RuleCodes& codes) noexcept {
        items_.clear();
        codes_ = {};
        if (!PyList_Check(object) ||
            static_cast<std::size_t>(PyList_Size(object)) != codes.list().size()) {
            return;
        }
        try {
            items_.reserve(codes.list().size());
            for (std::size_t i = 0; i < codes.list().size(); ++i) {
                items_.push_back(
                    OwnedRef::borrow(PyList_GetItem(object, static_cast<Py_ssize_t>(i))));
            }
            // Assigned after all items are held. If memory runs out before that, the handler
            // empties items_, which turns the shortcut off for the next request. The request at
            // hand already has its codes, so no Python error is set.
            codes_ = codes;
        } catch (...) {
            items_.clear();
        }
    }

    std::vector<OwnedRef> items_;
    native::batch::RuleCodes codes_;
};

// Items are read in tuple order, straight into the request and its context. `sources` and
// `rule_codes` are shared by all requests of the call: the first gathers the held source texts,
// the second carries the last list of codes from one request to the next.
bool to_request(PyObject* object, RequestInput& out, std::vector<OwnedRef>& sources,
                RepeatedCodes& rule_codes) noexcept {
    NativeRuleContext& context = out.context;
    return cpython::check_tuple(object, 12) &&
           to_borrowed_text(item(object, 0), out.source, sources) &&
           rule_codes.convert(item(object, 1), out.rule_codes) &&
           cpython::to_utf8_copy(item(object, 2), context.scope) &&
           to_optional_text(item(object, 3), context.role) &&
           to_flag(item(object, 4), context.main_metrics_enabled) &&
           to_thresholds(item(object, 5), context.thresholds) &&
           cpython::to_utf8_copy(item(object, 6), context.path) &&
           cpython::to_vector(item(object, 7), context.naming_contracts, to_naming_contract) &&
           cpython::to_utf8_list(item(object, 8), context.module_parts) &&
           to_flag(item(object, 9), context.entry_rules_enabled) &&
           cpython::to_utf8_copy(item(object, 10), context.package) &&
           to_context_rest(item(object, 11), context);
}

// Path, scope and module parts are copied, while the source text stays a view into its str, held
// through `sources`.
bool to_project_file(PyObject* object, ProjectFileInput& out,
                     std::vector<OwnedRef>& sources) noexcept {
    return cpython::check_tuple(object, 4) && cpython::to_utf8_copy(item(object, 0), out.path) &&
           cpython::to_utf8_copy(item(object, 1), out.scope) &&
           cpython::to_utf8_list(item(object, 2), out.module_parts) &&
           to_borrowed_text(item(object, 3), out.source, sources);
}

// Whether the object is numpy's boolean scalar (numpy.bool_, named numpy.bool since numpy 2).
bool is_numpy_bool(PyObject* object) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    // The type is recognised by its module and name, so this code needs neither numpy's headers
    // nor an import of numpy.
    const OwnedRef module(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__module__"));
    const OwnedRef name(PyType_GetName(type));
    if (!module || !name) {
        // A failed lookup only means that this is not the numpy type. The error is cleared so that
        // to_flag can go on to to_bool without a stale exception.
        PyErr_Clear();
        return false;
    }
    // Both must be str before the comparisons, which accept only str objects; a class may set
    // __module__ to something else.
    return PyUnicode_Check(module.get()) && PyUnicode_Check(name.get()) &&
           PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0 &&
           (PyUnicode_CompareWithASCIIString(name.get(), "bool_") == 0 ||
            PyUnicode_CompareWithASCIIString(name.get(), "bool") == 0);
}

}  // namespace

bool to_flag(PyObject* object, bool& out) noexcept {
    // A real bool is tested first and so skips the attribute lookups. Objects of other types also
    // go to to_bool, which refuses them and sets the exception.
    if (PyBool_Check(object) || !is_numpy_bool(object)) {
        return cpython::to_bool(object, out);
    }
    // The truth test can run Python code and answers -1 with an exception set when it fails.
    const int truth = PyObject_IsTrue(object);
    if (truth < 0) {
        return false;
    }
    out = truth == 1;
    return true;
}

// The memory of codes lives for one call; the requests keep their own RuleCodes after it is gone.
// The views in `inputs` depend on `sources`, so the two must be kept together. After a failure,
// `sources` may still hold texts of requests read before it.
bool to_requests(PyObject* object, RequestArguments& out) noexcept {
    RepeatedCodes rule_codes;
    return cpython::to_vector(object, out.inputs, [&](PyObject* request, RequestInput& input) {
        return to_request(request, input, out.sources, rule_codes);
    });
}

bool to_project_files(PyObject* object, ProjectFileArguments& out) noexcept {
    return cpython::to_vector(object, out.inputs, [&](PyObject* file, ProjectFileInput& input) {
        return to_project_file(file, input, out.sources);
    });
}

// The maps keep the order of the sequence, which is how each one is matched to its request.
bool to_observation_maps(PyObject* object, std::vector<Observations>& out) noexcept {
    return cpython::to_vector(object, out, to_observations);
}

}  // namespace tovra::extension::batch::detail
