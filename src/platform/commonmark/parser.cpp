/*
 * Runs the block pass over the whole text on construction, then hands out events on demand from a
 * walker over the resulting tree. Both stages share one workspace, borrowed for the parser's
 * lifetime. The source is held as a view, so its bytes must outlive the parser.
 */
#include "platform/commonmark/parser.hpp"

#include <limits>
#include <optional>

#include "platform/commonmark/detail/block_parser.hpp"
#include "platform/commonmark/detail/event_walker.hpp"
#include "platform/commonmark/detail/workspace.hpp"

namespace tovra::platform::commonmark {

namespace detail {

struct ParserState {
    ParserState(std::string_view source, const Options& options)
        : text(clamp(source)), workspace(take_workspace(text.size())) {
        Workspace& work = *workspace;
        BlockParser(text, options, work.tree, work.definitions, work.arena, work.block_lists)
            .parse();
        walker.emplace(text, options, work.tree, work.definitions, work.arena, work.walk_lists);
    }
    ParserState(const ParserState&) = delete;
    ParserState& operator=(const ParserState&) = delete;
    ~ParserState() {
        // The walker refers to lists inside the workspace, so it must go before they are emptied
        // or passed on.
        walker.reset();
        return_workspace(std::move(workspace), text.size());
    }

    static std::string_view clamp(std::string_view source) {
        // Keeps each offset, including the end of the text, within 32 bits.
        constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max() - 1;
        return source.size() > kLimit ? source.substr(0, kLimit) : source;
    }

    std::string_view text;
    std::unique_ptr<Workspace> workspace;
    std::optional<EventWalker> walker;
};

}  // namespace detail

Parser::Parser(std::string_view text, Options options)
    : state_(std::make_unique<detail::ParserState>(text, options)) {}

// Defaulted here because the unique_ptr needs the complete ParserState to delete it.
Parser::~Parser() = default;
Parser::Parser(Parser&&) noexcept = default;
Parser& Parser::operator=(Parser&&) noexcept = default;

const Event* Parser::next() {
    return state_->walker->next();
}

BlockCounts Parser::block_counts() const {
    return state_->walker->block_counts();
}

}  // namespace tovra::platform::commonmark
