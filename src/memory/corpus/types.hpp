#pragma once

#include <cstdint>

namespace tovra::memory::corpus {

// What went wrong while loading one discovered document. The first three end the loading of
// the document; the title problems are found together.
enum class CorpusDiagnosticKind : std::uint8_t {
    unreadable = 0,               // the file could not be read again
    changed = 1,                  // its digest is no longer the discovered one
    not_utf8 = 2,                 // its bytes are not UTF-8 text
    missing_title = 3,            // no non-empty level-1 heading first
    first_heading_not_title = 4,  // the first heading is not of level 1
    several_titles = 5,           // two or more level-1 headings
};

}  // namespace tovra::memory::corpus
