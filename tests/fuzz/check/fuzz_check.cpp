// libFuzzer target: what a check runs on one file that parses. The input is a small project: a
// line "# file: PATH [OPTION...]" starts a file, and the first file (the whole input when it has no
// such line at its start) is the one evaluated, as the batch evaluator evaluates a request: every
// fact family extracted (the positions of its rows checked against the source), then every rule
// code of the catalogue (the Dagster pack's included) over it, with the project's other files that
// parse in the plane. The options of the first file's line set its context: scope=NAME, role=NAME, main (main metrics), entry (entry rules, the module an
// entry point), answer (every question the rules plan answered "true"). Any crash, sanitizer
// report, rule error or malformed finding (a position outside the source, an empty text, a code
// not asked for) is a finding; so is a code that reports otherwise when the codes are asked in
// the reverse order, on a program parsed again (the request's shared work and the fact rows
// must not depend on which rule asked first).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "facts/positions/models.hpp"
#include "facts/program/fact_table.hpp"
#include "facts/program/program_handle.hpp"
#include "native/catalogue/fact_family_names.hpp"
#include "native/catalogue/rule_catalogue.hpp"
#include "native/catalogue/evaluate_core_rules.hpp"
#include "native/questions/plan_project_queries.hpp"

namespace {

namespace engine = tovra::native::rules::engine;
namespace catalogue = tovra::native::catalogue;
using tovra::facts::program::FactFamily;
using tovra::facts::program::kFactFamilyCount;
using tovra::facts::program::ProgramHandle;

constexpr std::string_view kFileLine = "# file:";
constexpr std::string_view kDefaultPath = "shop/defs/assets/orders/daily.py";

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "check fuzz: %s\n", why.c_str());
    std::abort();
}

// One file of the input project and the words of its "# file:" line.
struct InputFile {
    std::string_view source;
    std::vector<std::string_view> words;  // the path first; none without a line
};

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// The files of the input, each from its "# file:" line (kept in its source) to the next.
std::vector<InputFile> split_files(std::string_view input) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < input.size();) {
        if (input.substr(at).starts_with(kFileLine)) {
            starts.push_back(at);
        }
        const std::size_t newline = input.find('\n', at);
        at = newline == std::string_view::npos ? input.size() : newline + 1;
    }
    if (starts.empty() || starts.front() != 0) {
        starts.insert(starts.begin(), 0);
    }
    std::vector<InputFile> files;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : input.size();
        InputFile file{input.substr(starts[i], end - starts[i]), {}};
        if (file.source.starts_with(kFileLine)) {
            const std::string_view line = file.source.substr(0, file.source.find('\n'));
            file.words = words_of(line.substr(kFileLine.size()));
        }
        files.push_back(file);
    }
    return files;
}

std::string path_of(const InputFile& file) {
    return std::string(file.words.empty() ? kDefaultPath : file.words.front());
}

// The dotted module's parts below the package: the path's folders after the first, the file name
// without ".py" last.
std::vector<std::string> module_parts_of(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = path.find('/');
    start = start == std::string_view::npos ? 0 : start + 1;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (parts.back().ends_with(".py")) {
        parts.back().resize(parts.back().size() - 3);
    }
    return parts;
}

// An empty project folder for the rules that look at the disk, removed when the run ends.
char scratch_folder[] = "/tmp/tovra-fuzz-check-XXXXXX";

const std::string& project_root() {
    static const std::string root = [] {
        if (mkdtemp(scratch_folder) == nullptr) {
            fail("no scratch folder");
        }
        std::atexit([] { rmdir(scratch_folder); });
        return std::string(scratch_folder);
    }();
    return root;
}

engine::NativeRuleContext context_of(const InputFile& file) {
    engine::NativeRuleContext context;
    context.scope = "root";
    context.path = path_of(file);
    context.module_parts = module_parts_of(context.path);
    context.package = "shop";
    context.tooling_packages = {"tools"};
    context.configured_roots = {{"root", "shop"}, {"test", "tests"}, {"tooling", "tools"}};
    context.test_scopes = {"test"};
    context.project_root = project_root();
    for (std::size_t i = 1; i < file.words.size(); ++i) {
        const std::string_view word = file.words[i];
        if (word.starts_with("scope=")) {
            context.scope = std::string(word.substr(6));
        } else if (word.starts_with("role=")) {
            context.role = std::string(word.substr(5));
        } else if (word == "main") {
            context.main_metrics_enabled = true;
        } else if (word == "entry") {
            context.entry_rules_enabled = true;
        }
    }
    return context;
}

bool has_word(const InputFile& file, std::string_view word) {
    for (std::size_t i = 1; i < file.words.size(); ++i) {
        if (file.words[i] == word) {
            return true;
        }
    }
    return false;
}

// The byte length of each line of the source, lines broken by line feeds.
std::vector<std::size_t> line_lengths(std::string_view source) {
    std::vector<std::size_t> lengths;
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = source.find('\n', start);
        if (newline == std::string_view::npos) {
            lengths.push_back(source.size() - start);
            return lengths;
        }
        lengths.push_back(newline - start);
        start = newline + 1;
    }
}

void check_findings(const engine::Findings& findings, std::string_view source,
                    const std::vector<std::string>& codes) {
    const std::vector<std::size_t> lengths = line_lengths(source);
    std::size_t next_code = 0;  // findings come grouped by code, in the order asked
    for (const engine::NativeFaultRow& row : findings) {
        while (next_code < codes.size() && codes[next_code] != row.code) {
            ++next_code;
        }
        if (next_code == codes.size()) {
            fail("finding of code " + row.code + " out of the order asked, or not asked for");
        }
        if ((row.message && row.message->empty()) ||
            (row.remediation && row.remediation->empty()) || (row.path && row.path->empty())) {
            fail(row.code + ": an empty text");
        }
        if (row.path || !row.has_position()) {
            continue;  // about another file, or about no place
        }
        if (row.line > lengths.size()) {
            fail(row.code + ": line " + std::to_string(row.line) + " of " +
                 std::to_string(lengths.size()));
        }
        // Columns count bytes, or characters for comments, which are no more than the bytes.
        if (row.column > lengths[row.line - 1]) {
            fail(row.code + ": column " + std::to_string(row.column) + " on line " +
                 std::to_string(row.line) + " of " + std::to_string(lengths[row.line - 1]) +
                 " bytes");
        }
    }
}

// The positions of fact rows: a located range must name its offsets by their own lines and
// columns, inside the source; a row's line and column must lie inside the source.
struct RowCheck {
    std::string_view source;
    std::vector<std::size_t> lengths;
    std::vector<std::size_t> starts;  // byte offset of each line

    void offset(std::uint32_t at, std::uint32_t line, std::uint32_t column, const char* family) const {
        if (at > source.size() || line < 1 || line > starts.size() ||
            starts[line - 1] > at || at - starts[line - 1] != column) {
            fail(std::string(family) + ": offset " + std::to_string(at) + " is not line " +
                 std::to_string(line) + ", column " + std::to_string(column));
        }
    }

    template <class Row>
    void row(const Row& row, const char* family) const {
        if constexpr (std::is_same_v<Row, tovra::facts::positions::SourceRangeRow>) {
            offset(row.start_offset, row.start_line, row.start_column, family);
            offset(row.end_offset, row.end_line, row.end_column, family);
            if (row.start_offset > row.end_offset) {
                fail(std::string(family) + ": a range that ends before it starts");
            }
        } else if constexpr (requires { row.line + row.column; }) {
            if (row.line != 0 && (row.line > lengths.size() ||
                                  row.column > lengths[row.line - 1])) {
                fail(std::string(family) + ": line " + std::to_string(row.line) + ", column " +
                     std::to_string(row.column) + " outside the source");
            }
        }
    }

    template <class Rows>
    void rows(const Rows& rows, const char* family) const {
        if constexpr (std::ranges::input_range<Rows>) {
            for (const auto& each : rows) {
                row(each, family);
            }
        }
    }
};

void check_fact_rows(const ProgramHandle& program) {
    const std::string_view source = program.source();
    RowCheck check{source, line_lengths(source), {0}};
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\n') {
            check.starts.push_back(i + 1);
        }
    }
#define TOVRA_CHECK_ROWS(family, slot, part) check.rows(program.family##_rows(), #family);
    TOVRA_FACT_FAMILIES(TOVRA_CHECK_ROWS)
#undef TOVRA_CHECK_ROWS
}

std::vector<std::string> catalogue_codes(bool reversed) {
    std::vector<std::string> all;
    for (const catalogue::RuleEntry& entry : catalogue::RULE_FACT_FAMILIES) {
        all.emplace_back(entry.code);
    }
    if (reversed) {
        std::reverse(all.begin(), all.end());
    }
    return all;
}

// The findings of one code, in their order.
engine::Findings of_code(const engine::Findings& findings, std::string_view code) {
    engine::Findings own;
    for (const engine::NativeFaultRow& row : findings) {
        if (row.code == code) {
            own.push_back(row);
        }
    }
    return own;
}

// Forces the fact families of the codes and evaluates them, as the batch evaluator does for one
// request.
engine::Findings evaluate(const ProgramHandle& program, const std::vector<std::string>& codes,
                          const engine::NativeRuleContext& context,
                          const engine::NativeProjectPlane& plane) {
    catalogue::force_fact_families(program, codes);
    auto findings = catalogue::evaluate_core_rules(program, codes, context, plane);
    if (!findings) {
        fail("rule error: " + findings.error());
    }
    return std::move(findings).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<InputFile> files = split_files(input);
    engine::NativeProjectPlane plane;
    for (const InputFile& file : files) {
        auto program = ProgramHandle::parse(file.source, 3, 13);
        if (!program) {
            if (&file == &files.front()) {
                return 0;  // refused: nothing runs on it
            }
            continue;
        }
        const std::string path = path_of(file);
        std::vector<std::string> parts = module_parts_of(path);
        parts.insert(parts.begin(), "shop");
        plane.modules.push_back({path, "root", std::move(parts), std::move(program).value()});
    }
    const ProgramHandle program = plane.modules.front().program;
    const InputFile& evaluated = files.front();
    engine::NativeRuleContext context = context_of(evaluated);
    if (has_word(evaluated, "entry")) {
        std::string dotted = "shop";
        for (const std::string& part : module_parts_of(context.path)) {
            dotted += "." + part;
        }
        plane.entrypoint_modules.push_back(dotted);
    }
    static const std::vector<std::string> codes = catalogue_codes(false);
    static const std::vector<std::string> reversed = catalogue_codes(true);
    if (has_word(evaluated, "answer")) {
        for (const engine::NativeProjectQuery& query :
             tovra::native::questions::plan_project_queries(program, codes, context)) {
            context.observations[query.key()] = {"true"};
        }
    }

    for (std::uint8_t family = 0; family < kFactFamilyCount; ++family) {
        program.extract_rows(static_cast<FactFamily>(family));
    }
    check_fact_rows(program);
    const engine::Findings findings = evaluate(program, codes, context, plane);
    check_findings(findings, program.source(), codes);

    auto again = ProgramHandle::parse(evaluated.source, 3, 13);
    if (!again) {
        fail("a source parses once only");
    }
    plane.modules.front().program = std::move(again).value();
    const engine::Findings backwards =
        evaluate(plane.modules.front().program, reversed, context, plane);
    for (const std::string& code : codes) {
        if (of_code(findings, code) != of_code(backwards, code)) {
            fail(code + " reports otherwise when the codes come in reverse order");
        }
    }
    return 0;
}
