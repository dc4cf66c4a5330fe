/*
 * Turns Python arguments into string views and integers, hands them to the parser, the program
 * handles or the line index, and builds new Python objects from the outcome. The functions that
 * take arguments share one path inside `guarded`: bind against a constant signature, convert, do
 * the work, build the result and release it to the interpreter. A failed bind or conversion ends
 * the call with null. Only parse_programs wraps its work in without_lock, so it alone takes
 * references to its source strings; the others read text that the caller's argument keeps alive.
 */
#include "facts/extension/detail/gateway/bindings.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "facts/extension/detail/gateway/handle_objects.hpp"
#include "facts/extension/models/program_handle.hpp"
#include "facts/facts/main/enumerate_nodes.hpp"
#include "facts/parsing/main/parse_strict.hpp"
#include "facts/positions/models.hpp"
#include "platform/cpython/arguments.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::facts::extension::detail::gateway {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;

// The target version, the last two arguments of the parse functions.
struct TargetVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
};

// Minor is converted only after major succeeded, so the error left behind belongs to the first bad
// argument. On false `out` may be half filled and must not be used.
bool convert_version(PyObject* major, PyObject* minor, TargetVersion& out) {
    return cpython::convert_argument("major", [&] { return cpython::to_u8(major, out.major); }) &&
           cpython::convert_argument("minor", [&] { return cpython::to_u8(minor, out.minor); });
}

// (source, major, minor): the source as a view into the str's own UTF-8 form, which lives as long
// as the caller's argument.
struct SourceArguments {
    std::string_view source;
    TargetVersion version;
};

// Nothing returned means that the Python error is already set, so callers just return null. The
// `||` chain fixes the order: `bound` is tested before it is dereferenced, then source, major and
// minor are converted in turn, stopping at the first failure.
std::optional<SourceArguments> source_arguments(const cpython::Signature<3>& signature,
                                                PyObject* const* args, Py_ssize_t nargs,
                                                PyObject* kwnames) {
    const auto bound = signature.bind(args, nargs, kwnames);
    SourceArguments arguments;
    if (!bound ||
        !cpython::convert_argument(
            "source", [&] { return cpython::to_utf8((*bound)[0], arguments.source); }) ||
        !convert_version((*bound)[1], (*bound)[2], arguments.version)) {
        return std::nullopt;
    }
    return arguments;
}

// The texts of `sources`, each a view into the UTF-8 form of a str that `held` keeps alive, so
// that they can be read without the interpreter lock.
struct HeldTexts {
    std::vector<OwnedRef> held;
    std::vector<std::string_view> texts;
};

// Each item yields a reference and a view at the same position: for ["a", "b"], texts[1] reads the
// buffer of the str behind held[1]. The two vectors therefore have to live and be dropped
// together.
bool to_held_texts(PyObject* sources, HeldTexts& out) noexcept {
    return cpython::to_vector(sources, out.held, [&](PyObject* item, OwnedRef& held) {
        std::string_view text;
        if (!cpython::to_utf8(item, text)) {
            return false;
        }
        // Take the reference before storing the view. The caller's list alone is not enough to
        // keep the str alive, because another thread may change that list once the interpreter
        // lock is released.
        held = OwnedRef::borrow(item);
        // The enclosing function is noexcept, so an exception that left it would terminate the
        // process; a failed push_back becomes a Python MemoryError and a false return instead.
        try {
            out.texts.push_back(text);
        } catch (...) {
            PyErr_NoMemory();
            return false;
        }
        return true;
    });
}

OwnedRef span_tuple(const syntax::NodeSpan& span) {
    return cpython::tuple_of_items(
        cpython::new_int(span.start_line), cpython::new_int(span.start_column),
        cpython::new_int(span.end_line), cpython::new_int(span.end_column));
}

// Builds one (kind, span) pair per node in the order given, with None in place of a span the node
// does not have.
OwnedRef node_list(const std::vector<facts::LocatedNode>& nodes) {
    std::vector<OwnedRef> items;
    items.reserve(nodes.size());
    for (const auto& node : nodes) {
        items.push_back(cpython::tuple_of_items(
            cpython::new_str(node.kind), node.span ? span_tuple(*node.span) : cpython::none()));
        // Stop at the first failure, so that no further objects are made while a Python error is
        // pending; the pairs built so far are dropped with `items`.
        if (!items.back()) {
            return {};
        }
    }
    return cpython::list_of(std::move(items));
}

// Every input keeps its place, so a caller can match results to sources by index: three sources
// with the second refused give [handle, None, handle].
OwnedRef handle_list(const std::vector<std::optional<ProgramHandle>>& handles) {
    std::vector<OwnedRef> items;
    items.reserve(handles.size());
    for (const auto& handle : handles) {
        items.push_back(handle ? new_handle_object(*handle) : cpython::none());
        if (!items.back()) {
            return {};
        }
    }
    return cpython::list_of(std::move(items));
}

// Only the message reaches the ValueError; the failure's line and column are left out. The null
// result lets a binding raise and return in one statement.
PyObject* refuse(const parsing::ParseFailure& failure) {
    cpython::raise_value_error(failure.message);
    return nullptr;
}

// Built once rather than on each call. The order of the names fixes the indexes used on `bound`:
// in the three-parameter signatures 0 is the source or sources, 1 is major and 2 is minor.
const cpython::Signature<3> kCheckSyntax{"check_syntax", {"source", "major", "minor"}};
const cpython::Signature<3> kParseProgram{"parse_program", {"source", "major", "minor"}};
const cpython::Signature<3> kParsePrograms{"parse_programs", {"sources", "major", "minor"}};
const cpython::Signature<3> kListSyntaxNodes{"list_syntax_nodes", {"source", "major", "minor"}};
const cpython::Signature<2> kLocateByteOffset{"locate_byte_offset", {"source", "offset"}};

}  // namespace

PyObject* backend_version(PyObject*, PyObject*) {
    return cpython::guarded([] { return PyUnicode_FromString("0.1.0"); });
}

// A syntax error is an ordinary result here, not an exception: the caller gets a tuple to inspect,
// and null is left for bad arguments or a failure while building the objects.
PyObject* check_syntax(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto arguments = source_arguments(kCheckSyntax, args, nargs, kwnames);
        if (!arguments) {
            return nullptr;
        }
        const auto parsed = parsing::main::parse_strict(arguments->source, arguments->version.major,
                                                        arguments->version.minor);
        if (parsed) {
            return cpython::none().release();
        }
        const parsing::ParseFailure& failure = parsed.error();
        return cpython::tuple_of_items(cpython::new_int(failure.line),
                                       cpython::new_int(failure.column),
                                       cpython::new_str(failure.message))
            .release();
    });
}

// Unlike check_syntax, a refused source raises. On success the new Python object shares the parsed
// data with the local `program`, so the data lives on after this function returns.
PyObject* parse_program(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto arguments = source_arguments(kParseProgram, args, nargs, kwnames);
        if (!arguments) {
            return nullptr;
        }
        const auto program = ProgramHandle::parse(arguments->source, arguments->version.major,
                                                  arguments->version.minor);
        if (!program) {
            return refuse(program.error());
        }
        return new_handle_object(program.value()).release();
    });
}

PyObject* parse_programs(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = kParsePrograms.bind(args, nargs, kwnames);
        HeldTexts sources;
        TargetVersion version;
        if (!bound ||
            !cpython::convert_argument("sources",
                                       [&] { return to_held_texts((*bound)[0], sources); }) ||
            !convert_version((*bound)[1], (*bound)[2], version)) {
            return nullptr;
        }
        // The lambda runs without the interpreter lock and so must touch no Python object: it
        // reads only the views and the two version numbers. `sources` is declared outside it,
        // which keeps the strings alive during the parse and drops their references only when the
        // lock is held again. The Python list is likewise built afterwards.
        const auto programs = cpython::without_lock(
            [&] { return ProgramHandle::parse_many(sources.texts, version.major, version.minor); });
        return handle_list(programs).release();
    });
}

// Works from source text, so no ProgramHandle is needed. A refusal raises ValueError with the
// parser's message, as in parse_program.
PyObject* list_syntax_nodes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto arguments = source_arguments(kListSyntaxNodes, args, nargs, kwnames);
        if (!arguments) {
            return nullptr;
        }
        const auto nodes = facts::main::enumerate_nodes(arguments->source, arguments->version.major,
                                                        arguments->version.minor);
        if (!nodes) {
            return refuse(nodes.error());
        }
        return node_list(nodes.value()).release();
    });
}

// The offset counts bytes of the UTF-8 form, not characters: in "é = 1" the equals sign is
// character 2 but byte 3, because "é" takes two bytes.
PyObject* locate_byte_offset(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = kLocateByteOffset.bind(args, nargs, kwnames);
        std::string_view source;
        std::uint64_t offset = 0;
        if (!bound ||
            !cpython::convert_argument("source",
                                       [&] { return cpython::to_utf8((*bound)[0], source); }) ||
            !cpython::convert_argument("offset",
                                       [&] { return cpython::to_u64((*bound)[1], offset); })) {
            return nullptr;
        }
        // The line index is made for this one lookup and discarded; the view it reads stays valid
        // because the caller's argument outlives the call.
        const positions::LinePosition at = positions::LineIndex(source).locate(offset);
        return cpython::tuple_of_items(cpython::new_int(at.line), cpython::new_int(at.column))
            .release();
    });
}

}  // namespace tovra::facts::extension::detail::gateway
