#include "memory/graph/detail/link_resolution.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "memory/graph/detail/heading_targets.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::memory::graph::detail {
namespace {

using corpus::CorpusDocument;
using markdown::LinkSyntaxKind;

using Outcome = LinkOutcome;

ResolvedLink resolved_link(const CorpusDocument& linking, const LinkView& link,
                           const Outcome& outcome) {
    ResolvedLink resolved;
    resolved.source_identity = linking.document.identity;
    resolved.link_ordinal = link.ordinal;
    resolved.target = link.target;
    if (link.heading_fragment) {
        resolved.heading_fragment.emplace(*link.heading_fragment);
    }
    resolved.status = outcome.status;
    if (outcome.document != nullptr) {
        resolved.resolved_identity = outcome.document->document.identity;
    }
    resolved.resolved_section_ordinal = outcome.section;
    resolved.relationship_kind = link.relationship_kind;
    return resolved;
}

GraphDiagnostic link_diagnostic(const CorpusDocument& linking, const LinkTargetView& link,
                                GraphDiagnosticKind kind) {
    GraphDiagnostic diagnostic;
    diagnostic.source_identity = linking.document.identity;
    diagnostic.link_ordinal = link.ordinal;
    diagnostic.kind = kind;
    diagnostic.target.emplace(link.target);
    if (link.heading_fragment) {
        diagnostic.heading_fragment.emplace(*link.heading_fragment);
    }
    diagnostic.message = std::string(message_of(kind));
    return diagnostic;
}

// What the links of a run of documents give: their outcomes go straight to their places in the
// whole list, the rest into lists of the run's own, joined in run order afterwards.
struct Run {
    LinkOutcome* outcomes = nullptr;  // the place of the first link of the run
    std::size_t first_outcome = 0;    // its position in the whole list
    // Where the heading indexes that the run makes are kept, for as long as the resolver lives.
    std::pmr::memory_resource* room = nullptr;
    std::vector<HeadingView> headings;  // the headings of a document, read again for each
    Array<DependsOnLink> depends_on;
    std::vector<GraphDiagnostic> diagnostics;
    Array<GraphProblem> problems;
};

// Resolves the links of documents, building the heading index of a target document the first
// time a fragment names one of its headings. Runs of documents may be resolved on several
// threads at once.
class Resolver {
  public:
    Resolver(const corpus::MemoryCorpus& corpus, const PackedLinks& links,
             const DocumentTargets& targets, Detail detail)
        : corpus_(corpus),
          links_(links),
          targets_(targets),
          detailed_(detail == Detail::diagnostics),
          headings_(std::make_unique<std::atomic<HeadingTargets*>[]>(links.documents())) {}

    // The heading indexes lie in the rooms, which go after them, each at once.
    ~Resolver() {
        for (std::size_t i = 0; i < links_.documents(); ++i) {
            if (HeadingTargets* headings = headings_[i].load(std::memory_order_relaxed)) {
                headings->~HeadingTargets();
            }
        }
    }

    // A room for the heading indexes of one run, kept until the resolver goes.
    std::pmr::memory_resource* new_room() {
        return rooms_.emplace_back(std::make_unique<std::pmr::monotonic_buffer_resource>()).get();
    }

    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    // Resolves the links of the documents from `first` up to `last` into `run`.
    void resolve_documents(std::size_t first, std::size_t last, Run& run) {
        std::size_t written = 0;
        for (std::size_t linking = first; linking < last; ++linking) {
            if (!links_.parsed(linking)) {
                continue;
            }
            PackedLinks::Cursor links = links_.links_of(linking);
            for (LinkTargetView link; links.next_target(link); ++written) {
                if (link.relationship_kind == markdown::RelationshipKind::depends_on) {
                    run.depends_on.push_back({linking, run.first_outcome + written, link.ordinal,
                                              link.target, link.heading_fragment});
                }
                run.outcomes[written] = resolve_link(linking, link, run);
            }
        }
    }

  private:
    // Records a problem of the link; gives the diagnostic to complete when diagnostics are made.
    GraphDiagnostic* report(std::size_t linking, const LinkTargetView& link,
                            GraphDiagnosticKind kind, Run& run) {
        if (!detailed_) {
            run.problems.push_back({linking, link.ordinal, kind});
            return nullptr;
        }
        return &run.diagnostics.emplace_back(
            link_diagnostic(corpus_.documents[linking], link, kind));
    }

    Outcome resolve_link(std::size_t linking, const LinkTargetView& link, Run& run) {
        if (link.syntax_kind == LinkSyntaxKind::external_url) {
            return {ResolutionStatus::external, nullptr, std::nullopt};
        }
        const std::uint32_t self[] = {static_cast<std::uint32_t>(linking)};
        const std::span<const std::uint32_t> candidates =
            link.target.empty() && link.heading_fragment
                ? std::span<const std::uint32_t>(self)
                : targets_.resolve(linking, link.target).documents;
        if (candidates.empty()) {
            report(linking, link, GraphDiagnosticKind::unresolved_document_target, run);
            return {};
        }
        if (candidates.size() > 1) {
            if (GraphDiagnostic* diagnostic =
                    report(linking, link, GraphDiagnosticKind::ambiguous_document_target, run)) {
                diagnostic->candidate_identities.reserve(candidates.size());
                for (const std::uint32_t candidate : candidates) {
                    diagnostic->candidate_identities.push_back(
                        corpus_.documents[candidate].document.identity);
                }
            }
            return {ResolutionStatus::ambiguous, nullptr, std::nullopt};
        }
        const CorpusDocument& target = corpus_.documents[candidates.front()];
        if (!link.heading_fragment) {
            return {ResolutionStatus::resolved, &target, std::nullopt};
        }
        return resolve_heading(linking, link, candidates.front(), run);
    }

    Outcome resolve_heading(std::size_t linking, const LinkTargetView& link,
                            std::size_t target_position, Run& run) {
        const CorpusDocument& target = corpus_.documents[target_position];
        const std::string_view fragment = *link.heading_fragment;
        HeadingTargets* headings =
            links_.parsed(target_position) && !fragment.starts_with('^')
                ? &headings_of(target_position, run)
                : nullptr;
        const std::span<const HeadingTargets::Name> matches =
            headings != nullptr ? headings->resolve(fragment)
                                : std::span<const HeadingTargets::Name>();
        if (matches.size() == 1) {
            return {ResolutionStatus::resolved, &target,
                    headings->section_of(matches.front().position)};
        }
        const bool ambiguous = matches.size() > 1;
        if (GraphDiagnostic* diagnostic =
                report(linking, link,
                       ambiguous ? GraphDiagnosticKind::ambiguous_heading_target
                                 : GraphDiagnosticKind::unresolved_heading_target,
                       run)) {
            diagnostic->candidate_identities.push_back(target.document.identity);
            for (const HeadingTargets::Name& match : matches) {
                diagnostic->candidate_section_ordinals.push_back(
                    headings->section_of(match.position));
            }
        }
        return {ambiguous ? ResolutionStatus::ambiguous : ResolutionStatus::unresolved, &target,
                std::nullopt};
    }

    // The heading index of the document, made in the run's room the first time; when two
    // threads make it at once, the second drops its own and takes the first's.
    HeadingTargets& headings_of(std::size_t position, Run& run) {
        std::atomic<HeadingTargets*>& held = headings_[position];
        HeadingTargets* headings = held.load(std::memory_order_acquire);
        if (headings == nullptr) {
            links_.headings_of(position, run.headings);
            void* place = run.room->allocate(sizeof(HeadingTargets), alignof(HeadingTargets));
            auto* made = new (place) HeadingTargets(run.headings, run.room);
            if (held.compare_exchange_strong(headings, made, std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
                headings = made;
            } else {
                made->~HeadingTargets();
            }
        }
        return *headings;
    }

    const corpus::MemoryCorpus& corpus_;
    const PackedLinks& links_;
    const DocumentTargets& targets_;
    bool detailed_;
    std::vector<std::unique_ptr<std::pmr::monotonic_buffer_resource>> rooms_;
    std::unique_ptr<std::atomic<HeadingTargets*>[]> headings_;  // by corpus position
};

// Links from this many on are resolved in runs on the worker pool.
constexpr std::size_t kParallelLinks = std::size_t{1} << 14;
// Each worker takes about this many runs, so that the pool ends evenly.
constexpr std::size_t kRunsPerWorker = 8;

}  // namespace

std::vector<ResolvedLink> resolved_links(const corpus::MemoryCorpus& corpus,
                                         const PackedLinks& links,
                                         std::span<const LinkOutcome> outcomes) {
    std::vector<ResolvedLink> resolved;
    resolved.reserve(outcomes.size());
    for (std::size_t i = 0; i < links.documents(); ++i) {
        PackedLinks::Cursor cursor = links.links_of(i);
        for (LinkView link; cursor.next(link);) {
            if (resolved.size() == outcomes.size()) {
                return resolved;
            }
            resolved.push_back(resolved_link(corpus.documents[i], link, outcomes[resolved.size()]));
        }
    }
    return resolved;
}

// The documents are cut into runs of about equal numbers of links; each run is resolved on its
// own, and the runs' lists are joined in document order, so the result does not depend on the
// number of threads.
LinkResolution resolve_links(const corpus::MemoryCorpus& corpus, const PackedLinks& links,
                             const DocumentTargets& targets, Detail detail,
                             std::size_t max_workers) {
    LinkResolution resolution;
    const std::size_t documents = links.documents();
    const std::size_t total = links.links();
    resolution.outcomes.resize(total);
    Resolver resolver(corpus, links, targets, detail);
    const std::size_t workers =
        total < kParallelLinks || max_workers == 1
            ? 1
            : std::max<std::size_t>(platform::workers::worker_count(), 1);
    const std::size_t per_run = std::max<std::size_t>(total / (workers * kRunsPerWorker), 1);
    // Run k covers the documents from starts[k] up to starts[k + 1].
    std::vector<std::size_t> starts{0};
    std::vector<std::size_t> first_outcomes{0};
    std::size_t in_run = 0;
    std::size_t counted = 0;
    for (std::size_t i = 0; i < documents; ++i) {
        if (in_run >= per_run) {
            starts.push_back(i);
            first_outcomes.push_back(counted);
            in_run = 0;
        }
        const std::size_t count = links.parsed(i) ? links.link_count(i) : 0;
        in_run += count;
        counted += count;
    }
    starts.push_back(documents);
    std::vector<Run> runs(starts.size() - 1);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        runs[k].outcomes = resolution.outcomes.data() + first_outcomes[k];
        runs[k].first_outcome = first_outcomes[k];
        runs[k].room = resolver.new_room();
    }
    const auto resolve_run = [&](std::size_t k) {
        resolver.resolve_documents(starts[k], starts[k + 1], runs[k]);
    };
    if (runs.size() == 1) {
        resolve_run(0);
    } else {
        platform::workers::for_each_index(runs.size(), resolve_run);
    }
    std::size_t depends_on = 0;
    std::size_t diagnostics = 0;
    std::size_t problems = 0;
    for (const Run& run : runs) {
        depends_on += run.depends_on.size();
        diagnostics += run.diagnostics.size();
        problems += run.problems.size();
    }
    // Room for the dependency problems too: at most one self-dependency for each "depends-on"
    // link and one cycle for every two of them.
    const std::size_t room = detail == Detail::problems ? problems + 2 * depends_on : 0;
    if (runs.size() == 1) {
        resolution.depends_on = std::move(runs.front().depends_on);
        resolution.diagnostics = std::move(runs.front().diagnostics);
        resolution.problems = std::move(runs.front().problems);
        resolution.problems.reserve(room);
        return resolution;
    }
    resolution.depends_on.reserve(depends_on);
    resolution.diagnostics.reserve(diagnostics);
    resolution.problems.reserve(room);
    for (Run& run : runs) {
        resolution.depends_on.insert(resolution.depends_on.end(), run.depends_on.begin(),
                                     run.depends_on.end());
        std::move(run.diagnostics.begin(), run.diagnostics.end(),
                  std::back_inserter(resolution.diagnostics));
        resolution.problems.insert(resolution.problems.end(), run.problems.begin(),
                                   run.problems.end());
        run = Run();
    }
    return resolution;
}

}  // namespace tovra::memory::graph::detail
