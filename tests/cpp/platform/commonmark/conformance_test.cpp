// The published conformance examples, rendered through the test renderer: CommonMark 0.31.2,
// the GFM extension sections and the extension example files.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <utility>

#include "support/examples.hpp"
#include "support/html_normalizer.hpp"
#include "support/html_renderer.hpp"

namespace tovra::platform::commonmark::testing {
namespace {

// The result of one run. Failures are keyed by example number alone, so a run should cover a
// single example file; a second failure with the same number would be dropped by emplace.
struct Outcome {
    int passed = 0;
    std::map<int, std::string> failures;  // example number -> description
};

// Shows both sides after normalisation, which is the form run compares, so a difference visible
// here is the one that failed the example. The markdown is printed as written.
std::string describe(const Example& example, const std::string& actual) {
    std::ostringstream text;
    text << example.file << " example " << example.number << " (" << example.section << ")\n"
         << "--- markdown\n"
         << example.markdown << "--- expected\n"
         << normalize_html(example.html) << "\n--- actual\n"
         << normalize_html(actual) << "\n";
    return text.str();
}

Outcome run(const std::vector<Example>& examples, const Options& options) {
    Outcome outcome;
    for (const Example& example : examples) {
        const std::string actual = render_html(example.markdown, options);
        // Both sides are normalised, so differences that normalize_html removes do not count as
        // failures.
        if (normalize_html(actual) == normalize_html(example.html)) {
            ++outcome.passed;
        } else {
            outcome.failures.emplace(example.number, describe(example, actual));
        }
    }
    return outcome;
}

// The map is sorted by key, so the descriptions come out in order of example number.
std::string joined(const std::map<int, std::string>& failures) {
    std::string text;
    for (const auto& [number, description] : failures) {
        text += description + "\n";
    }
    return text;
}

// Prints the score even when the test passes, whereas the text streamed into an expectation
// appears only on failure.
void report(const std::string& name, const Outcome& outcome, std::size_t total) {
    std::cout << name << ": " << outcome.passed << "/" << total << " examples pass\n";
}

TEST(Conformance, CommonMarkExamples) {
    const auto data = markdown_testdata();
    const auto examples = read_commonmark_json(data / "commonmark-0.31.2" / "examples.json");
    // A run over an empty list has no failures and would pass, so the count is pinned first.
    ASSERT_EQ(examples.size(), 652u);
    const Outcome outcome = run(examples, Options::commonmark());
    report("CommonMark 0.31.2", outcome, examples.size());
    EXPECT_TRUE(outcome.failures.empty()) << joined(outcome.failures);
}

// The extensions of the memory dialect leave every CommonMark example as it is.
TEST(Conformance, CommonMarkExamplesUnderTheMemoryDialect) {
    const auto data = markdown_testdata();
    const auto examples = read_commonmark_json(data / "commonmark-0.31.2" / "examples.json");
    // The examples and expected HTML are those of the test above and only the options differ. A
    // failure that shows here but not there therefore comes from an extension.
    const Outcome outcome = run(examples, Options::memory_dialect());
    report("CommonMark 0.31.2 (memory dialect)", outcome, examples.size());
    EXPECT_TRUE(outcome.failures.empty()) << joined(outcome.failures);
}

TEST(Conformance, GfmExtensionSections) {
    const auto data = markdown_testdata();
    const auto path = data / "gfm" / "gfm-0.29-tests.json";
    for (const char* section : {"4.10 Tables (extension)", "5.3 Task list items (extension)",
                                "6.5 Strikethrough (extension)"}) {
        const auto examples = read_gfm_section(path, section);
        // The names above must match the sections in the JSON file. One that selects nothing is
        // caught here, since an empty run would pass.
        ASSERT_FALSE(examples.empty()) << section;
        const Outcome outcome = run(examples, Options::memory_dialect());
        report(std::string("GFM ") + section, outcome, examples.size());
        EXPECT_TRUE(outcome.failures.empty()) << joined(outcome.failures);
    }
}

// Autolink literals are off in the dialect: bare addresses stay text, so none of these
// examples may come out as written.
TEST(Conformance, GfmAutolinkLiteralsStayText) {
    const auto data = markdown_testdata();
    const auto examples =
        read_gfm_section(data / "gfm" / "gfm-0.29-tests.json", "6.9 Autolinks (extension)");
    // Zero passes below would also hold for an empty list, so the number of examples is checked
    // first.
    ASSERT_EQ(examples.size(), 14u);
    EXPECT_EQ(run(examples, Options::memory_dialect()).passed, 0);
}

// Extension examples the dialect deliberately does not follow, with the reason.
const std::map<std::pair<std::string, int>, std::string> kDeviations = {
    {{"regression.txt", 100}, "metadata blocks are off: a leading `---` block is markdown"},
    {{"regression.txt", 101}, "metadata blocks are off: a leading `---` block is markdown"},
    {{"regression.txt", 102}, "metadata blocks are off: a leading `---` block is markdown"},
    {{"regression.txt", 195}, "built-in wiki links are off: `[[...]]` is text"},
};

TEST(Conformance, ExtensionExampleFiles) {
    const auto data = markdown_testdata();
    for (const char* file :
         {"blockquotes_tags.txt", "definition_lists.txt", "footnotes.txt", "heading_attrs.txt",
          "regression.txt", "strikethrough.txt", "table.txt"}) {
        const auto examples = read_example_file(data / "extensions" / file);
        ASSERT_FALSE(examples.empty()) << file;
        // Not const, because the listed deviations are taken out of its failures below.
        Outcome outcome = run(examples, Options::memory_dialect());
        int deviations = 0;
        for (const auto& [key, reason] : kDeviations) {
            if (key.first == file) {
                ++deviations;
                // erase returns 1 when the example failed and 0 when it passed, so an entry in
                // kDeviations that is no longer needed fails the test. For regression.txt four
                // failures are removed; the other files have no entries.
                EXPECT_EQ(outcome.failures.erase(key.second), 1u)
                    << file << " example " << key.second
                    << " is listed as a deviation but passes: " << reason;
            }
        }
        // Deviations are not added to the passes: when all is well, passed plus deviations equals
        // the number of examples.
        std::cout << "extensions/" << file << ": " << outcome.passed << "/" << examples.size()
                  << " examples pass, " << deviations << " deliberate deviations\n";
        // Only failures that kDeviations does not list are left by now.
        EXPECT_TRUE(outcome.failures.empty()) << joined(outcome.failures);
    }
}

}  // namespace
}  // namespace tovra::platform::commonmark::testing
