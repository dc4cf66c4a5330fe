#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result/result.hpp"

struct git_repository;
struct git_index;

namespace tovra::platform::git {

// The index (staging area) of a repository.
class Index {
  public:
    // Whether the index holds an entry for the path, relative to the top of the work tree and
    // "/"-separated, at any stage (an unmerged path is tracked as well).
    bool contains(const std::string& path) const;

  private:
    friend class Repository;
    struct Release {
        void operator()(git_index* index) const;
    };
    explicit Index(git_index* index) : index_(index) {}

    std::unique_ptr<git_index, Release> index_;
};

// What the configuration says about ignore rules.
struct ExcludeConfiguration {
    std::optional<std::string> excludes_file;  // core.excludesFile as written, when set
    bool ignore_case = false;                  // core.ignoreCase
};

// An opened Git repository.
class Repository {
  public:
    // The repository that holds the folder `path`, searched from that folder up through its
    // parents as Git does (not across file systems). The error is the Git library's text.
    static result::Result<Repository, std::string> discover(const std::string& path);

    // The absolute, link-free path of the work tree, without a trailing "/"; nothing for a bare
    // repository.
    const std::optional<std::string>& work_tree() const { return work_tree_; }
    // The common Git folder (for a linked work tree, that of the main repository).
    const std::string& common_directory() const { return common_directory_; }

    // The index; an empty one when the repository has none yet.
    result::Result<Index, std::string> index() const;

    // The ignore settings of the repository's configuration (system, global and local).
    result::Result<ExcludeConfiguration, std::string> exclude_configuration() const;

  private:
    struct Release {
        void operator()(git_repository* repository) const;
    };
    explicit Repository(git_repository* repository);

    std::unique_ptr<git_repository, Release> repository_;
    std::optional<std::string> work_tree_;
    std::string common_directory_;
};

}  // namespace tovra::platform::git
