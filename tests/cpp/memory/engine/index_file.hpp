/*
 * Builds a SQLite index file by hand and takes snapshots of a file, so that a test can read an
 * index with known rows and then show that reading changed nothing. The constructor creates the
 * folder, the file and the schema; rows then go in through one open connection until close() ends
 * it and returns the path. Failures inside the row methods are fatal gtest failures, which return
 * only from that method, so the calling test runs on unless it checks for them. FileSnapshot::of
 * is taken before and after the code under test, and the two values are compared with ==.
 */
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/schema/memory_schema.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::testing {

// An index file written by hand: the schema and whatever rows a test adds. Documents need only
// the fields the readers look at; the rest get fixed values.
class IndexFile {
  public:
    explicit IndexFile(std::string path) : path_(std::move(path)) {
        // SQLite creates a missing file but not its missing folders, so these come first.
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
        auto opened = platform::sqlite::Connection::open(
            path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
        if (!opened.ok()) {
            // An ASSERT macro returns from its function and cannot be used in a constructor;
            // throwing also keeps a half-built object from being used.
            throw std::runtime_error("cannot create " + path_);
        }
        connection_ = std::move(opened).value();
        // The synchronous setting cannot be changed inside a transaction, so it precedes BEGIN.
        // One transaction around the schema spares a commit for each of its statements.
        run("PRAGMA synchronous = OFF; BEGIN;");
        run(std::string(schema::memory_schema_sql()));
        run("COMMIT;");
    }

    // A document row; set what the test cares about: Document("note:a").title("A").
    struct Document {
        explicit Document(std::string id) : identity(std::move(id)) {}
        // Each setter assigns its field, then yields *this through the comma operator. Calls can
        // thus be chained on a temporary, which lives until the end of the full expression that
        // passes it to document().
        Document& kind(std::string value) { return artifact_kind = std::move(value), *this; }
        Document& archived() { return archive_state = "archived", *this; }
        Document& at(std::string value) { return path = std::move(value), *this; }
        Document& named(std::string value) { return basename = std::move(value), *this; }
        Document& slugged(std::string value) { return slug = std::move(value), *this; }
        Document& titled(std::string value) { return title = std::move(value), *this; }
        Document& in(std::string value) { return lifecycle = std::move(value), *this; }

        std::string identity;
        std::string artifact_kind = "note";
        std::string archive_state = "active";
        std::string path;  // defaults to a path made from the identity
        // An empty basename or slug is replaced by the identity when the row is written, so an
        // empty value cannot be stored through document().
        std::string basename;
        std::string slug;
        // Left unset, the title and the lifecycle are stored as NULL, which differs from an empty
        // string.
        std::optional<std::string> title;
        std::optional<std::string> lifecycle;
    };

    void document(const Document& document) {
        // The identity "note:a" without a path gives ".ai/note:a.md". The string is a named local
        // because it is bound without a copy and must live until execute().
        const std::string path =
            document.path.empty() ? ".ai/" + document.identity + ".md" : document.path;
        // Parameter ?5 appears twice: the same path serves as the repository path and the
        // filesystem path.
        auto statement = connection_.prepare(
            "INSERT INTO documents (identity, artifact_kind, lifecycle, archive_state, "
            "repository_relative_path, filesystem_path, basename, slug, content_sha256, "
            "byte_size, modified_at_ns, git_tracking, parse_status, diagnostic_count, title) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, 'ab', 1, 1, 'tracked', 'valid', 0, ?8)");
        ASSERT_TRUE(statement.ok());
        auto& insert = statement.value();
        insert.bind_text(1, document.identity);
        insert.bind_text(2, document.artifact_kind);
        insert.bind_text_or_null(3, document.lifecycle);
        insert.bind_text(4, document.archive_state);
        insert.bind_text(5, path);
        // Both branches are members of the parameter, so the conditional yields a reference to one
        // of them and makes no temporary that would die before execute().
        insert.bind_text(6, document.basename.empty() ? document.identity : document.basename);
        insert.bind_text(7, document.slug.empty() ? document.identity : document.slug);
        insert.bind_text_or_null(8, document.title);
        const auto done = insert.execute();
        ASSERT_TRUE(done.ok()) << done.error().message;
    }

    // A link; `resolved` names the target document of a resolved link.
    void link(const std::string& source, std::uint64_t ordinal, const std::string& target,
              const std::optional<std::string>& resolved,
              const std::optional<std::string>& relationship = std::nullopt,
              const std::string& status = "") {
        // Parameter ?3 fills both the target and the raw source. The position is the same for
        // every link, so links of one document differ by their ordinal, not by their place.
        auto statement = connection_.prepare(
            "INSERT INTO links (document_identity, ordinal, syntax_kind, target, "
            "resolved_document_identity, resolution_status, relationship_kind, explicit, "
            "raw_source, source_line, start_byte, end_byte, start_line, end_line) "
            "VALUES (?1, ?2, 'wikilink', ?3, ?4, ?5, ?6, 1, ?3, 1, 0, 1, 1, 2)");
        ASSERT_TRUE(statement.ok());
        auto& insert = statement.value();
        insert.bind_text(1, source);
        insert.bind_unsigned(2, ordinal);
        insert.bind_text(3, target);
        insert.bind_text_or_null(4, resolved);
        // Texts are bound without a copy: each must outlive the statement's execution.
        const std::string resolution = !status.empty() ? status
                                       : resolved      ? "resolved"
                                                       : "unresolved";
        // A status given by the caller wins even when a resolved document is named; without one,
        // the presence of that document decides between the two defaults.
        insert.bind_text(5, resolution);
        insert.bind_text_or_null(6, relationship);
        const auto done = insert.execute();
        ASSERT_TRUE(done.ok()) << done.error().message;
    }

    // The identity is spliced into the SQL text rather than bound, so it must not contain a single
    // quote.
    void section(const std::string& document, std::uint64_t ordinal) {
        run("INSERT INTO sections (document_identity, ordinal, raw_markdown, plain_text, "
            "start_byte, end_byte, start_line, end_line) VALUES ('" +
            document + "', " + std::to_string(ordinal) + ", 'x', 'x', 0, 1, 1, 2)");
    }

    // Takes one statement or several. The constructor uses it too, and a failure there is recorded
    // without stopping the construction.
    void run(const std::string& sql) {
        const auto done = connection_.execute_script(sql);
        ASSERT_TRUE(done.ok()) << done.error().message << "\n" << sql;
    }

    // Closes the file; it is complete from here on.
    const std::string& close() {
        // EXPECT rather than ASSERT, because the function returns a value; the path comes back
        // even if closing failed. No row method may be called after this.
        EXPECT_TRUE(connection_.close().ok());
        return path_;
    }

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    platform::sqlite::Connection connection_;
};

// The bytes, modification time and folder listing around a file, to show that nothing changed.
struct FileSnapshot {
    std::string bytes;
    std::int64_t modified_ns = 0;
    // Names of everything in the file's folder, the file included, so that a journal or other file
    // left beside it shows up as a difference.
    std::vector<std::string> listing;

    // A file that cannot be read gives empty bytes, and one that cannot be examined a time of 0,
    // but the parent folder must exist: listing it throws otherwise.
    static FileSnapshot of(const std::string& path) {
        FileSnapshot snapshot;
        std::ifstream stream(path, std::ios::binary);
        snapshot.bytes.assign(std::istreambuf_iterator<char>(stream), {});
        // The word struct is needed, since the function stat hides the type of the same name.
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2000000005.
            // Whole seconds alone would miss a quick rewrite.
            snapshot.modified_ns = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
        }
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
            snapshot.listing.push_back(entry.path().filename().string());
        }
        // Directory iteration has no specified order; without sorting, two equal folders could
        // compare as different.
        std::sort(snapshot.listing.begin(), snapshot.listing.end());
        return snapshot;
    }

    friend bool operator==(const FileSnapshot&, const FileSnapshot&) = default;
};

}  // namespace tovra::memory::engine::testing
