#include "native/batch/plan_execution_batch.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "native/rules/questions/plan_project_queries.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::native::batch {
namespace {

using facts::program::ProgramHandle;
using rules::engine::NativeProjectModule;

// The program of each request path; of the last request when several share a path.
std::unordered_map<std::string_view, const ProgramHandle*> request_program(
    const std::vector<std::optional<NativeExecutionRequest>>& requests) {
    std::unordered_map<std::string_view, const ProgramHandle*> programs;
    for (const auto& request : requests) {
        if (request) {
            programs.insert_or_assign(request->context.path, &request->program);
        }
    }
    return programs;
}

// The project files as project modules, in their order, without those that do not parse. A file
// parsed with the requests (`attempted`) keeps what that gave (`parsed`); another shares the
// program of the last request with its path that parsed, or else is parsed now, once
// `read_file(f)` has its source there (none when it answers false).
std::vector<NativeProjectModule> project_modules(
    std::vector<ProjectFileInput>& files, const std::vector<bool>& attempted,
    std::vector<std::optional<ProgramHandle>>& parsed,
    const std::vector<std::optional<NativeExecutionRequest>>& requests, std::uint8_t major,
    std::uint8_t minor, const std::function<bool(std::size_t)>& read_file) {
    const auto shared = request_program(requests);
    std::vector<std::string_view> late_sources;
    std::vector<std::size_t> late_files;
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (attempted[f]) {
            continue;
        }
        if (const auto request = shared.find(files[f].path); request != shared.end()) {
            parsed[f] = *request->second;
        } else {
            if (!read_file(f)) {
                return {};
            }
            late_files.push_back(f);
            late_sources.push_back(files[f].source);
        }
    }
    auto late = ProgramHandle::parse_many(late_sources, major, minor);
    for (std::size_t k = 0; k < late_files.size(); ++k) {
        parsed[late_files[k]] = std::move(late[k]);
    }
    std::vector<NativeProjectModule> modules;
    modules.reserve(files.size());
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (parsed[f]) {
            auto& file = files[f];
            modules.push_back(NativeProjectModule{std::move(file.path), std::move(file.scope),
                                                  std::move(file.module_parts),
                                                  std::move(*parsed[f])});
        }
    }
    return modules;
}

// The indices of the items, the largest first: the costliest parses start first, so that the
// workers finish together.
std::vector<std::size_t> largest_first(const std::vector<std::size_t>& sizes) {
    std::vector<std::size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    return order;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The sources that come while planning runs (LateSources): read on the calling thread in the
// order of their expected sizes, the largest first, each handed to the worker that waits for it.
class ArrivingSources {
  public:
    // `slot_of` gives the slot in `sources` of each position, or kNone for a source not parsed
    // with the others.
    ArrivingSources(LateSources* late, std::vector<std::string_view>& sources,
                    std::vector<std::size_t>& sizes, const std::vector<std::size_t>& slot_of)
        : late_(late), sources_(sources), rank_(sources.size(), kNone) {
        if (late_ == nullptr) {
            return;
        }
        for (const auto& item : late_->items) {
            if (item.position >= slot_of.size()) {
                continue;
            }
            if (const std::size_t slot = slot_of[item.position]; slot != kNone) {
                sizes[slot] = item.size;
                order_.push_back({slot, item.position, item.size});
            }
        }
        std::stable_sort(order_.begin(), order_.end(),
                         [](const Arrival& a, const Arrival& b) { return a.size > b.size; });
        for (std::size_t r = 0; r < order_.size(); ++r) {
            rank_[order_[r].slot] = r;
        }
    }

    // On a worker, before it parses the source in the slot: waits until it is there; false when
    // it will not come.
    bool wait(std::size_t slot) {
        const std::size_t rank = rank_[slot];
        if (rank == kNone) {
            return !failed_.load(std::memory_order_acquire);
        }
        for (std::size_t seen = arrived_.load(std::memory_order_acquire); seen <= rank;
             seen = arrived_.load(std::memory_order_acquire)) {
            arrived_.wait(seen, std::memory_order_acquire);
        }
        return !failed_.load(std::memory_order_acquire);
    }

    // On the calling thread: reads the next source; whether more are to come.
    bool read_next() {
        if (next_ >= order_.size()) {
            return false;
        }
        const Arrival& arrival = order_[next_];
        const std::optional<std::string_view> text = read(arrival.position);
        if (!text) {
            return false;
        }
        sources_[arrival.slot] = *text;
        arrived_.store(++next_, std::memory_order_release);
        arrived_.notify_all();
        return next_ < order_.size();
    }

    // The source at a position not parsed with the others, read now on the calling thread.
    std::optional<std::string_view> read(std::size_t position) {
        if (failed_.load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
        std::optional<std::string_view> text;
        try {
            text = late_->read(position);
        } catch (...) {
            error_ = std::current_exception();
        }
        if (!text) {
            // No more sources come: every worker still waiting goes on, and parses nothing.
            failed_.store(true, std::memory_order_release);
            next_ = order_.size();
            arrived_.store(order_.size(), std::memory_order_release);
            arrived_.notify_all();
        }
        return text;
    }

    bool failed() const { return failed_.load(std::memory_order_acquire); }
    bool any() const { return !order_.empty(); }
    // Rethrows what reading a source threw.
    void rethrow() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

  private:
    struct Arrival {
        std::size_t slot;
        std::size_t position;
        std::size_t size;
    };

    LateSources* late_;
    std::vector<std::string_view>& sources_;
    std::vector<std::size_t> rank_;  // by slot: its place in the reading order, or kNone
    std::vector<Arrival> order_;     // the reading order
    std::size_t next_ = 0;           // the calling thread's own
    std::atomic<std::size_t> arrived_ = 0;
    std::atomic<bool> failed_ = false;
    std::exception_ptr error_;
};

// Parses the sources on the worker pool, the largest first, and runs `parsed(i, program)` on
// the worker for each one that parsed, while its tree is fresh. The calling thread reads the
// arriving sources meanwhile.
template <class Parsed>
void parse_each(const std::vector<std::string_view>& sources, const std::vector<std::size_t>& sizes,
                ArrivingSources& arriving, std::uint8_t major, std::uint8_t minor,
                Parsed&& parsed) {
    platform::workers::for_each_index_collected(
        largest_first(sizes),
        [&](std::size_t i) {
            if (!arriving.wait(i)) {
                return;
            }
            if (auto program = ProgramHandle::parse(sources[i], major, minor)) {
                parsed(i, std::move(program).value());
            }
        },
        [](std::span<const std::size_t>) {},
        arriving.any() ? std::function<bool()>([&] { return arriving.read_next(); })
                       : std::function<bool()>());
}

}  // namespace

PlannedBatch plan_execution_batch(std::vector<RequestInput> requests,
                                  std::vector<ProjectFileInput> project_files,
                                  std::vector<std::string> entrypoint_modules, std::uint8_t major,
                                  std::uint8_t minor, LateSources* late) {
    const std::size_t request_count = requests.size();
    PlannedBatch planned;
    planned.batch.requests.resize(request_count);
    planned.questions.resize(request_count);
    // A project file with the path of a request shares the program of the last request with
    // that path that parses; the other project files are parsed with the requests, in one pass.
    std::vector<std::string_view> sources;
    std::vector<std::size_t> own_files;  // the project files parsed with the requests
    std::vector<bool> attempted(project_files.size(), false);
    // The slot in `sources` of each request and project file.
    std::vector<std::size_t> slot_of(request_count + project_files.size(), kNone);
    sources.reserve(request_count + project_files.size());
    {
        std::unordered_set<std::string_view> request_paths;
        for (const auto& request : requests) {
            slot_of[sources.size()] = sources.size();
            sources.push_back(request.source);
            request_paths.insert(request.context.path);
        }
        for (std::size_t f = 0; f < project_files.size(); ++f) {
            if (!request_paths.contains(project_files[f].path)) {
                own_files.push_back(f);
                attempted[f] = true;
                slot_of[request_count + f] = sources.size();
                sources.push_back(project_files[f].source);
            }
        }
    }
    std::vector<std::size_t> sizes(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        sizes[i] = sources[i].size();
    }
    ArrivingSources arriving(late, sources, sizes, slot_of);
    std::vector<std::optional<ProgramHandle>> file_programs(project_files.size());
    parse_each(sources, sizes, arriving, major, minor, [&](std::size_t i, ProgramHandle program) {
        if (i >= request_count) {
            file_programs[own_files[i - request_count]].emplace(std::move(program));
            return;
        }
        auto& input = requests[i];
        auto& request = planned.batch.requests[i].emplace(NativeExecutionRequest{
            std::move(program), std::move(input.rule_codes), std::move(input.context)});
        planned.questions[i] = rules::questions::plan_project_queries(
            request.program, request.rule_codes, request.context);
    });
    arriving.rethrow();
    if (arriving.failed()) {
        return planned;
    }
    for (std::size_t i = 0; i < request_count; ++i) {
        if (!planned.batch.requests[i]) {
            planned.unparsed.push_back(i);
        }
    }
    // A late project file that shares a request's path is read only when that request did not
    // parse.
    std::vector<bool> late_file(project_files.size(), false);
    if (late != nullptr) {
        for (const auto& item : late->items) {
            if (item.position >= request_count && item.position < slot_of.size()) {
                late_file[item.position - request_count] = true;
            }
        }
    }
    const auto read_file = [&](std::size_t f) {
        if (!late_file[f] || attempted[f]) {
            return true;
        }
        const auto text = arriving.read(request_count + f);
        if (text) {
            project_files[f].source = *text;
        }
        return text.has_value();
    };
    planned.batch.plane.modules = project_modules(project_files, attempted, file_programs,
                                                  planned.batch.requests, major, minor, read_file);
    arriving.rethrow();
    planned.batch.plane.entrypoint_modules = std::move(entrypoint_modules);
    return planned;
}

}  // namespace tovra::native::batch
