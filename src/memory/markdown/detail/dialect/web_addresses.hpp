#pragma once

#include <string_view>
#include <vector>

#include "memory/markdown/detail/dialect/mask.hpp"
#include "memory/markdown/detail/line_index.hpp"
#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown::detail::dialect {

// The bare "http://" and "https://" addresses of the text, in text order. An address starts where
// no alphanumeric, "-", "/" or "_" precedes it, runs to white space or one of "'")<>]} and loses
// trailing ".,!:;?". One that touches a hidden byte is skipped; addresses hide nothing, so an
// address that starts inside another one is found as well, as long as such nested addresses
// copy no more bytes in all than the text holds. Linear in the text's length.
std::vector<MarkdownLink> extract_web_addresses(std::string_view text, const LineIndex& index,
                                                const Mask& mask);

}  // namespace tovra::memory::markdown::detail::dialect
