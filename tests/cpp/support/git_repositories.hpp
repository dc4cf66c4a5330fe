#pragma once

// Helpers for tests that build file trees and Git repositories and ask the git command line
// about them.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tovra::testing {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed again at the end.
class TemporaryDirectory {
  public:
    explicit TemporaryDirectory(const std::string& label) {
        std::string pattern = (fs::temp_directory_path() / ("tovra-" + label + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        // Canonical, so that paths compare equal to those Git reports.
        path_ = fs::canonical(pattern);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Writes a file, creating the folders above it.
inline void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << content;
    if (!stream) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

struct CommandOutput {
    int status = -1;  // the exit status, -1 when the command did not exit normally
    std::string output;
    std::string errors;
};

inline std::string read_whole_file(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Runs a program found on PATH in `folder` with the given standard input and returns its
// standard output and standard error.
inline CommandOutput run_command(const std::vector<std::string>& arguments, const fs::path& folder,
                                 const std::string& input = "") {
    const std::string tag = std::to_string(::getpid());
    const fs::path input_file = fs::temp_directory_path() / ("tovra-command-input-" + tag);
    const fs::path error_file = fs::temp_directory_path() / ("tovra-command-errors-" + tag);
    write_file(input_file, input);
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    CommandOutput result;
    char buffer[1 << 16];
    for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0) {
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipe_ends[0]);
    fs::remove(input_file);
    result.errors = read_whole_file(error_file);
    fs::remove(error_file);
    if (spawned != 0) {
        throw std::runtime_error("cannot run " + arguments.front());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Runs git in `folder` and fails the test run when git fails.
inline std::string git(const fs::path& folder, std::vector<std::string> arguments,
                       const std::string& input = "") {
    arguments.insert(arguments.begin(), "git");
    const CommandOutput result = run_command(arguments, folder, input);
    if (result.status != 0) {
        std::string command;
        for (const std::string& argument : arguments) {
            command += argument + " ";
        }
        throw std::runtime_error("failed: " + command + "in " + folder.string() + ": " +
                                 result.errors);
    }
    return result.output;
}

// Gives the process (and every git it runs) a private, empty home and a fixed identity, so that
// no user setting changes what the tests see. Call before the Git library is first used.
inline void isolate_git_environment(const fs::path& home) {
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    for (const char* name :
         {"XDG_CONFIG_HOME", "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_COMMON_DIR",
          "GIT_CONFIG", "GIT_CONFIG_GLOBAL", "GIT_CONFIG_PARAMETERS", "GIT_CEILING_DIRECTORIES"}) {
        ::unsetenv(name);
    }
    ::setenv("GIT_AUTHOR_NAME", "Tovra Tests", 1);
    ::setenv("GIT_AUTHOR_EMAIL", "tests@tovra.invalid", 1);
    ::setenv("GIT_COMMITTER_NAME", "Tovra Tests", 1);
    ::setenv("GIT_COMMITTER_EMAIL", "tests@tovra.invalid", 1);
}

}  // namespace tovra::testing
