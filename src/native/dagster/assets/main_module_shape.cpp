/*
 * Checks a `main.py` that has an `assets.py` beside it among the project's modules; other files
 * yield nothing. Top-level statements are judged first, then the number of `main` functions, and
 * last the signature and the inner functions of each `main`. The last step works on source text
 * through indexes built once and shared by all mains, so its cost does not multiply when a module
 * defines many of them. Those indexes are built only after the early returns.
 */
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "native/dagster/assets/main_module_shape.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "native/dagster/shared/program_facts.hpp"

namespace tovra::native::dagster::assets {
namespace {

using shared::FunctionMetricRow;

// What main may be annotated to return: text found anywhere in its signature.
constexpr std::string_view kMainReturns[] = {"MaterializeResult", "Iterator[", "Generator[",
                                             "NoReturn", "Never"};

// The path of the `assets.py` beside the `main.py` at the path.
std::string sibling_assets(std::string_view path) {
    while (path.ends_with("main.py")) {
        path.remove_suffix(std::string_view("main.py").size());
    }
    // What remains keeps its trailing slash, so `a/main.py` shrinks to `a/` and gives
    // `a/assets.py`.
    return std::string(path) + "assets.py";
}

// Whether some accepted return text occurs in main's signature, with each text found once in
// the whole source beforehand.
class MainReturns {
  public:
    // signatures_ must be initialised before this body runs, as the searched text comes from it.
    explicit MainReturns(const shared::SourceLines& lines) : signatures_(lines) {
        for (const std::string_view text : kMainReturns) {
            starts_.push_back(shared::occurrences(signatures_.joined(), text));
        }
    }

    bool accepted(const FunctionMetricRow& main) const {
        const auto span = signatures_.span(main.line);
        for (std::size_t index = 0; index < std::size(kMainReturns); ++index) {
            // The length of the text is passed with its start offsets so that an occurrence can be
            // tested against the whole span of the signature.
            if (shared::occurs_within(starts_[index], kMainReturns[index].size(), span)) {
                return true;
            }
        }
        return false;
    }

  private:
    shared::SignatureIndex signatures_;
    // Parallel to kMainReturns: the entry at an index holds the occurrences of the text at that
    // index.
    std::vector<std::vector<std::size_t>> starts_;
};

// The lines of the module-level functions, sorted.
std::vector<std::uint32_t> sorted_lines(const std::vector<const FunctionMetricRow*>& functions) {
    std::vector<std::uint32_t> lines;
    lines.reserve(functions.size());
    for (const FunctionMetricRow* function : functions) {
        lines.push_back(function->line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The function rows that a main may define, found by name from the text after each "def " of a
// main's source: the names of the rows that are not on the line of a module-level function, in a
// tree of their bytes, so that a main's source is read once however many rows and mains there are.
class InnerDefinitions {
  public:
    // The lines must be sorted, because they are searched by bisection. The tree starts with one
    // node, the root 0, which carries no name yet.
    InnerDefinitions(const std::vector<FunctionMetricRow>& rows,
                     const std::vector<std::uint32_t>& top_level_lines)
        : names_of_nodes_(1, kNoName) {
        for (std::size_t index = 0; index < rows.size(); ++index) {
            const FunctionMetricRow& row = rows[index];
            if (std::binary_search(top_level_lines.begin(), top_level_lines.end(), row.line)) {
                continue;
            }
            std::uint32_t node = 0;
            for (const char byte : row.name) {
                node = child(node, byte);
            }
            // The first row with a name gives its final node a slot in rows_by_name_; later rows
            // of the same name end at the same node and share that slot.
            if (names_of_nodes_[node] == kNoName) {
                names_of_nodes_[node] = static_cast<std::uint32_t>(rows_by_name_.size());
                rows_by_name_.emplace_back();
            }
            rows_by_name_[names_of_nodes_[node]].emplace_back(row.line, index);
        }
        for (auto& named : rows_by_name_) {
            // Pairs sort by line first, which the search by line in defined_in relies on.
            std::sort(named.begin(), named.end());
        }
    }

    // The indices, ascending, of the rows below the line whose "def <name>" occurs in the text.
    std::vector<std::size_t> defined_in(std::string_view text, std::uint32_t line) const {
        std::vector<std::uint32_t> names;
        constexpr std::string_view kDef = "def ";
        for (std::size_t at = text.find(kDef); at != std::string_view::npos;
             at = text.find(kDef, at + 1)) {
            std::uint32_t node = 0;
            std::size_t next = at + kDef.size();
            while (true) {
                // Checked at each node on the way, not just at the last, because a name that is a
                // prefix of another also occurs in the text. With rows named `load` and
                // `load_all`, the text `def load_all(` records both.
                if (names_of_nodes_[node] != kNoName) {
                    names.push_back(names_of_nodes_[node]);
                }
                // The text may end in the middle of a name, so this must come before text[next] is
                // read.
                if (next == text.size()) {
                    break;
                }
                const auto edge = edges_.find(edge_key(node, text[next]));
                if (edge == edges_.end()) {
                    break;
                }
                node = edge->second;
                ++next;
            }
        }
        // A name can be met after several "def "s. Removing repeats here keeps its rows from being
        // listed twice, since a row belongs to one name only.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        std::vector<std::size_t> found;
        for (const std::uint32_t name : names) {
            const auto& named = rows_by_name_[name];
            auto below = std::upper_bound(
                named.begin(), named.end(), line,
                [](std::uint32_t limit, const auto& entry) { return limit < entry.first; });
            for (; below != named.end(); ++below) {
                found.push_back(below->second);
            }
        }
        // Rows were gathered name by name, so the indices have to be sorted to come out ascending.
        std::sort(found.begin(), found.end());
        return found;
    }

  private:
    // Marks a node where no name ends; it can therefore not serve as a slot number.
    static constexpr std::uint32_t kNoName = std::numeric_limits<std::uint32_t>::max();

    static std::uint64_t edge_key(std::uint32_t node, char byte) {
        // The node fills the bits above the low eight, which hold the byte: node 3 and 'a' (97)
        // give 3 * 256 + 97 = 865. Without the cast to unsigned char, a negative char would be
        // sign-extended over the node's bits.
        return (static_cast<std::uint64_t>(node) << 8) | static_cast<unsigned char>(byte);
    }

    std::uint32_t child(std::uint32_t node, char byte) {
        // The size before the push below is the index the new node will get. If the edge already
        // exists, the proposed number is dropped and the stored one is returned.
        const auto [edge, added] = edges_.try_emplace(
            edge_key(node, byte), static_cast<std::uint32_t>(names_of_nodes_.size()));
        if (added) {
            names_of_nodes_.push_back(kNoName);
        }
        return edge->second;
    }

    std::unordered_map<std::uint64_t, std::uint32_t> edges_;
    // Indexed by node: the slot in rows_by_name_ of the name that ends there, or kNoName.
    std::vector<std::uint32_t> names_of_nodes_;
    // For each name: (line, row index) of its rows, ascending.
    std::vector<std::vector<std::pair<std::uint32_t, std::size_t>>> rows_by_name_;
};

}  // namespace

RuleStatus main_module_shape(const RuleCall& call, Findings& findings) {
    if (!shared::file_name_is(call.context, "main.py")) {
        return {};
    }
    const std::string assets = sibling_assets(call.context.path);
    const auto& modules = call.plane.modules;
    if (std::none_of(modules.begin(), modules.end(),
                     [&](const auto& module) { return module.path == assets; })) {
        return {};
    }
    for (const auto& statement : call.program.declaration_rows().statements) {
        if (!statement.is_import && statement.function_name != "main" &&
            !statement.is_string_expression) {
            findings.push_back(
                rules::engine::location_fault(call.code, statement.line, statement.column));
        }
    }
    const auto top_level = shared::top_level_functions(call.program);
    std::vector<const FunctionMetricRow*> mains;
    std::copy_if(top_level.begin(), top_level.end(), std::back_inserter(mains),
                 [](const FunctionMetricRow* function) { return function->name == "main"; });
    // Having no main and having several are both faults of the path. With several, the checks
    // below still run on each of them.
    if (mains.size() != 1) {
        findings.push_back(shared::path_fault(call.code));
    }
    if (mains.empty()) {
        return {};
    }
    const shared::SourceLines lines(call.program);
    const MainReturns returns(lines);
    const auto& rows = call.program.function_rows().rows;
    // Takes the lines of all top-level functions, not just the mains, so that none of them can be
    // reported as an inner function.
    const InnerDefinitions inner(rows, sorted_lines(top_level));
    const shared::FunctionSourceIndex sources(lines);
    for (const FunctionMetricRow* main : mains) {
        if (!returns.accepted(*main)) {
            findings.push_back(rules::engine::location_fault(call.code, main->line, main->column));
        }
        // Every function defined inside main.
        for (const std::size_t index : inner.defined_in(sources.text(main->line),
                                                        main->line)) {
            // The indices from defined_in refer to this same rows vector, which supplies the
            // position.
            findings.push_back(
                rules::engine::location_fault(call.code, rows[index].line, rows[index].column));
        }
    }
    return {};
}

}  // namespace tovra::native::dagster::assets
