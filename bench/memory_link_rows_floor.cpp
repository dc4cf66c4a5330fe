// What the link rows of a built memory index cost in SQLite itself, with nothing of the build
// around them: the rows are read into memory, then written into a fresh file of the index schema,
// with the build's settings, in one transaction, through SQLite's C interface alone:
//   - one prepared single-row statement,
//   - statements of 100 rows (the `explicit` column as the literal 1, as the build writes them),
//   - SQLite's copy of whole records from the index file attached (its transfer optimisation),
//   - for scale only, statements of 100 rows into a table of the same columns without the
//     primary key (not the index schema: its cost without the key's index).
// Each prints the processor time of the writing thread and the time per row.
//
//   build/bench/bench_memory_link_rows_floor INDEX SCHEMA_SQL_FILE SCRATCH_FILE
//
// SCHEMA_SQL_FILE holds `memory_schema_sql()` (python3.12 -c "import tovra._native as n;
// print(n.memory_schema_sql())" > schema.sql); SCRATCH_FILE is overwritten.

#include <sqlite3.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Value {
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    std::string text;
};

using Row = std::vector<Value>;

constexpr int kColumns = 20;
constexpr int kExplicitColumn = 13;  // written as the literal 1
constexpr int kRowsPerStatement = 100;

double thread_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void check(int code, sqlite3* db, const char* what) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, db != nullptr ? sqlite3_errmsg(db) : "failed");
        std::exit(1);
    }
}

std::vector<Row> read_links(const char* index) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(index, &db, SQLITE_OPEN_READONLY, nullptr), db, "open index");
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT * FROM links ORDER BY rowid", -1, &select, nullptr), db,
          "select links");
    std::vector<Row> rows;
    while (sqlite3_step(select) == SQLITE_ROW) {
        Row& row = rows.emplace_back(kColumns);
        for (int column = 0; column < kColumns; ++column) {
            Value& value = row[static_cast<std::size_t>(column)];
            value.type = sqlite3_column_type(select, column);
            if (value.type == SQLITE_INTEGER) {
                value.integer = sqlite3_column_int64(select, column);
            } else if (value.type != SQLITE_NULL) {
                value.type = SQLITE_TEXT;
                const auto* text =
                    reinterpret_cast<const char*>(sqlite3_column_text(select, column));
                value.text.assign(text,
                                  static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
            }
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

// A new file with the build's settings, one transaction begun and `schema` made in it.
sqlite3* fresh(const char* path, const std::string& schema) {
    std::remove(path);
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(
              path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
          db, "open scratch file");
    check(sqlite3_exec(db,
                       "PRAGMA foreign_keys = OFF; PRAGMA journal_mode = OFF; "
                       "PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY; "
                       "PRAGMA page_size = 16384; PRAGMA cache_size = -512; "
                       "PRAGMA secure_delete = OFF; BEGIN;",
                       nullptr, nullptr, nullptr),
          db, "configure");
    check(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr), db, "schema");
    return db;
}

void bind(sqlite3_stmt* statement, int parameter, const Value& value) {
    if (value.type == SQLITE_INTEGER) {
        sqlite3_bind_int64(statement, parameter, value.integer);
    } else if (value.type == SQLITE_NULL) {
        sqlite3_bind_null(statement, parameter);
    } else {
        sqlite3_bind_text(statement, parameter, value.text.data(),
                          static_cast<int>(value.text.size()), SQLITE_STATIC);
    }
}

std::string values_text(int rows, bool literal_explicit) {
    std::string row = "(";
    for (int column = 0; column < kColumns; ++column) {
        row += column == 0 ? "" : ", ";
        row += literal_explicit && column == kExplicitColumn ? "1" : "?";
    }
    row += ")";
    std::string text = "INSERT INTO links VALUES ";
    for (int i = 0; i < rows; ++i) {
        text += i == 0 ? row : ", " + row;
    }
    return text;
}

// Binds `row` from parameter `first` on, the explicit column left out; returns the next one.
int bind_row(sqlite3_stmt* statement, int first, const Row& row) {
    for (int column = 0; column < kColumns; ++column) {
        if (column != kExplicitColumn) {
            bind(statement, first++, row[static_cast<std::size_t>(column)]);
        }
    }
    return first;
}

void report(const char* way, double seconds, std::size_t rows) {
    std::printf("%-58s %.3f s, %.2f us/row, %.0f rows/s\n", way, seconds,
                seconds / static_cast<double>(rows) * 1e6, static_cast<double>(rows) / seconds);
}

void write_single_rows(sqlite3* db, const std::vector<Row>& rows) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, values_text(1, false).c_str(), -1, &statement, nullptr), db,
          "prepare");
    for (const Row& row : rows) {
        for (int column = 0; column < kColumns; ++column) {
            bind(statement, column + 1, row[static_cast<std::size_t>(column)]);
        }
        check(sqlite3_step(statement), db, "insert");
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

void write_multi_rows(sqlite3* db, const std::vector<Row>& rows) {
    sqlite3_stmt* full = nullptr;
    sqlite3_stmt* one = nullptr;
    check(sqlite3_prepare_v2(db, values_text(kRowsPerStatement, true).c_str(), -1, &full, nullptr),
          db, "prepare");
    check(sqlite3_prepare_v2(db, values_text(1, true).c_str(), -1, &one, nullptr), db, "prepare");
    std::size_t next = 0;
    for (; next + kRowsPerStatement <= rows.size(); next += kRowsPerStatement) {
        int parameter = 1;
        for (std::size_t i = next; i < next + kRowsPerStatement; ++i) {
            parameter = bind_row(full, parameter, rows[i]);
        }
        check(sqlite3_step(full), db, "insert");
        sqlite3_reset(full);
    }
    for (; next < rows.size(); ++next) {
        bind_row(one, 1, rows[next]);
        check(sqlite3_step(one), db, "insert");
        sqlite3_reset(one);
    }
    sqlite3_finalize(full);
    sqlite3_finalize(one);
}

void write_copy(sqlite3* db) {
    check(sqlite3_exec(db, "INSERT INTO main.links SELECT * FROM source.links", nullptr, nullptr,
                       nullptr),
          db, "copy");
}

template <class Write>
void measure(const char* way, const char* path, const std::string& schema, std::size_t rows,
             Write write, const char* attach = nullptr) {
    sqlite3* db = fresh(path, schema);
    if (attach != nullptr) {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS source", -1, &statement, nullptr), db,
              "attach");
        sqlite3_bind_text(statement, 1, attach, -1, SQLITE_STATIC);
        check(sqlite3_step(statement), db, "attach");
        sqlite3_finalize(statement);
    }
    const double started = thread_seconds();
    write(db);
    report(way, thread_seconds() - started, rows);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s INDEX SCHEMA_SQL_FILE SCRATCH_FILE\n", argv[0]);
        return 2;
    }
    std::stringstream schema;
    schema << std::ifstream(argv[2]).rdbuf();
    const std::vector<Row> rows = read_links(argv[1]);
    std::printf("%zu link rows, SQLite %s\n", rows.size(), sqlite3_libversion());
    const char* scratch = argv[3];
    measure("one prepared single-row statement", scratch, schema.str(), rows.size(),
            [&rows](sqlite3* db) { write_single_rows(db, rows); });
    measure("statements of 100 rows", scratch, schema.str(), rows.size(),
            [&rows](sqlite3* db) { write_multi_rows(db, rows); });
    measure("whole records copied from the attached index", scratch, schema.str(), rows.size(),
            write_copy, argv[1]);
    std::string keyless = "CREATE TABLE links (";
    for (int column = 0; column < kColumns; ++column) {
        keyless += (column == 0 ? "c" : ", c") + std::to_string(column);
    }
    keyless += ");";
    measure("statements of 100 rows, no primary key (for scale)", scratch, keyless, rows.size(),
            [&rows](sqlite3* db) { write_multi_rows(db, rows); });
    std::remove(scratch);
    return 0;
}
