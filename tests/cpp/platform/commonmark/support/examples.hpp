#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovra::platform::commonmark::testing {

// One conformance example: markdown in, HTML expected out. Tabs written as "→" are already
// turned back into tabs.
struct Example {
    std::string file;
    int number = 0;  // 1-based position in its file
    std::string section;
    std::string flag;  // the opening line's suffix after "example_" ("deflists", ...), or empty
    std::string markdown;
    std::string html;
};

// The conformance data beside these tests (data/, see its README).
std::filesystem::path markdown_testdata();

// Examples of a file in the CommonMark example format (32 backticks and "example", the
// markdown, a line ".", the HTML, 32 backticks); disabled examples are left out.
std::vector<Example> read_example_file(const std::filesystem::path& path);

// The CommonMark conformance examples of a JSON example file.
std::vector<Example> read_commonmark_json(const std::filesystem::path& path);

// The GFM examples of one section of gfm-0.29-tests.json.
std::vector<Example> read_gfm_section(const std::filesystem::path& path,
                                      const std::string& section);

}  // namespace tovra::platform::commonmark::testing
