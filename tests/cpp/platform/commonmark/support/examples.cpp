/*
 * Loads conformance examples from a fenced text format and from two JSON layouts into one list
 * type, so tests can loop over them alike. Each reader takes the whole file through read_file()
 * and fills one Example per case, in file order. The text reader and the CommonMark JSON reader
 * pass both sides through with_tabs(), while the GFM reader keeps its strings as they are.
 */
#include "examples.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tovra_test_paths.hpp"

namespace tovra::platform::commonmark::testing {

namespace {

const std::string kFence(32, '`');

// A file that cannot be opened yields an empty string, so read_example_file() then returns no
// examples while the JSON readers throw a parse error.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

std::string with_tabs(std::string text) {
    const std::string arrow = "\xE2\x86\x92";
    for (auto found = text.find(arrow); found != std::string::npos;
         found = text.find(arrow, found)) {
        text.replace(found, arrow.size(), "\t");
    }
    return text;
}

}  // namespace

std::filesystem::path markdown_testdata() {
    return std::filesystem::path(TOVRA_SOURCE_DIR) / "tests/cpp/platform/commonmark/data";
}

std::vector<Example> read_example_file(const std::filesystem::path& path) {
    std::vector<Example> examples;
    std::istringstream lines(read_file(path));
    std::string line;
    std::string section;
    int number = 0;
    while (std::getline(lines, line)) {
        if (line == "<!-- END TESTS -->") {
            break;
        }
        if (line.starts_with("#")) {
            section = line.substr(line.find_first_not_of("# "));
            continue;
        }
        if (!line.starts_with(kFence + " example")) {
            continue;
        }
        Example example;
        example.file = path.filename().string();
        example.section = section;
        example.number = ++number;
        // The 8 is the length of " example", so an opening line ending in " example_deflists"
        // leaves "_deflists" here and "deflists" as the flag.
        const std::string suffix = line.substr(kFence.size() + 8);
        if (suffix.starts_with("_")) {
            example.flag = suffix.substr(1);
        }
        bool in_html = false;
        // The body is consumed here, so a line starting with # inside an example cannot change the
        // section. Just the first "." line splits the two sides; a later one belongs to the HTML.
        while (std::getline(lines, line) && line != kFence) {
            if (!in_html && line == ".") {
                in_html = true;
                continue;
            }
            (in_html ? example.html : example.markdown) += line + "\n";
        }
        example.markdown = with_tabs(example.markdown);
        example.html = with_tabs(example.html);
        examples.push_back(std::move(example));
    }
    return examples;
}

std::vector<Example> read_commonmark_json(const std::filesystem::path& path) {
    std::vector<Example> examples;
    for (const auto& entry : nlohmann::json::parse(read_file(path))) {
        Example example;
        example.file = path.filename().string();
        example.number = entry.at("number").get<int>();
        example.section = entry.at("section").get<std::string>();
        example.markdown = with_tabs(entry.at("markdown").get<std::string>());
        example.html = with_tabs(entry.at("html").get<std::string>());
        examples.push_back(std::move(example));
    }
    return examples;
}

std::vector<Example> read_gfm_section(const std::filesystem::path& path,
                                      const std::string& section) {
    std::vector<Example> examples;
    // Kept in a named variable because the loop walks a reference returned by at(), which could
    // dangle if the parsed document were a temporary.
    const nlohmann::json document = nlohmann::json::parse(read_file(path));
    for (const auto& entry : document.at("testCases")) {
        if (entry.at("section").get<std::string>() != section) {
            continue;
        }
        Example example;
        example.file = "gfm-0.29-tests.json";
        example.number = entry.at("example").get<int>();
        example.section = section;
        example.markdown = entry.at("markdown").get<std::string>();
        example.html = entry.at("html").get<std::string>();
        examples.push_back(std::move(example));
    }
    return examples;
}

}  // namespace tovra::platform::commonmark::testing
