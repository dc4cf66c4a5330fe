#pragma once

#include <cstdint>

namespace tovra::native::batch {

// How a rule's targets are grouped; each group has one owner.
enum class Anchor : std::uint8_t {
    file,       // every target on its own
    leaf,       // scope, root, domain and subdomain (or none)
    scope,      // scope and root
    domain,     // scope, root and domain
    subdomain,  // scope, root, domain and subdomain
    package,    // the directory of the path
    project,    // everything
    unknown,    // any other name: nobody owns the rule
};

}  // namespace tovra::native::batch
