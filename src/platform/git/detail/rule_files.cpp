/*
 * Locates ignore files and reads them into pattern lists. The global file's path comes from the
 * configuration or, failing that, the environment. A folder's own file is reached by opening one
 * folder after another from the top of the work tree. Both readers treat a missing file as an
 * empty list, but only the folder reader reports other system errors.
 */
#include "platform/git/detail/rule_files.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/files/directory.hpp"
#include "platform/files/read_file.hpp"

namespace tovra::platform::git::detail {
namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> home_of(const std::string& user) {
    if (user.empty()) {
        return environment("HOME");
    }
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // The system's figure is only a hint and may be missing, so the buffer doubles for as long as
    // the entry does not fit.
    while (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    // An unknown user and a failed lookup both leave `found` null. Otherwise pw_dir points into
    // `buffer`, so it is copied before the buffer goes.
    if (found == nullptr || found->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

// "~/x" and "~user/x" as Git expands them in path settings.
std::optional<std::string> expanded(const std::string& value) {
    if (value.empty() || value.front() != '~') {
        return value;
    }
    // "~bob/x" splits at 4 into the user "bob" and the rest "/x". "~/x" gives an empty user, which
    // stands for HOME, and without a "/" everything after "~" is the user.
    const std::size_t slash = value.find('/');
    const std::string user =
        value.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const auto home = home_of(user);
    if (!home) {
        return std::nullopt;
    }
    return *home + (slash == std::string::npos ? "" : value.substr(slash));
}

}  // namespace

std::optional<std::string> global_excludes_path(const ExcludeConfiguration& configuration,
                                                const std::optional<std::string>& work_tree) {
    if (configuration.excludes_file) {
        auto path = expanded(*configuration.excludes_file);
        // An empty setting or an unknown user ends the search here: the default locations apply
        // only when nothing is set.
        if (!path || path->empty()) {
            return std::nullopt;
        }
        if (path->front() != '/') {
            if (!work_tree) {
                return std::nullopt;
            }
            return *work_tree + "/" + *path;
        }
        return path;
    }
    if (const auto config_home = environment("XDG_CONFIG_HOME");
        config_home && !config_home->empty()) {
        return *config_home + "/git/ignore";
    }
    if (const auto home = environment("HOME")) {
        return *home + "/.config/git/ignore";
    }
    return std::nullopt;
}

PatternList read_outside_rules(const std::string& path) {
    auto content = files::read_regular_file(path, files::Links::follow);
    return parse_pattern_file(content.value_or(std::string()), "", path);
}

result::Result<PatternList, std::string> read_folder_rules(const std::string& work_tree,
                                                           const std::string& folder) {
    auto directory = files::Directory::open(work_tree);
    std::size_t start = 0;
    // For "a/b" this opens "a", then "b" inside it, and stops at the first failure. An empty
    // `folder` skips the loop and leaves the top itself open.
    while (directory.ok() && start < folder.size()) {
        const std::size_t end = std::min(folder.find('/', start), folder.size());
        directory = directory.value().open_directory(folder.substr(start, end - start));
        start = end + 1;
    }
    const std::string source =
        work_tree + "/" + (folder.empty() ? "" : folder + "/") + ".gitignore";
    if (!directory && directory.error().code == ENOENT) {
        return parse_pattern_file("", folder, source);  // no folder, no ignore file
    }
    if (!directory) {
        return result::failure("cannot open folder of " + source + ": " + directory.error().text());
    }
    auto content = directory.value().read_regular_file(".gitignore");
    if (!content) {
        const files::ReadFailure& failure = content.error();
        const int code = failure.error.code;
        // Other failures fall through to an empty list, so the lookup goes on with the rules of
        // the folders above.
        if (failure.kind == files::ReadFailureKind::system && code != ENOENT && code != ENOTDIR) {
            return result::failure("cannot read " + source + ": " + failure.error.text());
        }
        return parse_pattern_file("", folder, source);
    }
    return parse_pattern_file(content.value().bytes, folder, source);
}

}  // namespace tovra::platform::git::detail
