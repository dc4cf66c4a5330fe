#pragma once

#include <string>
#include <vector>

#include "facts/program/program_handle.hpp"

namespace tovra::native::rules::engine {

// Another parsed file of the project.
struct NativeProjectModule {
    std::string path;   // as the front end names the file
    std::string scope;  // "root", "test", "tooling", ...
    std::vector<std::string> module_parts;  // the dotted module name's parts, package included
    // Shared with the batch, and with the request when the file is also one.
    facts::program::ProgramHandle program;
};

// The project as the rules of one batch see it, lent read-only to every evaluation. It has no
// index: a rule looking for a module scans `modules` in order.
struct NativeProjectPlane {
    // In the front end's order, without the files whose source did not parse.
    std::vector<NativeProjectModule> modules;
    std::vector<std::string> entrypoint_modules;
};

}  // namespace tovra::native::rules::engine
