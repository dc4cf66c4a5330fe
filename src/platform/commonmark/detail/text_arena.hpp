#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tovra::platform::commonmark::detail {

// Owns the texts a parser produces that are not slices of its input (decoded escapes and
// character references, joined lines). Stored texts never move, so views into them stay valid
// as long as the arena.
class TextArena {
  public:
    std::string_view store(std::string_view text);
    // Drops every stored text; one block is kept for the texts stored next.
    void clear();

  private:
    static constexpr std::size_t kBlockSize = 4096;
    // Blocks of kBlockSize bytes, and the texts too large to share one.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<char[]>> large_;
    std::unique_ptr<char[]> kept_;
    char* free_ = nullptr;
    std::size_t free_size_ = 0;
};

}  // namespace tovra::platform::commonmark::detail
