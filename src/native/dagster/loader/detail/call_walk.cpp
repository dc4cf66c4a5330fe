#include "native/dagster/loader/detail/call_walk.hpp"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "native/dagster/loader/detail/call_resolution.hpp"
#include "native/dagster/shared/module_paths.hpp"

namespace tovra::native::dagster::loader::detail {
namespace {

using facts::families::rule_call::RuleNamedCallRow;
using rules::engine::NativeProjectModule;
using CallList = std::vector<const RuleNamedCallRow*>;

// What the walk reads of a project module it enters, gathered once per walk.
struct ModuleIndex {
    explicit ModuleIndex(const NativeProjectModule& module)
        : module(module),
          bindings(module.program.reference_rows().imports),
          name(shared::dotted(module.module_parts)) {
        for (const RuleNamedCallRow& row : module.program.named_call_rows()) {
            if (row.nearest_function) {
                calls_by_function[row.nearest_function->name].push_back(&row);
            }
        }
    }

    const NativeProjectModule& module;
    ImportBindings bindings;
    std::string name;  // the module parts joined with "."
    // The calls whose nearest enclosing function has the name (at any line), in row order.
    std::unordered_map<std::string_view, CallList> calls_by_function;
};

// The first project module of each dotted name. The first few names are looked up by scanning
// the plane; a walk that asks for more builds an index of the whole plane once.
class ModuleFinder {
  public:
    explicit ModuleFinder(const rules::engine::NativeProjectPlane& plane) : plane_(plane) {}

    const NativeProjectModule* find(const std::string& name) {
        if (indexed_) {
            const auto found = index_.find(name);
            return found == index_.end() ? nullptr : found->second;
        }
        if (const auto found = index_.find(name); found != index_.end()) {
            return found->second;
        }
        if (++scans_ > kScanLimit) {
            build_index();
            return find(name);
        }
        const NativeProjectModule* module = scan(name);
        index_.emplace(name, module);
        return module;
    }

  private:
    static constexpr std::size_t kScanLimit = 8;

    const NativeProjectModule* scan(std::string_view name) const {
        for (const NativeProjectModule& module : plane_.modules) {
            if (dotted_equals(module.module_parts, name)) {
                return &module;
            }
        }
        return nullptr;
    }

    void build_index() {
        index_.clear();
        index_.reserve(plane_.modules.size());
        for (const NativeProjectModule& module : plane_.modules) {
            index_.try_emplace(shared::dotted(module.module_parts), &module);
        }
        indexed_ = true;
    }

    const rules::engine::NativeProjectPlane& plane_;
    // Before the index is built, the names looked up so far (null for no module).
    std::unordered_map<std::string, const NativeProjectModule*> index_;
    std::size_t scans_ = 0;
    bool indexed_ = false;
};

class Walker {
  public:
    Walker(const WalkContext& context, DiscoveryState& state)
        : context_(context), state_(state), finder_(context.plane) {}

    void run(const NativeProjectModule& module, std::span<const RuleNamedCallRow* const> calls) {
        follow(index_of(module), calls);
        while (!pending_.empty()) {
            auto [index, function] = std::move(pending_.back());
            pending_.pop_back();
            const auto found = index->calls_by_function.find(function);
            if (found != index->calls_by_function.end()) {
                follow(*index, found->second);
            }
        }
    }

  private:
    ModuleIndex& index_of(const NativeProjectModule& module) {
        auto& slot = indexes_[&module];
        if (!slot) {
            slot = std::make_unique<ModuleIndex>(module);
        }
        return *slot;
    }

    void follow(ModuleIndex& holder, std::span<const RuleNamedCallRow* const> calls) {
        for (const RuleNamedCallRow* call : calls) {
            std::vector<std::string> parts =
                holder.bindings.absolute_call_parts(call->callee.parts);
            if (external_sink(parts)) {
                state_.faults.push_back(rules::engine::NativeFaultRow{
                    std::string(context_.code), std::nullopt, std::nullopt, holder.module.path,
                    call->line, call->column});
                continue;
            }
            if (parts.empty()) {
                continue;
            }
            std::string function = std::move(parts.back());
            parts.pop_back();
            std::string owner = parts.empty() ? holder.name : shared::dotted(parts);
            enter(std::move(owner), std::move(function));
        }
    }

    // Marks the target owner.function and plans its calls, unless it is outside the package,
    // approved or entered already.
    void enter(std::string owner, std::string function) {
        if (!owner.starts_with(context_.package)) {
            return;
        }
        std::string target = owner + "." + function;
        if (context_.approved.contains(target) ||
            !state_.visited.insert(std::move(target)).second) {
            return;
        }
        if (const NativeProjectModule* module = finder_.find(owner)) {
            pending_.emplace_back(&index_of(*module), std::move(function));
        }
    }

    const WalkContext& context_;
    DiscoveryState& state_;
    ModuleFinder finder_;
    std::unordered_map<const NativeProjectModule*, std::unique_ptr<ModuleIndex>> indexes_;
    // Entered targets whose calls are still to be followed.
    std::vector<std::pair<ModuleIndex*, std::string>> pending_;
};

}  // namespace

void walk_calls(const WalkContext& context, const NativeProjectModule& module,
                std::span<const RuleNamedCallRow* const> calls, DiscoveryState& state) {
    Walker(context, state).run(module, calls);
}

}  // namespace tovra::native::dagster::loader::detail
