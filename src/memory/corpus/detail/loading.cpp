/*
 * Turns one discovered document and the bytes read for it into a record that is either parsed or
 * carries diagnostics. load_document tests in a fixed order: bytes present, digest, encoding, then
 * title rules. Each of the first three failures returns at once through failed_document, while
 * title problems are gathered together. The only state shared between calls is the constant
 * message table.
 */
#include "memory/corpus/detail/loading.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "memory/markdown/parse.hpp"
#include "platform/digest/sha256.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::corpus::detail {
namespace {

using markdown::MarkdownHeading;
using markdown::ParsedMarkdown;

// Indexed by the numeric value of CorpusDiagnosticKind, so the order must follow the enum:
// missing_title is 3 and picks the fourth text. A new kind needs its message at the matching
// position.
constexpr std::array<std::string_view, 6> kMessages = {
    "document could not be read after discovery", "document content changed after discovery",
    "document content is not valid UTF-8",        "document must have one non-empty H1 title",
    "first authored heading must be H1",          "document must not contain multiple H1 titles",
};

bool is_title_level(const MarkdownHeading& heading) {
    return heading.level == 1;
}

// The title rules, each tested on its own: a non-empty level-1 title, a level-1 first heading,
// and no second level-1 heading.
std::vector<CorpusDiagnosticKind> title_problems(const ParsedMarkdown& parsed) {
    std::vector<CorpusDiagnosticKind> problems;
    if (!parsed.title) {
        problems.push_back(CorpusDiagnosticKind::missing_title);
    }
    // A document without headings skips this rule. With a title and heading levels 2, 1, 1, both
    // this rule and the next one report.
    if (!parsed.headings.empty() && !is_title_level(parsed.headings.front())) {
        problems.push_back(CorpusDiagnosticKind::first_heading_not_title);
    }
    if (std::count_if(parsed.headings.begin(), parsed.headings.end(), is_title_level) >= 2) {
        problems.push_back(CorpusDiagnosticKind::several_titles);
    }
    return problems;
}

}  // namespace

std::string_view message_of(CorpusDiagnosticKind kind) {
    return kMessages[static_cast<std::size_t>(kind)];
}

CorpusDiagnostic diagnostic(const std::string& path, CorpusDiagnosticKind kind) {
    return CorpusDiagnostic{path, std::string(message_of(kind)), kind};
}

LoadedDocument failed_document(source::DiscoveredDocument document, CorpusDiagnosticKind kind) {
    LoadedDocument failed;
    // The path is copied into the diagnostic before the next statement moves the document away.
    failed.diagnostics.push_back(diagnostic(document.repository_relative_path, kind));
    failed.document.document = std::move(document);
    return failed;
}

LoadedDocument load_document(source::DiscoveredDocument document,
                             std::optional<std::string> bytes) {
    if (!bytes) {
        return failed_document(std::move(document), CorpusDiagnosticKind::unreadable);
    }
    // The digest covers the raw bytes and comes before the encoding check, so a file edited into
    // invalid UTF-8 is reported as changed, not as not_utf8.
    if (platform::digest::sha256_hex(*bytes) != document.content_sha256) {
        return failed_document(std::move(document), CorpusDiagnosticKind::changed);
    }
    if (!platform::text::is_valid_utf8(*bytes)) {
        return failed_document(std::move(document), CorpusDiagnosticKind::not_utf8);
    }
    ParsedMarkdown parsed = markdown::parse_owned(std::move(*bytes));
    LoadedDocument loaded;
    for (const CorpusDiagnosticKind kind : title_problems(parsed)) {
        loaded.diagnostics.push_back(diagnostic(document.repository_relative_path, kind));
    }
    if (loaded.diagnostics.empty()) {
        loaded.document.parsed = std::move(parsed);
    }
    // Moved only now because the loop above still reads the document's path.
    loaded.document.document = std::move(document);
    return loaded;
}

}  // namespace tovra::memory::corpus::detail
