/*
 * Classifies file and folder names by exact, case-sensitive text, without looking at the disk. The
 * path overloads go through file_name first, so a name that is not valid UTF-8 arrives as empty
 * text and matches nothing.
 */
#include "native/rules/layout_paths/path_names.hpp"

#include <algorithm>
#include <array>

#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::native::rules::layout_paths {
namespace {

constexpr std::array<std::string_view, 7> kRoleFolderNames = {
    "main", "types", "models", "classes", "_helpers", "constants", "exceptions"};
// The helpers pair differs in more than the extension: the folder is "_helpers" but the module is
// "helpers.py", so "_helpers.py" is no role module.
constexpr std::array<std::string_view, 7> kRoleModuleNames = {
    "main.py",    "types.py",     "models.py",    "classes.py",
    "helpers.py", "constants.py", "exceptions.py"};

}  // namespace

std::string file_name(const std::filesystem::path& path) {
    std::string name = path.filename().native();
    if (!platform::text::is_valid_utf8(name)) {
        return {};
    }
    return name;
}

bool has_python_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    // In "a.b.py" the last dot is at 3 and "py" follows, so it fits; "py" has no dot and fails.
    return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "py";
}

bool is_python_file(const std::filesystem::path& path) {
    return has_python_extension(file_name(path));
}

bool is_role_folder_name(std::string_view name) {
    return std::find(kRoleFolderNames.begin(), kRoleFolderNames.end(), name) !=
           kRoleFolderNames.end();
}

bool is_role_module_name(std::string_view name) {
    return std::find(kRoleModuleNames.begin(), kRoleModuleNames.end(), name) !=
           kRoleModuleNames.end();
}

bool role_name(const std::filesystem::path& path) {
    return is_role_folder_name(file_name(path));
}

bool python_identifier(std::string_view text) {
    // Checking the whole text first means the loop decodes only well-formed sequences.
    if (text.empty() || !platform::text::is_valid_utf8(text)) {
        return false;
    }
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = platform::text::decode_code_point(text, at);
        const bool fits = at == 0 ? platform::text::is_identifier_start(decoded.value)
                                  : platform::text::is_identifier_continue(decoded.value);
        if (!fits) {
            return false;
        }
        // Advancing by the decoded length keeps `at` on the start of a character, even after one
        // of several bytes.
        at += decoded.length;
    }
    return true;
}

}  // namespace tovra::native::rules::layout_paths
