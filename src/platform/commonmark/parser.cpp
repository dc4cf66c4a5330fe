#include "platform/commonmark/parser.hpp"

#include <limits>
#include <optional>

#include "platform/commonmark/detail/block_parser.hpp"
#include "platform/commonmark/detail/event_walker.hpp"

namespace tovra::platform::commonmark {

namespace detail {

struct ParserState {
    ParserState(std::string_view source, const Options& options) : text(clamp(source)) {
        BlockParser(text, options, tree, definitions, arena).parse();
        walker.emplace(text, options, tree, definitions, arena);
    }

    static std::string_view clamp(std::string_view source) {
        constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max() - 1;
        return source.size() > kLimit ? source.substr(0, kLimit) : source;
    }

    std::string_view text;
    BlockTree tree;
    Definitions definitions;
    TextArena arena;
    std::optional<EventWalker> walker;
};

}  // namespace detail

Parser::Parser(std::string_view text, Options options)
    : state_(std::make_unique<detail::ParserState>(text, options)) {}

Parser::~Parser() = default;
Parser::Parser(Parser&&) noexcept = default;
Parser& Parser::operator=(Parser&&) noexcept = default;

const Event* Parser::next() {
    return state_->walker->next();
}

}  // namespace tovra::platform::commonmark
