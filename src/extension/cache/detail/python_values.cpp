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

// Texts from this length on that hold characters beyond Latin-1 are built at their final width
// (see text_to_python), from pieces of about this many bytes. Each piece grows the str, whose
// memory is moved to a larger mapping each time (the page tables move, the bytes do not), so a
// few large pieces cost far less than many small ones.
constexpr std::size_t kLongText = std::size_t{1} << 20;
constexpr std::size_t kPieceBytes = std::size_t{1} << 22;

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

// The largest byte of a stretch of text.
unsigned char widest_in(std::string_view text) {
    unsigned char widest = 0;
    for (std::size_t at = next_wide(text, 0); at < text.size(); at = next_wide(text, at + 1)) {
        widest = std::max(widest, static_cast<unsigned char>(text[at]));
    }
    return widest;
}

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The length of the text's first piece: about kPieceBytes, never ending inside a character, and
// where it can, ending on an address that is a multiple of 8, from which Python's decoder copies
// ASCII text a word at a time.
std::size_t piece_length(std::string_view text) {
    if (text.size() <= kPieceBytes) {
        return text.size();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(text.data());
    std::size_t cut = static_cast<std::size_t>(((start + kPieceBytes) & ~std::uintptr_t{7}) - start);
    while (cut < text.size() && is_continuation(text[cut])) {
        ++cut;
    }
    return cut;
}

// A long text whose widest character needs `placeholder`'s width (two or four bytes), built in
// one str of that width: it starts as the placeholder, whose place the text's first character
// then takes, and the rest is appended in pieces. Each append grows the str where it lies, since
// nothing else holds it, and each piece is freed before the next is decoded, so the text costs
// the memory of the final str and of one piece; joining decoded pieces would hold them all and
// copy them once more. The width is right for the text when every piece decodes (as strict
// UTF-8): a lead byte from 0xF0 on then starts a character above U+FFFF, one from 0xC4 on a
// character above U+00FF.
PyObject* wide_text(std::string_view text, Py_UCS4 placeholder) {
    std::size_t first_length = 1;
    while (first_length < text.size() && is_continuation(text[first_length])) {
        ++first_length;
    }
    cpython::OwnedRef first(decoded_text(text.substr(0, first_length)));
    cpython::OwnedRef built(first ? PyUnicode_FromOrdinal(static_cast<int>(placeholder)) : nullptr);
    if (!built || PyUnicode_GetLength(first.get()) != 1) {
        return nullptr;
    }
    const Py_UCS4 first_character = PyUnicode_ReadChar(first.get(), 0);
    if ((first_character == static_cast<Py_UCS4>(-1) && PyErr_Occurred()) ||
        PyUnicode_WriteChar(built.get(), 0, first_character) < 0) {
        return nullptr;
    }
    text.remove_prefix(first_length);
    while (!text.empty()) {
        const std::size_t length = piece_length(text);
        cpython::OwnedRef piece(decoded_text(text.substr(0, length)));
        if (!piece) {
            return nullptr;
        }
        PyObject* grown = built.release();
        PyUnicode_Append(&grown, piece.get());  // consumes the str, answers the grown one
        built = cpython::OwnedRef(grown);
        if (!built) {
            return nullptr;
        }
        text.remove_prefix(length);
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

unsigned char widest_byte(std::string_view text) {
    // Long texts are looked at in shares side by side on the worker pool.
    constexpr std::size_t kShare = std::size_t{1} << 21;
    if (text.size() < 2 * kShare) {
        return widest_in(text);
    }
    std::vector<unsigned char> widest((text.size() + kShare - 1) / kShare, 0);
    platform::workers::for_each_index(widest.size(), [&](std::size_t share) {
        widest[share] = widest_in(text.substr(share * kShare, kShare));
    });
    return *std::max_element(widest.begin(), widest.end());
}

PyObject* text_to_python(std::string_view text) {
    return text.size() < kLongText ? decoded_text(text) : text_to_python(text, widest_byte(text));
}

PyObject* text_to_python(std::string_view text, unsigned char widest) {
    if (text.size() < kLongText) {
        return decoded_text(text);
    }
    // Python's decoder writes a mostly ASCII text into a buffer of one byte a character and, at
    // its first wider character, copies all of it into a buffer of the wider kind, and again at
    // the next width. A long text with characters of two or four bytes in a str is built at its
    // final width at once instead: a lead byte from 0xF0 on starts a character above U+FFFF,
    // one from 0xC4 on a character above U+00FF.
    if (widest >= 0xF0) {
        return wide_text(text, 0x10000);
    }
    if (widest >= 0xC4) {
        return wide_text(text, 0x100);
    }
    return decoded_text(text);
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
