#pragma once

namespace tovra::platform::files::detail {

// Renames `name` in the directory `from` to `new_name` in the directory `to`, failing with EEXIST
// rather than replacing whatever lies at the new name. Neither name is followed if it is a
// symbolic link. 0 on success, else the error number. Uses the kernel's no-replace rename, and
// rename_claiming_destination where the file system does not offer it.
int rename_without_replacing(int from, const char* name, int to, const char* new_name) noexcept;

// The same without the kernel's help: the new name is first claimed by creating an empty entry
// of the source's kind there (exclusively, so an existing entry fails with EEXIST), which the
// plain rename then replaces; the claim is removed again when the rename fails.
int rename_claiming_destination(int from, const char* name, int to, const char* new_name) noexcept;

}  // namespace tovra::platform::files::detail
