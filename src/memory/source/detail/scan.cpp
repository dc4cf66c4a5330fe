#include "memory/source/detail/scan.hpp"

#include <filesystem>

#include "platform/text/utf8.hpp"

namespace tovra::memory::source::detail {

SourcePath SourcePath::child(std::string_view name) const {
    SourcePath path{native, std::nullopt};
    path.native += '/';
    path.native += name;
    if (portable && platform::text::is_valid_utf8(name)) {
        path.portable = *portable + "/" + std::string(name);
    }
    return path;
}

SourcePath DiscoveryScan::memory_folder() const {
    return SourcePath{(std::filesystem::path(root_) / ".ai").string(), ".ai"};
}

void DiscoveryScan::report(const SourcePath& path, DiscoveryDiagnosticKind kind,
                           std::string_view message, std::string_view detail) {
    std::string text(message);
    text += detail;
    result_.diagnostics.push_back(DiscoveryDiagnostic{
        path.portable ? *path.portable : platform::text::lossy_utf8(path.native), std::move(text),
        kind});
}

}  // namespace tovra::memory::source::detail
