/*
 * Turns a callee as written in a module into the dotted name its imports give it, and tests such
 * names. ImportBindings indexes import rows by bound name; absolute_call_parts swaps a callee's
 * first part for what the import names, and the result suits external_sink and dotted_equals. The
 * bindings keep pointers into the import rows, so those rows must outlive the object.
 */
#include "native/dagster/loader/detail/call_resolution.hpp"

#include <algorithm>

#include "native/dagster/shared/module_paths.hpp"

namespace tovra::native::dagster::loader::detail {
namespace {

// Compared with starts_with: the closing dot keeps "requests." from matching "requests_cache.get",
// while an entry without one matches every name that begins with it.
constexpr std::string_view kSinkPrefixes[] = {
    "subprocess.",
    "requests.",
    "httpx.",
    "aiohttp.",
    "urllib.request.",
    "boto3.",
    "paramiko.",
    "fabric.",
    "redis.",
    "pymongo.",
    "sqlalchemy.create_engine",
    "sqlalchemy.ext.asyncio.create_async_engine",
    "os.system",
    "os.popen",
    "socket.",
};

constexpr std::string_view kDatabaseDrivers[] = {
    "ibis",    "duckdb",  "pyodbc",   "asyncpg",  "psycopg",   "pymssql",
    "pymysql", "sqlite3", "oracledb", "psycopg2", "snowflake", "redshift_connector",
};

template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Text without a dot gives one part, and empty text gives one empty part.
void append_split(std::string_view name, std::vector<std::string>& parts) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('.', start);
        if (end == std::string_view::npos) {
            parts.emplace_back(name.substr(start));
            return;
        }
        parts.emplace_back(name.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

ImportBindings::ImportBindings(std::span<const facts::families::reference::ImportRow> imports) {
    for (const auto& row : imports) {
        for (const auto& alias : row.aliases) {
            bindings_.try_emplace(alias.bound_name, Binding{&row, &alias});
        }
    }
}

std::vector<std::string> ImportBindings::absolute_call_parts(
    std::span<const std::string_view> callee) const {
    if (callee.empty()) {
        return {};
    }
    const auto found = bindings_.find(callee.front());
    if (found == bindings_.end()) {
        return {callee.begin(), callee.end()};
    }
    const Binding& binding = found->second;
    std::vector<std::string> parts;
    // With `from a.b import c as d`, the callee d.e becomes a.b.c.e; with `import a.b as x`, x.f
    // becomes a.b.f.
    if (binding.row->is_from) {
        parts = binding.row->module_parts;
    }
    append_split(binding.alias->name, parts);
    parts.insert(parts.end(), callee.begin() + 1, callee.end());
    return parts;
}

bool external_sink(std::span<const std::string> parts) {
    if (parts.empty()) {
        return false;
    }
    // Only the first and last parts count here, so snowflake.connector.connect matches whatever
    // stands between them.
    if ((parts.back() == "connect" || parts.back() == "create_pool") &&
        listed(kDatabaseDrivers, parts.front())) {
        return true;
    }
    const std::string name = shared::dotted(parts);
    return std::any_of(std::begin(kSinkPrefixes), std::end(kSinkPrefixes),
                       [&](std::string_view prefix) { return name.starts_with(prefix); });
}

bool dotted_equals(std::span<const std::string> parts, std::string_view text) {
    std::size_t at = 0;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index != 0) {
            if (at >= text.size() || text[at] != '.') {
                return false;
            }
            ++at;
        }
        // `at` moves only past text already matched, so it never exceeds text.size() and substr
        // cannot throw.
        if (text.substr(at, parts[index].size()) != parts[index]) {
            return false;
        }
        at += parts[index].size();
    }
    // Leftover text means no match: parts a and b against "a.b.c" stop at 3 of 5.
    return at == text.size();
}

}  // namespace tovra::native::dagster::loader::detail
