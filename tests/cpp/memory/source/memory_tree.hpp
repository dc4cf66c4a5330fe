/*
 * Gives tests a temporary folder in which they place files, folders, links and pipes by relative
 * path, then run the collection on it. Files and folders come first, and discover() reads whatever
 * is on disk at the moment of the call. The building methods are const because they change the
 * disk, not the object.
 */
#pragma once

#include <sys/stat.h>

#include <string>

#include "memory/source/collect_memory_sources.hpp"
#include "support/git_repositories.hpp"

namespace tovra::memory::source {

namespace fs = std::filesystem;

inline const std::string kStamp = "20240101T000000_000000Z";

// A repository root with a memory folder built file by file.
class MemoryTree {
  public:
    explicit MemoryTree(const std::string& label = "memory") : folder_(label) {}

    const fs::path& root() const { return folder_.path(); }
    fs::path at(const std::string& relative) const { return root() / relative; }

    void file(const std::string& relative, const std::string& content = "# Title\n") const {
        tovra::testing::write_file(at(relative), content);
    }
    void folder(const std::string& relative) const { fs::create_directories(at(relative)); }
    // The target is stored as given: a relative one resolves from the link's own folder, and it
    // need not exist.
    void link(const std::string& relative, const fs::path& target) const {
        fs::create_directories(at(relative).parent_path());
        fs::create_symlink(target, at(relative));
    }
    void fifo(const std::string& relative) const {
        fs::create_directories(at(relative).parent_path());
        if (::mkfifo(at(relative).c_str(), 0600) != 0) {
            throw std::runtime_error("mkfifo failed");
        }
    }

    DiscoveryResult discover() const { return collect_memory_sources(root().string()); }

  private:
    tovra::testing::TemporaryDirectory folder_;
};

}  // namespace tovra::memory::source
