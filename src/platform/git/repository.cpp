/*
 * Wraps the Git library's repository, index and configuration handles and turns its error codes
 * into results with a message. A Repository is opened from a path and copies the folder names it
 * needs; the index and the settings are fetched through it on request. The library keeps its last
 * error per thread, so the text is copied before a later failure can replace it.
 */
#include "platform/git/repository.hpp"

#include <git2.h>

#include "platform/git/detail/library.hpp"

namespace tovra::platform::git {
namespace {

std::string without_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

struct ReleaseConfig {
    void operator()(git_config* config) const { git_config_free(config); }
};

}  // namespace

void Index::Release::operator()(git_index* index) const {
    git_index_free(index);
}

bool Index::contains(const std::string& path) const {
    return git_index_find(nullptr, index_.get(), path.c_str()) == 0;
}

void Repository::Release::operator()(git_repository* repository) const {
    git_repository_free(repository);
}

Repository::Repository(git_repository* repository) : repository_(repository) {
    // A bare repository has no work tree, and work_tree_ then stays unset.
    if (const char* work_tree = git_repository_workdir(repository)) {
        work_tree_ = without_trailing_slash(work_tree);
    }
    common_directory_ = without_trailing_slash(git_repository_commondir(repository));
}

result::Result<Repository, std::string> Repository::discover(const std::string& path) {
    detail::ensure_library();
    git_repository* repository = nullptr;
    // With no flags set, the search goes on upwards through the parent folders, so `path` may lie
    // deep inside the work tree.
    if (git_repository_open_ext(&repository, path.c_str(), 0, nullptr) != 0) {
        return result::failure(detail::last_error_text());
    }
    return Repository(repository);
}

result::Result<Index, std::string> Repository::index() const {
    git_index* index = nullptr;
    if (git_repository_index(&index, repository_.get()) != 0) {
        return result::failure(detail::last_error_text());
    }
    return Index(index);
}

result::Result<ExcludeConfiguration, std::string> Repository::exclude_configuration() const {
    git_config* raw = nullptr;
    // A snapshot makes both values below come from the same state of the configuration.
    if (git_repository_config_snapshot(&raw, repository_.get()) != 0) {
        return result::failure(detail::last_error_text());
    }
    const std::unique_ptr<git_config, ReleaseConfig> config(raw);
    ExcludeConfiguration settings;
    git_buf value = GIT_BUF_INIT;
    const int found = git_config_get_string_buf(&value, config.get(), "core.excludesfile");
    if (found == 0) {
        settings.excludes_file = std::string(value.ptr, value.size);
    }
    git_buf_dispose(&value);
    // A missing key is no error: excludes_file stays unset, which callers can tell from a key set
    // to an empty value.
    if (found != 0 && found != GIT_ENOTFOUND) {
        return result::failure(detail::last_error_text());
    }
    int ignore_case = 0;
    const int case_found = git_config_get_bool(&ignore_case, config.get(), "core.ignorecase");
    if (case_found != 0 && case_found != GIT_ENOTFOUND) {
        return result::failure(detail::last_error_text());
    }
    settings.ignore_case = case_found == 0 && ignore_case != 0;
    return settings;
}

}  // namespace tovra::platform::git
