#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tovra::testing_support {

// A directory tree made for one test and removed with it. The root is canonical, so expected
// canonical paths can be written from it.
class TemporaryTree {
  public:
    explicit TemporaryTree(std::string_view label) {
        static std::atomic<int> counter{0};
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's name holds a slash ("Name/kernel"): kept, it would make the root
        // a folder inside a folder that nobody removes.
        std::string name = test != nullptr ? test->name() : "";
        std::replace(name.begin(), name.end(), '/', '.');
        root_ = std::filesystem::canonical(std::filesystem::temp_directory_path()) /
                ("tovra-" + std::string(label) + "-" + std::to_string(::getpid()) + "-" + name +
                 "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    TemporaryTree(const TemporaryTree&) = delete;
    TemporaryTree& operator=(const TemporaryTree&) = delete;
    ~TemporaryTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& root() const { return root_; }
    std::string path(std::string_view relative = {}) const {
        return relative.empty() ? root_.string() : (root_ / relative).string();
    }

    // A regular file (its folders created as needed).
    void file(std::string_view relative, std::string_view content = {}) const {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << content;
    }
    void directory(std::string_view relative) const {
        std::filesystem::create_directories(root_ / relative);
    }
    // A symbolic link at `relative` holding `target` as written.
    void link(std::string_view target, std::string_view relative) const {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::filesystem::create_symlink(std::filesystem::path(target), root_ / relative);
    }
    void fifo(std::string_view relative) const {
        ASSERT_EQ(::mkfifo(path(relative).c_str(), 0600), 0);
    }

  private:
    std::filesystem::path root_;
};

}  // namespace tovra::testing_support
