#pragma once

#include <string>

#include "memory/source/detail/scan.hpp"
#include "platform/files/directory.hpp"

namespace tovra::memory::source::detail {

// Walks the structural folders of the memory tree: ".ai", "_archive", "tasks" with its
// lifecycle folders, "knowledge", "repo" with "notes", "decisions" and "skills". Entries are
// visited in name order, depth first; everything outside the canonical layout is reported.
class RepositoryScanner {
  public:
    explicit RepositoryScanner(DiscoveryScan& scan) : scan_(scan) {}

    // Walks ".ai" below the repository root opened as `root`.
    void scan_memory_folder(const platform::files::Directory& root);

  private:
    void scan_archive(const platform::files::Directory& parent, const SourcePath& path);
    void scan_tasks(const platform::files::Directory& parent, const SourcePath& path,
                    bool archived);
    void scan_knowledge(const platform::files::Directory& parent, const SourcePath& path,
                        bool archived);
    void scan_repo(const platform::files::Directory& parent, const SourcePath& path, bool archived);
    template <class Visit>
    void for_each_entry(const platform::files::Directory& parent, const std::string& name,
                        const SourcePath& path, Visit visit);
    bool is_classified(const platform::files::DirectoryEntry& entry, const SourcePath& path);
    void unknown_entry(const SourcePath& path);

    DiscoveryScan& scan_;
};

}  // namespace tovra::memory::source::detail
