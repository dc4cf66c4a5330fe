// Answers questions about the glob matcher for the oracle scripts, one JSON line in, one line
// out, so that outside implementations can be compared with ours in bulk.
//
//   snapshot_probe glob    in: ["pattern", "path"]    out: 1, 0, or E (not a valid glob)

#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/glob/glob.hpp"

namespace {

using tovra::platform::glob::Glob;

std::string glob_answer(const nlohmann::json& question) {
    const auto glob = Glob::compile(question.at(0).get<std::string>());
    if (!glob) {
        return "E";
    }
    return glob.value().matches(question.at(1).get<std::string>()) ? "1" : "0";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "glob") {
        std::cerr << "usage: snapshot_probe glob\n";
        return 2;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << glob_answer(nlohmann::json::parse(line)) << '\n';
    }
    return 0;
}
