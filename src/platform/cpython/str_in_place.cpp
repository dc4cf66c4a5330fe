#include "platform/cpython/str_in_place.hpp"

#include <array>
#include <cstring>
#include <string_view>

namespace tovra::platform::cpython {
namespace {

// The head of a compact str in CPython 3.12 and 3.13, default builds (PyASCIIObject), and the
// fields that follow it in a str that is not ASCII (PyCompactUnicodeObject).
struct AsciiHead {
    Py_ssize_t reference_count;
    void* type;
    Py_ssize_t length;
    Py_hash_t hash;
    std::uint32_t state;
};
struct CompactHead {
    AsciiHead ascii;
    Py_ssize_t utf8_length;
    char* utf8;
};

// Distinct characters that fit a Unit (and an ASCII str, for one byte), written through the API
// at the start of the str in one order and then in the reverse order, so that every unit changes
// between the two: a copy left in the memory by an earlier str cannot match both.
template <class Unit>
constexpr std::array<Py_UCS4, kProbeLength> kProbe = {0x51, 0x0B, 0x6D, 0x27,
                                                      0x3A, 0x7E, 0x15, 0x62};
template <>
constexpr std::array<Py_UCS4, kProbeLength> kProbe<std::uint16_t> = {
    0x2B61, 0xD7A3, 0x0F3C, 0x9E17, 0x4C85, 0xFFFD, 0x0101, 0x7A5E};
template <>
constexpr std::array<Py_UCS4, kProbeLength> kProbe<std::uint32_t> = {
    0x10ABCD, 0xE0100, 0x1F600, 0x10FFFD, 0x2A6D6, 0x10000, 0x3134A, 0x7A5E};

// The bytes a character of the str's kind takes: 1 up to U+00FF, 2 up to U+FFFF, else 4.
std::size_t unit_bytes(Py_UCS4 widest) noexcept {
    return widest <= 0xFF ? 1 : widest <= 0xFFFF ? 2 : 4;
}

// Writes the probe through the API, first to last (or last to first with `reversed`), and
// tells whether it then lies at `characters`: only those bytes are read. False with the Python
// error set when writing failed.
template <class Unit>
bool probe_found(PyObject* str, const Unit* characters, bool reversed) {
    constexpr auto& probe = kProbe<Unit>;
    std::array<Unit, kProbeLength> expected{};
    for (std::size_t i = 0; i < kProbeLength; ++i) {
        const Py_UCS4 character = probe[reversed ? kProbeLength - 1 - i : i];
        if (PyUnicode_WriteChar(str, static_cast<Py_ssize_t>(i), character) < 0) {
            return false;
        }
        expected[i] = static_cast<Unit>(character);
    }
    return std::memcmp(characters, expected.data(), sizeof expected) == 0;
}

}  // namespace

InterpreterBuild running_build() {
    static const InterpreterBuild build = [] {
        // sys.abiflags holds "t" in a free-threaded build; a build that does not say is taken
        // for one, so that nothing is written in place there.
        bool free_threaded = true;
        PyObject* flags = PySys_GetObject("abiflags");  // borrowed
        if (flags != nullptr && PyUnicode_Check(flags)) {
            Py_ssize_t size = 0;
            const char* text = PyUnicode_AsUTF8AndSize(flags, &size);
            if (text != nullptr) {
                free_threaded = std::string_view(text, static_cast<std::size_t>(size)).find('t') !=
                                std::string_view::npos;
            } else {
                PyErr_Clear();
            }
        }
        return InterpreterBuild{Py_Version, free_threaded};
    }();
    return build;
}

bool writes_str_in_place(const InterpreterBuild& build) noexcept {
    const unsigned long minor_version = build.version >> 16;
    return !build.free_threaded && (minor_version == 0x030C || minor_version == 0x030D);
}

template <class Unit>
StrInPlace<Unit> new_str_in_place(std::size_t length, Py_UCS4 widest,
                                  const InterpreterBuild& build) {
    if (!writes_str_in_place(build) || length < kProbeLength || widest > 0x10FFFF ||
        unit_bytes(widest) != sizeof(Unit) ||
        length > static_cast<std::size_t>(PY_SSIZE_T_MAX) / sizeof(Unit)) {
        return {};
    }
    OwnedRef made(PyUnicode_FromOrdinal(static_cast<int>(widest)));
    if (!made) {
        return {};
    }
    PyObject* object = made.release();
    if (PyUnicode_Resize(&object, static_cast<Py_ssize_t>(length)) < 0) {
        Py_XDECREF(object);
        return {};
    }
    made = OwnedRef(object);
    const std::size_t head = widest < 0x80 ? sizeof(AsciiHead) : sizeof(CompactHead);
    auto* const characters =
        reinterpret_cast<Unit*>(reinterpret_cast<unsigned char*>(object) + head);
    if (!probe_found(object, characters, false) || !probe_found(object, characters, true)) {
        return {};
    }
    return {std::move(made), characters};
}

template StrInPlace<std::uint8_t> new_str_in_place(std::size_t, Py_UCS4, const InterpreterBuild&);
template StrInPlace<std::uint16_t> new_str_in_place(std::size_t, Py_UCS4, const InterpreterBuild&);
template StrInPlace<std::uint32_t> new_str_in_place(std::size_t, Py_UCS4, const InterpreterBuild&);

}  // namespace tovra::platform::cpython
