#include "extension/cache/detail/python_values.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "native/cache/errors.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/values.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::extension::cache::detail {
namespace {

namespace cpython = platform::cpython;
using native::cache::CanonicalValue;
using native::cache::DecodedRecord;

bool refuse() {
    cpython::raise_value_error(record_error_message(native::cache::RecordError::not_canonical));
    return false;
}

// The integer's own decimal digits, never what a subclass's __str__ would say.
bool integer_from_python(PyObject* object, CanonicalValue& out) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(object, &overflow);
    if (value == -1 && PyErr_Occurred()) {
        return false;
    }
    if (overflow == 0) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        out = CanonicalValue::integer(std::string(buffer, end));
        return true;
    }
    // Beyond 64 bits: the exact int that PyNumber_Index makes of an int (sub)class instance,
    // spelled by int's own conversion.
    cpython::OwnedRef exact(PyNumber_Index(object));
    cpython::OwnedRef digits(exact ? PyObject_Str(exact.get()) : nullptr);
    std::string text;
    if (!digits || !cpython::to_utf8_copy(digits.get(), text)) {
        return false;
    }
    out = CanonicalValue::integer(std::move(text));
    return true;
}

bool from_python(PyObject* object, CanonicalValue& out, std::size_t depth_left);

bool list_from_python(PyObject* list, CanonicalValue& out, std::size_t depth_left) {
    CanonicalValue::List items;
    items.reserve(static_cast<std::size_t>(PyList_Size(list)));
    // The length is read again at every step: the list is the caller's and stays its own.
    for (Py_ssize_t i = 0; i < PyList_Size(list); ++i) {
        cpython::OwnedRef item = cpython::OwnedRef::borrow(PyList_GetItem(list, i));
        if (!item) {
            return false;
        }
        items.emplace_back();
        if (!from_python(item.get(), items.back(), depth_left)) {
            return false;
        }
    }
    out = CanonicalValue::list(std::move(items));
    return true;
}

bool dict_from_python(PyObject* dict, CanonicalValue& out, std::size_t depth_left) {
    const Py_ssize_t size = PyDict_Size(dict);
    CanonicalValue::Object members;
    members.reserve(static_cast<std::size_t>(size));
    Py_ssize_t position = 0;
    PyObject* borrowed_key = nullptr;
    PyObject* borrowed_value = nullptr;
    while (PyDict_Next(dict, &position, &borrowed_key, &borrowed_value)) {
        const auto key = cpython::OwnedRef::borrow(borrowed_key);
        const auto value = cpython::OwnedRef::borrow(borrowed_value);
        if (members.size() == static_cast<std::size_t>(size)) {
            throw std::runtime_error("dictionary keys changed during iteration");
        }
        if (!PyUnicode_Check(key.get())) {
            return refuse();
        }
        CanonicalValue::Member& member = members.emplace_back();
        if (!cpython::to_utf8_copy(key.get(), member.first) ||
            !from_python(value.get(), member.second, depth_left)) {
            return false;
        }
        if (PyDict_Size(dict) != size) {
            throw std::runtime_error("dictionary changed size during iteration");
        }
    }
    if (members.size() != static_cast<std::size_t>(size)) {
        throw std::runtime_error("dictionary keys changed during iteration");
    }
    out = CanonicalValue::object(std::move(members));
    return true;
}

bool from_python(PyObject* object, CanonicalValue& out, std::size_t depth_left) {
    if (object == Py_None) {
        out = CanonicalValue();
        return true;
    }
    if (PyBool_Check(object)) {
        out = CanonicalValue::boolean(object == Py_True);
        return true;
    }
    if (PyLong_Check(object)) {
        return integer_from_python(object, out);
    }
    if (PyUnicode_Check(object)) {
        std::string text;
        if (!cpython::to_utf8_copy(object, text)) {
            return false;
        }
        out = CanonicalValue::string(std::move(text));
        return true;
    }
    const bool is_list = PyList_Check(object);
    if (!is_list && !PyDict_Check(object)) {
        return refuse();
    }
    if (depth_left == 0) {
        return refuse();  // nested deeper than a record can hold (or a list holding itself)
    }
    return is_list ? list_from_python(object, out, depth_left - 1)
                   : dict_from_python(object, out, depth_left - 1);
}

PyObject* decoded_text(std::string_view text) {
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

// Texts from this length on are built in one str at their final width, in pieces (see
// long_text).
constexpr std::size_t kLongText = std::size_t{1} << 20;

// The index of the first byte at or after `from` that is not ASCII; the size when none is.
std::size_t next_wide(std::string_view text, std::size_t from) {
#if defined(__SSE2__)
    // Sixteen bytes at a time: the high bits of a block, one per byte.
    while (text.size() - from >= 16) {
        const __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        if (const int high = _mm_movemask_epi8(block); high != 0) {
            return from + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
        }
        from += 16;
    }
#endif
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    while (text.size() - from >= 8) {
        std::uint64_t block;
        std::memcpy(&block, text.data() + from, 8);
        if ((block & kHighBits) != 0) {
            break;
        }
        from += 8;
    }
    while (from < text.size() && static_cast<unsigned char>(text[from]) < 0x80) {
        ++from;
    }
    return from;
}

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The shape of a stretch of text: its largest byte and how many of its bytes continue a
// character.
TextShape shape_of(std::string_view text) {
    TextShape shape{0, text.size()};
    for (std::size_t at = next_wide(text, 0); at < text.size(); at = next_wide(text, at + 1)) {
        shape.widest = std::max(shape.widest, static_cast<unsigned char>(text[at]));
        shape.characters -= is_continuation(text[at]) ? 1 : 0;
    }
    return shape;
}

// A character of the width that the text's widest byte calls for, and that width in bytes: a
// lead byte from 0xF0 on starts a character above U+FFFF, one from 0xC4 on a character above
// U+00FF, one from 0x80 on (in valid UTF-8, 0xC2 or 0xC3) a character of Latin-1 beyond ASCII.
struct Placeholder {
    Py_UCS4 character;
    std::size_t width;
};
Placeholder placeholder_for(unsigned char widest) {
    if (widest >= 0xF0) {
        return {0x10000, 4};
    }
    if (widest >= 0xC4) {
        return {0x100, 2};
    }
    return {widest >= 0x80 ? Py_UCS4{0xFF} : Py_UCS4{'x'}, 1};
}

// Asks the system to back the memory of a str that holds room for `bytes` of characters with
// large pages, from the page where the object begins: tens of megabytes of fresh memory then cost
// a few dozen page faults instead of thousands. Only a hint; nothing changes when it is refused.
void ask_for_large_pages(PyObject* text, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(text) & ~(page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(text) + bytes) & ~(page - 1);
    if (last > first) {
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)text;
    (void)bytes;
#endif
}

// Swaps `text` for the str that `change` makes of it (PyUnicode_Resize, PyUnicode_Append): the
// old one is consumed; false with the Python error set, `text` then empty.
template <class Change>
bool changed(cpython::OwnedRef& text, Change&& change) {
    PyObject* object = text.release();
    const bool done = change(&object);
    text = cpython::OwnedRef(done ? object : nullptr);
    if (!done) {
        Py_XDECREF(object);
    }
    return done && text;
}

// The length of a piece of the text that holds about `characters` characters, at the text's
// average of `bytes_per_character`: never ending inside a character, and where it can, ending on
// an address that is a multiple of 8, from which Python's decoder copies ASCII text a word at a
// time.
std::size_t piece_length(std::string_view text, std::size_t characters,
                         double bytes_per_character) {
    const double wanted = static_cast<double>(characters) * bytes_per_character;
    if (wanted >= static_cast<double>(text.size())) {
        return text.size();
    }
    std::size_t cut = std::max<std::size_t>(1, static_cast<std::size_t>(wanted));
    const auto start = reinterpret_cast<std::uintptr_t>(text.data());
    while (cut < text.size() && (is_continuation(text[cut]) || ((start + cut) & 7) != 0)) {
        ++cut;
    }
    return cut;
}

// A str appended to grows its mapping to the page after its last character. Large pages back only
// the blocks of 2 MiB that lie wholly inside the mapping when they are first written; a block that
// the end of the mapping cuts gets small pages, and keeps them once the str grows over it. So each
// piece is cut to make the str end just before a block boundary: in the middle of the last page
// before it, which leaves room for the size of the str's header (a few dozen bytes before its
// characters) and for a piece that holds a few characters more or fewer than asked.
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
constexpr std::uintptr_t kSmallPage = 4096;
constexpr std::uintptr_t kHeaderGuess = 64;
// A piece makes the str grow by at least this many bytes (a few decoded megabytes at most).
constexpr std::uintptr_t kPieceRoom = std::uintptr_t{4} << 20;

// How many characters the next piece appended to `built`, `length` characters of `width` bytes
// long, should hold.
std::size_t characters_of_next_piece(PyObject* built, std::size_t length, std::size_t width) {
    const auto end = reinterpret_cast<std::uintptr_t>(built) + kHeaderGuess + width * length;
    const std::uintptr_t target =
        ((end + kPieceRoom + kLargePage - 1) & ~(kLargePage - 1)) - kSmallPage / 2;
    return static_cast<std::size_t>((target - end) / width);
}

// A long text in one str of the width its widest character needs, written once. Python's decoder
// would write a mostly ASCII text into a buffer of one byte a character and, at its first wider
// character, copy all of it into a buffer of the wider kind (and again at the next width); joining
// decoded pieces would hold them all and copy them once more. Here the str starts as a placeholder
// of that width and is given room for the whole text at once, which puts a text of megabytes
// alone in a mapping of its own (the C allocator maps such blocks apart), asked for large pages;
// then it is cut back to one character, the text's first, and the rest is appended in pieces
// (see characters_of_next_piece), each piece freed before the next is decoded. Each append grows the str where it lies, since
// nothing else holds it, into the room just given back, and the mapping keeps the advice as it
// grows. The width is right for the text when every piece decodes (as strict UTF-8).
PyObject* long_text(std::string_view text, const TextShape& shape) {
    std::size_t first_length = 1;
    while (first_length < text.size() && is_continuation(text[first_length])) {
        ++first_length;
    }
    const cpython::OwnedRef first(decoded_text(text.substr(0, first_length)));
    if (!first || PyUnicode_GetLength(first.get()) != 1) {
        return nullptr;
    }
    const Py_UCS4 first_character = PyUnicode_ReadChar(first.get(), 0);
    if (first_character == static_cast<Py_UCS4>(-1) && PyErr_Occurred()) {
        return nullptr;
    }
    const Placeholder placeholder = placeholder_for(shape.widest);
    cpython::OwnedRef built(PyUnicode_FromOrdinal(static_cast<int>(placeholder.character)));
    const auto room = static_cast<Py_ssize_t>(std::max<std::size_t>(shape.characters, 1));
    if (!built || !changed(built, [&](PyObject** str) { return PyUnicode_Resize(str, room) == 0; })) {
        return nullptr;
    }
    ask_for_large_pages(built.get(), static_cast<std::size_t>(room) * placeholder.width);
    if (!changed(built, [](PyObject** str) { return PyUnicode_Resize(str, 1) == 0; }) ||
        PyUnicode_WriteChar(built.get(), 0, first_character) < 0) {
        return nullptr;
    }
    text.remove_prefix(first_length);
    const double bytes_per_character =
        static_cast<double>(text.size() + first_length) /
        static_cast<double>(std::max<std::size_t>(shape.characters, 1));
    std::size_t length = 1;
    while (!text.empty()) {
        const std::size_t bytes = piece_length(
            text, characters_of_next_piece(built.get(), length, placeholder.width),
            bytes_per_character);
        const cpython::OwnedRef piece(decoded_text(text.substr(0, bytes)));
        if (!piece || !changed(built, [&](PyObject** str) {
                PyUnicode_Append(str, piece.get());  // consumes the str, answers the grown one
                return *str != nullptr;
            })) {
            return nullptr;
        }
        length += static_cast<std::size_t>(PyUnicode_GetLength(piece.get()));
        text.remove_prefix(bytes);
    }
    return built.release();
}

PyObject* object_to_python(const CanonicalValue::Object& members) {
    cpython::OwnedRef dict(PyDict_New());
    if (!dict) {
        return nullptr;
    }
    for (const CanonicalValue::Member& member : members) {
        cpython::OwnedRef key(text_to_python(member.first));
        cpython::OwnedRef value(key ? value_to_python(member.second) : nullptr);
        if (!value || PyDict_SetItem(dict.get(), key.get(), value.get()) < 0) {
            return nullptr;
        }
    }
    return dict.release();
}

}  // namespace

TextShape text_shape(std::string_view text) {
    // Long texts are looked at in shares side by side on the worker pool.
    constexpr std::size_t kShare = std::size_t{1} << 21;
    if (text.size() < 2 * kShare) {
        return shape_of(text);
    }
    std::vector<TextShape> shares((text.size() + kShare - 1) / kShare);
    platform::workers::for_each_index(shares.size(), [&](std::size_t share) {
        shares[share] = shape_of(text.substr(share * kShare, kShare));
    });
    TextShape shape{0, 0};
    for (const TextShape& share : shares) {
        shape.widest = std::max(shape.widest, share.widest);
        shape.characters += share.characters;
    }
    return shape;
}

PyObject* text_to_python(std::string_view text) {
    return text.size() < kLongText ? decoded_text(text) : text_to_python(text, text_shape(text));
}

PyObject* text_to_python(std::string_view text, const TextShape& shape) {
    return text.size() < kLongText ? decoded_text(text) : long_text(text, shape);
}

bool canonical_from_python(PyObject* object, CanonicalValue& out) {
    return from_python(object, out, native::cache::kMaximumPayloadDepth);
}

PyObject* value_to_python(const CanonicalValue& value) {
    switch (value.kind()) {
        case CanonicalValue::Kind::null:
            return Py_NewRef(Py_None);
        case CanonicalValue::Kind::boolean:
            return PyBool_FromLong(*value.as_bool() ? 1 : 0);
        case CanonicalValue::Kind::integer:
            return PyLong_FromString(value.integer_text()->c_str(), nullptr, 10);
        case CanonicalValue::Kind::string:
            return text_to_python(*value.as_str());
        case CanonicalValue::Kind::list:
            return list_to_python(*value.items(), value_to_python);
        case CanonicalValue::Kind::object:
            return object_to_python(*value.members());
    }
    return nullptr;
}

PyObject* records_to_python(const std::vector<std::optional<DecodedRecord>>& records) {
    return list_to_python(records, decoded_to_python);
}

PyObject* decoded_to_python(const std::optional<DecodedRecord>& record) {
    if (!record) {
        return Py_NewRef(Py_None);
    }
    cpython::OwnedRef kind(text_to_python(record->kind));
    cpython::OwnedRef payload(kind ? value_to_python(record->payload) : nullptr);
    cpython::OwnedRef fingerprint(payload ? text_to_python(record->fingerprint) : nullptr);
    if (!fingerprint) {
        return nullptr;
    }
    return PyTuple_Pack(3, kind.get(), payload.get(), fingerprint.get());
}

cpython::OwnedRef optional_str(const std::optional<std::string>& text) {
    return text ? cpython::new_str(*text) : cpython::none();
}

}  // namespace tovra::extension::cache::detail
