// Answers questions about the glob matcher and the repository observation index for the oracle
// scripts, so that outside implementations can be compared with ours in bulk.
//
//   snapshot_probe glob          in: one ["pattern", "path"] per line
//                                out: one line each: 1, 0, or E (not a valid glob)
//   snapshot_probe observe ROOT  in: one {"query_path", "kind", "pattern", "recursive"} per line
//                                out: after all queries are read (one index serves them all),
//                                one line each: null or {"dependency_path", "answer"}

#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "facts/snapshot/build_repository_observation_index.hpp"
#include "platform/glob/glob.hpp"

namespace {

namespace snapshot = tovra::facts::snapshot;
using nlohmann::json;
using tovra::platform::glob::Glob;

std::string glob_answer(const json& question) {
    const auto glob = Glob::compile(question.at(0).get<std::string>());
    if (!glob) {
        return "E";
    }
    return glob.value().matches(question.at(1).get<std::string>()) ? "1" : "0";
}

snapshot::RepositoryObservationQuery query_of(const json& object) {
    snapshot::RepositoryObservationQuery query;
    query.query_path = object.at("query_path").get<std::string>();
    query.kind = object.at("kind").get<std::string>();
    if (object.contains("pattern") && !object.at("pattern").is_null()) {
        query.pattern = object.at("pattern").get<std::string>();
    }
    query.recursive = object.value("recursive", false);
    return query;
}

json answer_json(const snapshot::ObservationAnswer& answer) {
    return std::visit(
        [](const auto& value) -> json {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::monostate>) {
                return nullptr;
            } else {
                return value;
            }
        },
        answer);
}

int observe(const std::string& root) {
    std::vector<snapshot::RepositoryObservationQuery> queries;
    std::string line;
    while (std::getline(std::cin, line)) {
        queries.push_back(query_of(json::parse(line)));
    }
    const auto index = snapshot::build_repository_observation_index(root, queries);
    if (!index) {
        std::cerr << "no index for " << root << '\n';
        return 1;
    }
    for (const auto& query : queries) {
        json out = nullptr;
        if (const auto observation = query.observe(*index)) {
            out = {{"dependency_path", observation->dependency_path},
                   {"answer", answer_json(observation->answer)}};
        }
        std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "glob") {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::cout << glob_answer(json::parse(line)) << '\n';
        }
        return 0;
    }
    if (mode == "observe" && argc == 3) {
        return observe(argv[2]);
    }
    std::cerr << "usage: snapshot_probe glob | snapshot_probe observe ROOT\n";
    return 2;
}
