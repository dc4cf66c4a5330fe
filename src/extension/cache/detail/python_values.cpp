#include "extension/cache/detail/python_values.hpp"

#include <algorithm>
#include <atomic>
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

#include "extension/cache/detail/payload_objects.hpp"
#include "native/cache/errors.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/str_in_place.hpp"
#include "platform/cpython/values.hpp"
#include "platform/pages/pages.hpp"
#include "platform/text/utf8.hpp"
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

// Texts from this length on are built in one str at their final width, written by the workers
// (see long_text).
constexpr std::size_t kLongText = std::size_t{1} << 20;
// The stretch of bytes of a text that is looked at, and then decoded, as one (see TextShape).
constexpr std::size_t kShare = std::size_t{1} << 20;

// The index of the first byte at or after `from` that is not ASCII; the size when none is.
std::size_t next_wide(std::string_view text, std::size_t from) {
#if defined(__SSE2__)
    // Sixteen bytes at a time: the high bits of a block, one per byte.
    while (text.size() - from >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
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
    TextShape shape{0, text.size(), {}};
    for (std::size_t at = next_wide(text, 0); at < text.size(); at = next_wide(text, at + 1)) {
        shape.widest = std::max(shape.widest, static_cast<unsigned char>(text[at]));
        shape.characters -= is_continuation(text[at]) ? 1 : 0;
    }
    return shape;
}

// The width in bytes of a character of the str that a text whose widest byte is `widest` makes,
// and a character of that width: a lead byte from 0xF0 on starts a character above U+FFFF, one
// from 0xC4 on a character above U+00FF, one from 0x80 on (in valid UTF-8, 0xC2 or 0xC3) a
// character of Latin-1 beyond ASCII.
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

// Stores sixteen ASCII bytes as sixteen characters of Unit.
template <class Unit>
void widen_ascii(const char* bytes, Unit* out) {
#if defined(__SSE2__)
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    if constexpr (sizeof(Unit) == 1) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    } else {
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_unpacklo_epi8(block, zero);
        const __m128i high = _mm_unpackhi_epi8(block, zero);
        if constexpr (sizeof(Unit) == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), high);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(low, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(low, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpacklo_epi16(high, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm_unpackhi_epi16(high, zero));
        }
    }
#else
    for (std::size_t i = 0; i < 16; ++i) {
        out[i] = static_cast<unsigned char>(bytes[i]);
    }
#endif
}

// Decodes `piece` into exactly `count` characters of Unit at `out`, writing no further: false
// when the piece is not valid UTF-8 (as Python's strict decoder has it), holds a character wider
// than a Unit, or holds another number of characters.
template <class Unit>
bool decode_into(std::string_view piece, Unit* out, std::size_t count) {
    constexpr char32_t kWidest = sizeof(Unit) == 1 ? 0xFF : sizeof(Unit) == 2 ? 0xFFFF : 0x10FFFF;
    std::size_t at = 0;
    std::size_t written = 0;
    while (at < piece.size()) {
        const std::size_t ascii_end = std::min(next_wide(piece, at), at + (count - written));
        for (; ascii_end - at >= 16; at += 16, written += 16) {
            widen_ascii(piece.data() + at, out + written);
        }
        for (; at < ascii_end; ++at, ++written) {
            out[written] = static_cast<unsigned char>(piece[at]);
        }
        if (at == piece.size()) {
            break;
        }
        const platform::text::DecodedCodePoint decoded =
            platform::text::decode_code_point(piece, at);
        if (written == count || decoded.value > kWidest) {
            return false;  // undecodable bytes decode above every code point
        }
        out[written++] = static_cast<Unit>(decoded.value);
        at += decoded.length;
    }
    return written == count;
}

// The bytes of each share of a text (see TextShape) that its piece decodes: from the share's first
// byte that does not continue a character to the next piece's first byte. The characters of a
// piece are then those counted in its share. Nothing when a piece would end before it starts
// (stray continuation bytes, which no valid text holds).
std::optional<std::vector<std::string_view>> pieces_of(std::string_view text, std::size_t shares) {
    std::vector<std::size_t> starts(shares + 1, text.size());
    for (std::size_t share = 0; share < shares; ++share) {
        std::size_t at = std::min(share * kShare, text.size());
        while (at < text.size() && is_continuation(text[at])) {
            ++at;
        }
        starts[share] = share == 0 ? 0 : at;
    }
    std::vector<std::string_view> pieces;
    pieces.reserve(shares);
    for (std::size_t share = 0; share < shares; ++share) {
        if (starts[share + 1] < starts[share]) {
            return std::nullopt;
        }
        pieces.push_back(text.substr(starts[share], starts[share + 1] - starts[share]));
    }
    return pieces;
}

// Writes the text into `characters`, the memory of a str of exactly `shape.characters`
// characters of Unit, piece by piece side by side on the worker pool, without the interpreter
// lock: the pages of a str of tens of megabytes are then first written (and cleared by the
// system) on every worker at once, and no piece is decoded into a str of its own to be copied
// again. False when some piece did not decode (see decode_into).
template <class Unit>
bool fill(std::string_view text, const TextShape& shape, Unit* characters) {
    const auto pieces = pieces_of(text, shape.share_characters.size());
    if (!pieces) {
        return false;
    }
    std::vector<std::size_t> firsts(pieces->size() + 1, 0);
    for (std::size_t piece = 0; piece < pieces->size(); ++piece) {
        firsts[piece + 1] = firsts[piece] + shape.share_characters[piece];
    }
    if (firsts.back() != shape.characters) {
        return false;
    }
    std::atomic<bool> decoded{true};
    {
        const cpython::ReleasedLock released;
        platform::workers::for_each_index(pieces->size(), [&](std::size_t piece) {
            Unit* const out = characters + firsts[piece];
            const std::size_t count = firsts[piece + 1] - firsts[piece];
            (void)platform::pages::back_before_writing(out, count * sizeof(Unit));
            if (decoded.load(std::memory_order_relaxed) &&
                !decode_into((*pieces)[piece], out, count)) {
                decoded.store(false, std::memory_order_relaxed);
            }
        });
    }
    return decoded.load();
}

// A long text in one str of the width its widest character needs, written once. Python's decoder
// would write a mostly ASCII text into a buffer of one byte a character and, at its first wider
// character, copy all of it into a buffer of the wider kind (and again at the next width), all on
// the calling thread. Here the str is made at that width with room for every character (which
// puts a text of megabytes alone in a mapping of its own, asked for large pages where whole ones
// lie among its characters) and written in place by the workers (see fill), where the running
// interpreter allows it (platform/cpython/str_in_place.hpp). The width is right for the text when
// every piece decodes. A text that does not decode, or an interpreter where the characters cannot
// be written in place, is left to Python's decoder, which raises the error of an invalid text.
template <class Unit>
PyObject* long_text(std::string_view text, const TextShape& shape, Py_UCS4 placeholder,
                    const cpython::InterpreterBuild& build) {
    cpython::StrInPlace<Unit> made =
        cpython::new_str_in_place<Unit>(shape.characters, placeholder, build);
    if (!made.str) {
        return PyErr_Occurred() ? nullptr : decoded_text(text);
    }
    platform::pages::ask_for_large_pages(made.characters, shape.characters * sizeof(Unit));
    if (!fill(text, shape, made.characters)) {
        made.str = cpython::OwnedRef();
        return decoded_text(text);
    }
    return made.str.release();
}

PyObject* long_text(std::string_view text, const TextShape& shape,
                    const cpython::InterpreterBuild& build) {
    const Placeholder placeholder = placeholder_for(shape.widest);
    switch (placeholder.width) {
        case 1:
            return long_text<std::uint8_t>(text, shape, placeholder.character, build);
        case 2:
            return long_text<std::uint16_t>(text, shape, placeholder.character, build);
        default:
            return long_text<std::uint32_t>(text, shape, placeholder.character, build);
    }
}

}  // namespace

TextShape text_shape(std::string_view text) {
    TextShape shape{0, 0, std::vector<std::size_t>((text.size() + kShare - 1) / kShare)};
    std::vector<unsigned char> widest(shape.share_characters.size(), 0);
    const auto look = [&](std::size_t share) {
        const TextShape found = shape_of(text.substr(share * kShare, kShare));
        widest[share] = found.widest;
        shape.share_characters[share] = found.characters;
    };
    // Long texts are looked at side by side on the worker pool.
    if (shape.share_characters.size() > 1) {
        platform::workers::for_each_index(shape.share_characters.size(), look);
    } else if (!text.empty()) {
        look(0);
    }
    for (std::size_t share = 0; share < widest.size(); ++share) {
        shape.widest = std::max(shape.widest, widest[share]);
        shape.characters += shape.share_characters[share];
    }
    return shape;
}

PyObject* text_to_python(std::string_view text) {
    if (text.size() < kLongText) {
        return decoded_text(text);
    }
    // Found on the worker pool, which nothing waits for while it holds the interpreter lock.
    TextShape shape;
    {
        const cpython::ReleasedLock released;
        shape = text_shape(text);
    }
    return long_text(text, shape, cpython::running_build());
}

PyObject* text_to_python(std::string_view text, const TextShape& shape) {
    return text_to_python(text, shape, cpython::running_build());
}

PyObject* text_to_python(std::string_view text, const TextShape& shape,
                         const cpython::InterpreterBuild& build) {
    return text.size() < kLongText ? decoded_text(text) : long_text(text, shape, build);
}

bool canonical_from_python(PyObject* object, CanonicalValue& out) {
    return from_python(object, out, native::cache::kMaximumPayloadDepth);
}

PyObject* value_to_python(const CanonicalValue& value) {
    PayloadObjects objects;
    return objects.build(value);
}

PyObject* values_to_python(const std::vector<CanonicalValue>& values) {
    PayloadObjects objects;
    return list_to_python(values, [&](const CanonicalValue& value) { return objects.build(value); });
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
