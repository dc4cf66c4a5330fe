/*
 * Maps enum values to fixed texts by searching small constant tables, one for each use of an enum.
 * The public functions only choose the table, and the views they return point at string literals,
 * so they stay valid for the whole run. Some texts are also matched against names on disk:
 * lifecycle texts by the folder walk and category prefixes by parse_document_name. Changing one of
 * those changes which names are accepted.
 */
#include "memory/source/types.hpp"

namespace tovra::memory::source {
namespace {

// One row of a text table: the value it names and its text.
template <class Enum>
struct Named {
    Enum value;
    std::string_view text;
};

template <class Enum, std::size_t N>
std::string_view text_in(const Named<Enum> (&rows)[N], Enum value) {
    // Rows are matched by value, not by position, so their order need not follow the enum's
    // numbers.
    for (const Named<Enum>& row : rows) {
        if (row.value == value) {
            return row.text;
        }
    }
    // A value without a row gives an empty text, not an error. An empty category prefix would
    // match any file name in parse_document_name, so each category needs a row there.
    return {};
}

using Kind = ArtifactKind;
// These words begin the document identities, so a changed word changes the identity of every
// document of that kind.
constexpr Named<Kind> kIdentityWords[] = {{Kind::task, "task"},
                                          {Kind::note, "note"},
                                          {Kind::decision, "decision"},
                                          {Kind::skill, "skill"}};
constexpr Named<Kind> kDisplayNames[] = {{Kind::task, "Task"},
                                         {Kind::note, "Note"},
                                         {Kind::decision, "Decision"},
                                         {Kind::skill, "Skill"}};

using Category = TaskCategory;
constexpr Named<Category> kCategoryTexts[] = {{Category::spike, "spike"},
                                              {Category::fix, "fix"},
                                              {Category::performance, "performance"},
                                              {Category::feature, "feature"},
                                              {Category::refactor, "refactor"},
                                              {Category::chore, "chore"}};
// Kept apart from the category texts because upper-casing does not yield them: performance is
// "PERF-" and feature is "FEAT-". The final "-" belongs to the prefix, so the slug starts right
// after it.
constexpr Named<Category> kCategoryPrefixes[] = {
    {Category::spike, "SPIKE-"},       {Category::fix, "FIX-"},
    {Category::performance, "PERF-"},  {Category::feature, "FEAT-"},
    {Category::refactor, "REFACTOR-"}, {Category::chore, "CHORE-"}};

using Lifecycle = TaskLifecycle;
// Folder names are compared with these texts byte for byte, hyphen included: "in_progress" is no
// lifecycle folder.
constexpr Named<Lifecycle> kLifecycleTexts[] = {{Lifecycle::not_started, "not-started"},
                                                {Lifecycle::in_progress, "in-progress"},
                                                {Lifecycle::completed, "completed"},
                                                {Lifecycle::cancelled, "cancelled"},
                                                {Lifecycle::superseded, "superseded"}};

constexpr Named<GitTracking> kTrackingTexts[] = {
    {GitTracking::tracked, "tracked"},
    {GitTracking::ignored_repository, "ignored-repository"},
    {GitTracking::ignored_local, "ignored-local"},
    {GitTracking::ignored_global, "ignored-global"},
    {GitTracking::untracked, "untracked"},
    {GitTracking::unavailable, "unavailable"}};

}  // namespace

std::string_view identity_word(ArtifactKind kind) {
    return text_in(kIdentityWords, kind);
}
std::string_view display_name(ArtifactKind kind) {
    return text_in(kDisplayNames, kind);
}
std::string_view stored_text(TaskCategory category) {
    return text_in(kCategoryTexts, category);
}
std::string_view file_name_prefix(TaskCategory category) {
    return text_in(kCategoryPrefixes, category);
}
std::string_view stored_text(TaskLifecycle lifecycle) {
    return text_in(kLifecycleTexts, lifecycle);
}
std::string_view stored_text(GitTracking tracking) {
    return text_in(kTrackingTexts, tracking);
}

}  // namespace tovra::memory::source
