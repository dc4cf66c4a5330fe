#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "native/rules/layout_paths/project_tree.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::native::rules::layout_paths::testing {

// A project root on a temporary tree, and the paths below it written relative to it.
class LayoutFixture {
  public:
    LayoutFixture() : disk_("layout"), project_(disk_.path("project")) {
        disk_.directory("project");
    }

    const testing_support::TemporaryTree& disk() const { return disk_; }
    ProjectTree tree() const { return ProjectTree(project_.string()); }
    std::filesystem::path at(const std::string& relative) const { return project_ / relative; }
    void file(const std::string& relative) const { disk_.file("project/" + relative, "x = 1\n"); }
    void folder(const std::string& relative) const { disk_.directory("project/" + relative); }
    void link(const std::string& target, const std::string& relative) const {
        disk_.link(target, "project/" + relative);
    }

    // The paths relative to the project root, in their order.
    std::vector<std::string> relative(const std::vector<std::filesystem::path>& paths) const {
        std::vector<std::string> texts;
        for (const auto& path : paths) {
            texts.push_back(path.lexically_relative(project_).string());
        }
        return texts;
    }

  private:
    testing_support::TemporaryTree disk_;
    std::filesystem::path project_;
};

}  // namespace tovra::native::rules::layout_paths::testing
