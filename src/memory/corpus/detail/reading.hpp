#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "memory/source/models.hpp"
#include "platform/files/directory.hpp"

namespace tovra::memory::corpus::detail {

// The folders that hold the discovered documents of one load, each opened once, and the bytes of
// each document read again through its folder the way discovery read them: from the repository
// root down through the folders of its repository-relative path, following no link on the way,
// and only when it is (still) a regular file; a FIFO or device is never waited on.
class DocumentFolders {
  public:
    // Notes the folder of every document (documents of one folder share it); opens none.
    explicit DocumentFolders(std::span<const source::DiscoveredDocument> documents);

    // The number of distinct folders.
    std::size_t size() const { return folders_.size(); }

    // Opens the folder with the number; each number once, from any thread.
    void open(std::size_t folder);

    // The bytes of the document at the position given to the constructor, once its folder is
    // open; nothing when it cannot be read.
    std::optional<std::string> read(std::size_t position,
                                    const source::DiscoveredDocument& document) const;

  private:
    struct Folder {
        std::size_t root = 0;  // among `roots_`
        std::string below;     // the folder's path below it, "" for the root itself
        std::optional<platform::files::Directory> directory;
    };

    // The repository roots that discovery joined the paths to, each opened once.
    std::vector<std::optional<platform::files::Directory>> roots_;
    std::vector<Folder> folders_;
    std::vector<std::size_t> folder_of_;  // per document; none (-1) for a record made by hand
};

}  // namespace tovra::memory::corpus::detail
