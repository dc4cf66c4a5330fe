#pragma once

#include <cstdint>
#include <string_view>

#include "memory/markdown/models.hpp"

namespace tovra::memory::engine::publication::detail {

// One document of a batch that has parsed content, as the row writers read it.
struct BatchDocument {
    std::string_view identity;
    std::uint64_t key = 0;  // the document's position among all documents of the build
    const markdown::ParsedMarkdown* parsed = nullptr;
};

}  // namespace tovra::memory::engine::publication::detail
