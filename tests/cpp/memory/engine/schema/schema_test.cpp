#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/index_fixture.hpp"
#include "memory/engine/schema/memory_schema.hpp"

namespace tovra::memory::engine {
namespace {

using testing::Row;
using testing::rows;
using testing::schema_database;

TEST(MemorySchema, TheTextCreatesExactlyTheIndexObjects) {
    auto db = schema_database();
    const std::vector<Row> expected = {
        {"table", "meta"},
        {"table", "_document_keys"},
        {"table", "documents"},
        {"index", "sqlite_autoindex_documents_1"},
        {"index", "sqlite_autoindex_documents_2"},
        {"table", "sections"},
        {"index", "sqlite_autoindex_sections_1"},
        {"table", "_list_items"},
        {"table", "links"},
        {"index", "sqlite_autoindex_links_1"},
        {"table", "tags"},
        {"index", "sqlite_autoindex_tags_1"},
        {"table", "skill_files"},
        {"index", "sqlite_autoindex_skill_files_1"},
        {"view", "list_items"},
        {"view", "current_documents"},
        {"view", "tasks"},
        {"view", "current_tasks"},
        {"view", "archived_tasks"},
        {"view", "task_phases"},
        {"view", "checkboxes"},
        {"view", "task_checkboxes"},
        {"view", "relationships"},
        {"view", "task_dependencies"},
        {"view", "blocked_tasks"},
        {"view", "notes"},
        {"view", "decisions"},
        {"view", "skills"},
        {"view", "broken_links"},
    };
    EXPECT_EQ(rows(db, "SELECT type, name FROM sqlite_schema ORDER BY rowid"), expected);
    // Automatic indexes only, no trigger, no WITHOUT ROWID or STRICT table.
    EXPECT_EQ(rows(db,
                   "SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%WITHOUT ROWID%' "
                   "OR sql LIKE '%STRICT%' OR (type = 'index' AND sql IS NOT NULL)"),
              (std::vector<Row>{{"0"}}));
    EXPECT_EQ(rows(db, "SELECT * FROM meta"), (std::vector<Row>{{"3", "1"}}));
}

TEST(MemorySchema, TheTextRefusesADatabaseThatHoldsItAlready) {
    auto db = schema_database();
    EXPECT_FALSE(db.execute_script(std::string(schema::memory_schema_sql())).ok());
}

TEST(MemorySchema, RelationDescriptionsMatchTheFile) {
    auto db = schema_database();
    for (const auto& relation : schema::relation_descriptions()) {
        SCOPED_TRACE(std::string(relation.name));
        ASSERT_TRUE(relation.name.starts_with("memory."));
        const std::string name(relation.name.substr(7));
        const auto kind = rows(db, "SELECT type FROM sqlite_schema WHERE name = '" + name + "'");
        ASSERT_EQ(kind.size(), 1u);
        EXPECT_EQ(kind[0][0], name == "list_items" ? "view" : std::string(relation.kind));
        const auto columns =
            rows(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('" + name + "')");
        ASSERT_EQ(columns.size(), relation.columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto& described = relation.columns[i];
            EXPECT_EQ(columns[i][0], described.name);
            if (kind[0][0] == "table") {
                EXPECT_EQ(columns[i][1], described.type) << described.name;
                const bool not_null = columns[i][2] == "1" || columns[i][3] != "0";
                EXPECT_EQ(not_null, !described.nullable) << described.name;
            }
        }
    }
}

TEST(MemorySchema, RelationsAndColumnCounts) {
    const std::map<std::string, std::size_t> counts = {
        {"memory.documents", 20},
        {"memory.sections", 16},
        {"memory.list_items", 19},
        {"memory.links", 20},
        {"memory.tags", 10},
        {"memory.skill_files", 11},
        {"memory.current_documents", 20},
        {"memory.tasks", 20},
        {"memory.current_tasks", 20},
        {"memory.archived_tasks", 20},
        {"memory.task_phases", 12},
        {"memory.checkboxes", 21},
        {"memory.task_checkboxes", 21},
        {"memory.relationships", 22},
        {"memory.task_dependencies", 25},
        {"memory.blocked_tasks", 20},
        {"memory.notes", 20},
        {"memory.decisions", 20},
        {"memory.skills", 22},
        {"memory.broken_links", 20},
    };
    const MemorySchema schema = schema::memory_schema();
    EXPECT_EQ(schema.schema_version, 3u);
    EXPECT_EQ(schema.parser_contract_version, 1u);
    ASSERT_EQ(schema.relations.size(), 20u);
    std::size_t tables = 0;
    std::size_t total = 0;
    for (std::size_t i = 0; i < schema.relations.size(); ++i) {
        const auto& relation = schema.relations[i];
        tables += relation.kind == "table" ? 1 : 0;
        total += relation.columns.size();
        EXPECT_EQ(relation.kind, i < 6 ? "table" : "view");
        EXPECT_EQ(counts.at(std::string(relation.name)), relation.columns.size()) << relation.name;
    }
    EXPECT_EQ(tables, 6u);
    EXPECT_EQ(total, 379u);
}

TEST(MemorySchema, ExceptionalColumnsOfTheViews) {
    struct Case {
        const char* relation;
        std::size_t position;
        const char* name;
        const char* type;
        bool nullable;
        const char* description;
    };
    const Case cases[] = {
        {"checkboxes", 0, "artifact_kind", "VARCHAR", false, "Owning document artifact kind."},
        {"task_checkboxes", 1, "lifecycle", "VARCHAR", true,
         "Owning task lifecycle when applicable."},
        {"relationships", 1, "source_title", "VARCHAR", true, "Source document title."},
        {"relationships", 15, "explicit", "BOOLEAN", false,
         "Whether the relationship was authored."},
        {"task_dependencies", 1, "source_title", "VARCHAR", true, "Source task title."},
        {"task_dependencies", 3, "ordinal", "UBIGINT", false,
         "Stable link ordinal within the task."},
        {"task_dependencies", 24, "dependency_state", "VARCHAR", false,
         "Blocking, satisfied, or unresolved state."},
        {"skills", 2, "task_category", "VARCHAR", true, "Always null for skills."},
        {"skills", 20, "support_file_count", "BIGINT", false, "Number of nested support files."},
        {"skills", 21, "install_eligible", "BOOLEAN", false,
         "Whether the complete skill is installable."},
        {"current_tasks", 14, "git_tracking", "VARCHAR", false,
         "Git visibility classification of the source file."},
        {"list_items", 7, "heading_path", "VARCHAR", false, "Ordered heading ancestry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.relation) + "." + c.name);
        const auto relation = schema::memory_relation_schema(c.relation);
        ASSERT_TRUE(relation.has_value());
        ASSERT_LT(c.position, relation->columns.size());
        const auto& column = relation->columns[c.position];
        EXPECT_EQ(column.name, c.name);
        EXPECT_EQ(column.type, c.type);
        EXPECT_EQ(column.nullable, c.nullable);
        EXPECT_EQ(column.description, c.description);
    }
}

TEST(MemorySchema, FindRelation) {
    const std::pair<const char*, const char*> cases[] = {
        {"documents", "memory.documents"},
        {"memory.documents", "memory.documents"},
        {"list_items", "memory.list_items"},
        {"memory.broken_links", "memory.broken_links"},
        {"meta", nullptr},
        {"memory.meta", nullptr},
        {"_list_items", nullptr},
        {"memory._document_keys", nullptr},
        {"Documents", nullptr},
        {"memory.Documents", nullptr},
        {"MEMORY.documents", nullptr},
        {"memory.", nullptr},
        {"memory.memory.documents", nullptr},
        {"", nullptr},
        {" documents", nullptr},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        const auto* found = schema::find_relation(name);
        if (expected == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->name, expected);
        }
    }
}

}  // namespace
}  // namespace tovra::memory::engine
