/*
 * Defines the Python functions that parse source text or look into it without extracting facts.
 * Each pairs a Signature, which names and converts the arguments, with a plain C++ function that
 * receives the converted values. Refused source takes one of three ways out: check returns it as a
 * tuple, parse_one and list_nodes raise ValueError through refuse, and parse_many puts None in its
 * place. Only parse_many gives up the interpreter lock, which is why its sources go through
 * HeldTexts.
 */
#include "extension/functions.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "extension/facts/program_handle_object.hpp"
#include "facts/parsing/parse_strict.hpp"
#include "facts/positions/models.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/syntax/enumerate_nodes.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
namespace parsing = tovra::facts::parsing;
namespace positions = tovra::facts::positions;
namespace syntax = tovra::facts::syntax;
using cpython::OwnedRef;
using tovra::facts::program::ProgramHandle;

// The texts of `sources`, each a view into the UTF-8 form of a str that `held` keeps alive, so
// that they can be read without the interpreter lock.
struct HeldTexts {
    // Filled in step with `texts`: entry i owns the str that view i points into. Dropping a
    // reference early could leave its view dangling.
    std::vector<OwnedRef> held;
    std::vector<std::string_view> texts;
};

// Runs as the converter of the "sources" argument, with the interpreter lock held. On failure
// `out` may be partly filled and must not be used.
bool to_held_texts(PyObject* sources, HeldTexts& out) noexcept {
    return cpython::to_vector(sources, out.held, [&](PyObject* item, OwnedRef& held) {
        std::string_view text;
        if (!cpython::to_utf8(item, text)) {
            return false;
        }
        // The caller's list alone is not enough to keep the str alive: another thread may change
        // that list while the lock is released.
        held = OwnedRef::borrow(item);
        try {
            out.texts.push_back(text);
        } catch (...) {
            // The enclosing function is noexcept, so an exception from push_back has to become a
            // Python MemoryError here.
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

OwnedRef node_list(const std::vector<syntax::LocatedNode>& nodes) {
    std::vector<OwnedRef> items;
    items.reserve(nodes.size());
    for (const auto& node : nodes) {
        items.push_back(cpython::tuple_of_items(
            cpython::new_str(node.kind), node.span ? span_tuple(*node.span) : cpython::none()));
        // Stops at the first item that could not be built, so no null reference gets into the
        // list.
        if (!items.back()) {
            return {};
        }
    }
    return cpython::list_of(std::move(items));
}

OwnedRef handle_list(const std::vector<std::optional<ProgramHandle>>& handles) {
    std::vector<OwnedRef> items;
    items.reserve(handles.size());
    for (const auto& handle : handles) {
        // An absent handle becomes None rather than being skipped, so that results line up with
        // the sources: if the second of three is refused, the list is [handle, None, handle].
        items.push_back(handle ? new_handle_object(*handle) : cpython::none());
        if (!items.back()) {
            return {};
        }
    }
    return cpython::list_of(std::move(items));
}

// A refused source: ValueError with the failure's message.
void refuse(const parsing::ParseFailure& failure) {
    cpython::raise_value_error(failure.message);
}

// Converted to a view, not a copy, so the functions below read the text of the caller's str
// directly.
constexpr auto kSource = binding::parameter("source", cpython::to_utf8);
constexpr auto kMajor = binding::parameter("major", cpython::to_u8);
constexpr auto kMinor = binding::parameter("minor", cpython::to_u8);

OwnedRef version() {
    return cpython::new_str("0.1.0");
}

// A syntax error is an ordinary answer here, not an exception: the caller gets its line, column
// and message, or None when the source parses.
OwnedRef check(std::string_view source, std::uint8_t major, std::uint8_t minor) {
    const auto parsed = parsing::parse_strict(source, major, minor);
    if (parsed) {
        return cpython::none();
    }
    const parsing::ParseFailure& failure = parsed.error();
    return cpython::tuple_of_items(cpython::new_int(failure.line), cpython::new_int(failure.column),
                                   cpython::new_str(failure.message));
}

PyObject* parse_one(std::string_view source, std::uint8_t major, std::uint8_t minor) {
    return binding::answer(ProgramHandle::parse(source, major, minor), new_handle_object, refuse);
}

OwnedRef parse_many(const HeldTexts& sources, std::uint8_t major, std::uint8_t minor) {
    // The lambda runs without the interpreter lock and so touches only string views and numbers.
    // The Python objects are made afterwards, in handle_list, once the lock is held again.
    const auto programs = cpython::without_lock(
        [&] { return ProgramHandle::parse_many(sources.texts, major, minor); });
    return handle_list(programs);
}

PyObject* list_nodes(std::string_view source, std::uint8_t major, std::uint8_t minor) {
    return binding::answer(syntax::enumerate_nodes(source, major, minor), node_list, refuse);
}

// The line index is built anew on each call and dropped at its end, so looking up many offsets in
// one source repeats that work.
OwnedRef locate(std::string_view source, std::uint64_t offset) {
    const positions::LinePosition at = positions::LineIndex(source).locate(offset);
    return cpython::tuple_of_items(cpython::new_int(at.line), cpython::new_int(at.column));
}

constexpr binding::Signature kBackendVersion{"backend_version"};
constexpr binding::Signature kCheckSyntax{"check_syntax", kSource, kMajor, kMinor};
constexpr binding::Signature kParseProgram{"parse_program", kSource, kMajor, kMinor};
constexpr binding::Signature kParsePrograms{
    "parse_programs", binding::parameter("sources", to_held_texts), kMajor, kMinor};
constexpr binding::Signature kListSyntaxNodes{"list_syntax_nodes", kSource, kMajor, kMinor};
constexpr binding::Signature kLocateByteOffset{"locate_byte_offset", kSource,
                                               binding::parameter("offset", cpython::to_u64)};

}  // namespace

constinit const binding::Function backend_version = binding::function<kBackendVersion, version>();
constinit const binding::Function check_syntax = binding::function<kCheckSyntax, check>();
constinit const binding::Function parse_program = binding::function<kParseProgram, parse_one>();
constinit const binding::Function parse_programs = binding::function<kParsePrograms, parse_many>();
constinit const binding::Function list_syntax_nodes =
    binding::function<kListSyntaxNodes, list_nodes>();
constinit const binding::Function locate_byte_offset =
    binding::function<kLocateByteOffset, locate>();

}  // namespace tovra::extension::facts
