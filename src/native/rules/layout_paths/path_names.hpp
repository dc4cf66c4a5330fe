#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// What the names of files and folders tell the layout rules.
namespace tovra::native::rules::layout_paths {

// The final component of the path as text: empty when there is none (a trailing separator) or
// when it is not valid UTF-8, so such a name is no role name, no candidate and no Python file.
std::string file_name(const std::filesystem::path& path);

// Whether the name's extension (the text after its last ".", a leading "." not counting) is
// exactly "py". The name ".py" has no extension.
bool has_python_extension(std::string_view name);

// Whether the path's file name has the extension "py".
bool is_python_file(const std::filesystem::path& path);

// Whether the name is one of the seven role folder names: "main", "types", "models", "classes",
// "_helpers", "constants", "exceptions".
bool is_role_folder_name(std::string_view name);

// Whether the name is one of the seven role module file names ("main.py", "types.py",
// "models.py", "classes.py", "helpers.py", "constants.py", "exceptions.py").
bool is_role_module_name(std::string_view name);

// Whether the path's file name is a role folder name.
bool role_name(const std::filesystem::path& path);

// Whether the text is a Python identifier: "_" or an XID_Start character first, "_" or XID_Continue
// characters after it. Text that is not valid UTF-8 is none.
bool python_identifier(std::string_view text);

}  // namespace tovra::native::rules::layout_paths
