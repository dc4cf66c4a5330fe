#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/schema/memory_schema.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::testing {

using Row = std::vector<std::string>;

// A fresh in-memory database holding the index schema, with foreign keys enforced (or, with
// `enforce_keys` false, left unenforced as in a build, whose row writers check them).
inline platform::sqlite::Connection schema_database(bool enforce_keys = true) {
    auto opened = platform::sqlite::Connection::open(
        ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    EXPECT_TRUE(opened.ok());
    platform::sqlite::Connection connection = std::move(opened).value();
    EXPECT_TRUE(connection
                    .execute_script(enforce_keys ? "PRAGMA foreign_keys = ON;"
                                                 : "PRAGMA foreign_keys = OFF;")
                    .ok());
    const auto created = connection.execute_script(std::string(schema::memory_schema_sql()));
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error().message);
    return connection;
}

// Runs the statements; a failure fails the test with SQLite's message.
inline void run(platform::sqlite::Connection& connection, const std::string& sql) {
    const auto done = connection.execute_script(sql);
    ASSERT_TRUE(done.ok()) << done.error().message << "\n" << sql;
}

// Every row of the query, each value as text ("NULL" for NULL, integers in decimal).
inline std::vector<Row> rows(platform::sqlite::Connection& connection, const std::string& sql) {
    std::vector<Row> result;
    auto prepared = connection.prepare(sql);
    if (!prepared.ok()) {
        ADD_FAILURE() << prepared.error().message << "\n" << sql;
        return result;
    }
    auto& statement = prepared.value();
    for (;;) {
        auto stepped = statement.step();
        if (!stepped.ok()) {
            ADD_FAILURE() << stepped.error().message << "\n" << sql;
            return result;
        }
        if (!stepped.value()) {
            return result;
        }
        Row row;
        for (int column = 0; column < statement.column_count(); ++column) {
            if (statement.column_type(column) == SQLITE_NULL) {
                row.emplace_back("NULL");
            } else {
                row.emplace_back(statement.column_text(column));
            }
        }
        result.push_back(std::move(row));
    }
}

}  // namespace tovra::memory::engine::testing
