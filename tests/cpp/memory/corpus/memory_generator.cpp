/*
 * Builds a set of linked Markdown documents in memory from a shape and a seed, and writes such a
 * set to disk. The names, folders and slugs of all documents are fixed first, without drawing
 * anything random, so that a document's text can link to documents before and after it. The texts
 * are then made in document order, all drawing from one random generator. The order of the draws
 * is therefore part of the result: one draw more or less changes the links that follow it, in
 * later documents too.
 */
#include "memory_generator.hpp"

#include "memory/markdown/document_generator.hpp"

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace tovra::memory::testing {
namespace {

using markdown::testing::Random;

struct Document {
    std::string identity;
    std::string folder;  // repository-relative
    std::string basename;
    std::string slug;
    bool task = false;
};

// The remainder keeps the fraction at six digits, so 42 gives "20240101T000000_000042Z", and
// numbers a million apart give the same text. The 23 characters fit the buffer with room to spare.
std::string timestamp(std::size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "20240101T000000_%06zuZ", n % 1000000);
    return text;
}

// The order matters: task_document archives only lifecycles from the third on, which keeps
// "not-started" and "in-progress" out of the archive.
constexpr std::array<std::string_view, 5> kLifecycles = {"not-started", "in-progress", "completed",
                                                         "cancelled", "superseded"};

// `n` numbers the document within the whole memory and makes its timestamp distinct; `task_number`
// counts tasks alone and picks lifecycle and slug.
Document task_document(std::size_t n, std::size_t task_number) {
    const std::string_view lifecycle = kLifecycles[task_number % kLifecycles.size()];
    // Tasks 6, 13, 20, 27 and so on are candidates. 6 is "in-progress" (6 % 5 = 1) and stays; 13
    // is "cancelled" (13 % 5 = 3) and is the first one archived.
    const bool archived = task_number % 7 == 6 && task_number % kLifecycles.size() >= 2;
    const std::string slug = "task-" + std::to_string(task_number);
    return {"task:" + timestamp(n),
            std::string(archived ? ".ai/_archive/tasks/" : ".ai/tasks/") + std::string(lifecycle),
            timestamp(n) + "__FEAT-" + slug + ".md", slug, true};
}

// With 50 notes and 30 decisions the shared slugs are "shared-0" and "shared-25". Identity and
// file name still differ, since they also hold the kind and the timestamp of `n`.
Document knowledge_document(std::size_t n, std::size_t number, bool note) {
    // Every 25th note shares its slug with a decision, which makes that slug ambiguous.
    const std::string slug = number % 25 == 0 ? "shared-" + std::to_string(number)
                                              : (note ? "note-" : "adr-") + std::to_string(number);
    return {std::string(note ? "note:" : "decision:") + timestamp(n),
            std::string(".ai/knowledge/repo/") + (note ? "notes" : "decisions"),
            timestamp(n) + (note ? "__NOTE-" : "__ADR-") + slug + ".md", slug, false};
}

// Tasks must come first: content_of picks dependency targets by an index below the number of
// tasks. `n` runs on through the three loops, so a document's index is also its timestamp number.
std::vector<Document> documents_of(const MemoryShape& shape) {
    std::vector<Document> documents;
    std::size_t n = 0;
    for (std::size_t i = 0; i < shape.tasks; ++i) {
        documents.push_back(task_document(n++, i));
    }
    for (std::size_t i = 0; i < shape.notes; ++i) {
        documents.push_back(knowledge_document(n++, i, true));
    }
    for (std::size_t i = 0; i < shape.decisions; ++i) {
        documents.push_back(knowledge_document(n++, i, false));
    }
    return documents;
}

// "../" for every folder of `from` below the common start, then the rest of `to`.
std::string relative_folder(std::string_view from, std::string_view to) {
    std::size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common]) {
        ++common;
    }
    // The comparison went by characters, so it may have stopped inside a folder name; go back to
    // just after a slash. For ".ai/tasks/completed" and ".ai/tasks/cancelled" the common start
    // shrinks from ".ai/tasks/c" to ".ai/tasks/", which gives "../cancelled/".
    while (common > 0 && common < from.size() && from[common - 1] != '/') {
        --common;
    }
    if (common == from.size() && common == to.size()) {
        return "";
    }
    std::string climb;
    // The loop runs one step past the last character because the innermost folder has no slash
    // after it but needs its own "../".
    for (std::size_t i = common; i <= from.size(); ++i) {
        if (i == from.size() || from[i] == '/') {
            climb += "../";
        }
    }
    return climb + std::string(to.substr(common)) + "/";
}

// These go with the headings content_of writes: one "Goals", two "Step", one "^block", and none
// called "missing".
constexpr std::array<std::string_view, 6> kFragments = {"",      "#goals",   "#Goals",
                                                        "#STEP", "#missing", "#^block"};

// One link from `from` to `to`, in a form chosen at random.
std::string link_text(Random& random, const Document& from, const Document& to) {
    // Drawn before the form is known, and also for the forms that leave it out, so each link makes
    // the same two requests to the generator.
    const std::string_view fragment = kFragments[random.below(kFragments.size())];
    switch (random.below(9)) {
        case 0:
            return "[[" + to.identity + std::string(fragment) + "]]";
        case 1:
            return "[see](" + to.folder + "/" + to.basename + std::string(fragment) + ")";
        case 2:
            return "[see](" + relative_folder(from.folder, to.folder) + to.basename +
                   std::string(fragment) + ")";
        case 3:
            return "[[" + to.basename + "]]";
        case 4:
            // Leaves out the ".md" that ends each basename.
            return "[[" + to.basename.substr(0, to.basename.size() - 3) + std::string(fragment) +
                   "]]";
        case 5:
            return "![[" + to.slug + std::string(fragment) + "]]";
        case 6:
            return "<https://example.com/" + to.slug + ">";
        case 7:
            return "[[missing-" + to.slug + "]]";
        default:
            return "[[" + to.slug + std::string(fragment) + "]]";
    }
}

// `self` is the document's index in `documents`, and `tasks` is how many of the first entries are
// tasks.
std::string content_of(Random& random, const std::vector<Document>& documents, std::size_t self,
                       const MemoryShape& shape, std::size_t tasks) {
    const Document& document = documents[self];
    std::string text = "# Document " + document.slug + "\n\nWhat this is about, in a sentence.\n\n";
    text += "## Goals\n\nWhat it is for. #tag-" + std::to_string(self % 10) + "\n\n";
    text += "## Step\n\nThe first step.\n\n## Step\n\nThe second step.\n\n## ^block\n\n";
    if (document.task && tasks > 0) {
        text += "## Relationships\n\n";
        for (std::size_t i = 0; i < shape.dependencies_per_task; ++i) {
            // The target may be the task itself or one already drawn, so self-dependencies and
            // repeated dependencies can occur.
            text += "- depends-on: " + link_text(random, document, documents[random.below(tasks)]) +
                    "\n";
        }
        text += "\n";
    }
    text += "## Links\n\n";
    for (std::size_t i = 0; i < shape.links_per_document; ++i) {
        const Document& to = documents[random.below(documents.size())];
        // Every fourth link, from the first on, gets the "related" label: of 12 links those are 0,
        // 4 and 8.
        text += (i % 4 == 0 ? "- related: " : "- ") + link_text(random, document, to) + "\n";
    }
    return text;
}

}  // namespace

std::vector<GeneratedFile> generate_memory(const MemoryShape& shape, std::uint64_t seed) {
    Random random(seed);
    const std::vector<Document> documents = documents_of(shape);
    std::vector<GeneratedFile> files;
    files.reserve(documents.size());
    for (std::size_t i = 0; i < documents.size(); ++i) {
        files.push_back({documents[i].folder + "/" + documents[i].basename,
                         content_of(random, documents, i, shape, shape.tasks)});
    }
    return files;
}

// Existing folders are kept and existing files replaced. The first file that fails ends the
// writing with an exception, and the files before it stay on disk.
void write_memory(const std::filesystem::path& root, const std::vector<GeneratedFile>& files) {
    for (const GeneratedFile& file : files) {
        const std::filesystem::path path = root / file.path;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream << file.content;
        if (!stream) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }
}

}  // namespace tovra::memory::testing
