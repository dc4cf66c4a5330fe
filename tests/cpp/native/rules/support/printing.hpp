#pragma once

#include <ostream>

#include "native/rules/engine/findings.hpp"

namespace tovra::native::rules::engine {

// How GoogleTest shows a finding in a failure message.
inline void PrintTo(const NativeFaultRow& finding, std::ostream* out) {
    *out << finding.code << "@" << finding.line << ":" << finding.column;
    if (finding.message) {
        *out << " \"" << *finding.message << "\"";
    }
    if (finding.path) {
        *out << " path " << *finding.path;
    }
}

}  // namespace tovra::native::rules::engine
