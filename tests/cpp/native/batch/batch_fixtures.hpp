#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "native/batch/execution_batch.hpp"

namespace tovra::native::batch::testing {

// A request over the source that selects the codes, for the file at the path.
inline RequestInput request(std::string_view source, std::vector<std::string> codes,
                            std::string path = "src/pkg/m.py") {
    RequestInput input{source, std::move(codes), {}};
    input.context.scope = "root";
    input.context.path = std::move(path);
    return input;
}

inline ProjectFileInput project_file(std::string path, std::string_view source) {
    return ProjectFileInput{std::move(path), "root", {"pkg", "m"}, source};
}

}  // namespace tovra::native::batch::testing
