#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::platform::cpython {

// A new str whose characters the module writes itself, in place, on any thread: a text of tens of
// megabytes is then written once, at its final width, by the workers, instead of by Python's
// decoder on the calling thread, which also copies it again each time it meets a wider character.
//
// The stable ABI offers no such str: a str is written through it one character at a time
// (PyUnicode_WriteChar), and nothing tells where its characters lie. What this relies on, beyond
// the API, is how CPython 3.12 and 3.13 lay out a str in their default builds, as their headers
// declare it: a str made by PyUnicode_Resize is compact, its characters stored right after its
// head (PyASCIIObject for a str of ASCII, PyCompactUnicodeObject for any other) as units of one,
// two or four bytes; and a str that only its maker holds, with no hash computed, is nobody else's
// to read or to cache anything of. It is done only on those versions (writes_str_in_place), so no
// other layout is ever read. Even there, before the characters are handed out, two probes are
// written through the API and read back where the characters should lie: only bytes just written
// are read. When the layout is not as assumed, the probes are not found and the caller is told
// to build its str the ordinary way; were the place of the characters somewhere else inside the
// object on a version where the probes still matched, the str would come out wrong, which is why
// the list of versions grows only once a version's headers are read.

// What the in-place writing depends on in an interpreter: its version (as Py_Version: 0x030D00F0
// for 3.13.0) and whether it is a free-threaded build, whose objects have another head.
struct InterpreterBuild {
    unsigned long version = 0;
    bool free_threaded = false;
};

// The interpreter this process runs; read once. The interpreter lock must be held.
InterpreterBuild running_build();

// Whether the layout above holds for `build`: CPython 3.12 and 3.13, not free-threaded.
bool writes_str_in_place(const InterpreterBuild& build) noexcept;

// A str of `length` characters and the place of its characters, `Unit` each (one, two or four
// bytes). `widest` is a character as wide as the widest the str will hold: it decides the str's
// kind (ASCII, Latin-1, two or four bytes a character), which Unit must match. Every character is
// then the caller's to write, each at most as wide as the kind, before the str goes anywhere;
// the first ones hold a probe until then. No str (and no Python error) when `build` is not one
// where this is proven, when the probes are not found, or for fewer than kProbeLength characters
// or a Unit that does not match; no str with the Python error set when Python failed.
template <class Unit>
struct StrInPlace {
    OwnedRef str;
    Unit* characters = nullptr;
};
template <class Unit>
StrInPlace<Unit> new_str_in_place(std::size_t length, Py_UCS4 widest,
                                  const InterpreterBuild& build);

inline constexpr std::size_t kProbeLength = 8;

extern template StrInPlace<std::uint8_t> new_str_in_place(std::size_t, Py_UCS4,
                                                          const InterpreterBuild&);
extern template StrInPlace<std::uint16_t> new_str_in_place(std::size_t, Py_UCS4,
                                                           const InterpreterBuild&);
extern template StrInPlace<std::uint32_t> new_str_in_place(std::size_t, Py_UCS4,
                                                           const InterpreterBuild&);

}  // namespace tovra::platform::cpython
