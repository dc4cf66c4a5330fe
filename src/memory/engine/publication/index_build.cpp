#include "memory/engine/publication/index_build.hpp"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "memory/corpus/load_discovered_memory_corpus.hpp"
#include "memory/engine/diagnostics/memory_diagnostics.hpp"
#include "memory/engine/publication/detail/batch_document.hpp"
#include "memory/engine/publication/detail/database.hpp"
#include "memory/engine/publication/detail/discovery_order.hpp"
#include "memory/engine/publication/detail/document_rows.hpp"
#include "memory/engine/publication/detail/early_flush.hpp"
#include "memory/engine/publication/detail/link_rows.hpp"
#include "memory/engine/publication/detail/list_item_rows.hpp"
#include "memory/engine/publication/detail/part_file.hpp"
#include "memory/engine/publication/detail/section_rows.hpp"
#include "memory/engine/publication/detail/skill_file_rows.hpp"
#include "memory/engine/publication/detail/tag_rows.hpp"
#include "memory/graph/packed_links.hpp"
#include "memory/graph/resolve_memory_graph.hpp"
#include "platform/commonmark/keep_workspaces.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::memory::engine::publication {
namespace {

using corpus::CorpusDocument;
using detail::abandon_index;
using detail::BatchDocument;
using detail::DocumentRow;
using detail::EarlyFlush;
using detail::finish_index;
using detail::insert_documents;
using detail::insert_links;
using detail::insert_list_items;
using detail::insert_sections;
using detail::insert_skill_files;
using detail::insert_tags;
using detail::open_index;
using detail::PartFile;
using detail::prepare_discovery;
using markdown::ParsedMarkdown;
using platform::sqlite::Connection;

// Adds the time since the last lap to a phase of the timings, when there are timings.
class PhaseClock {
  public:
    explicit PhaseClock(BuildTimings* timings)
        : timings_(timings),
          last_(Clock::now()),
          last_processor_(seconds_of(CLOCK_PROCESS_CPUTIME_ID)),
          last_writer_(seconds_of(CLOCK_THREAD_CPUTIME_ID)) {}

    // Adds processor time that another thread spent writing for the phase.
    void add_writer(double PhaseSeconds::*phase, double seconds) {
        if (timings_ != nullptr) {
            timings_->writer.*phase += seconds;
        }
    }

    void lap(double PhaseSeconds::*phase) {
        if (timings_ != nullptr) {
            const auto now = Clock::now();
            const double processor = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
            const double writer = seconds_of(CLOCK_THREAD_CPUTIME_ID);
            timings_->elapsed.*phase += std::chrono::duration<double>(now - last_).count();
            timings_->processor.*phase += processor - last_processor_;
            timings_->writer.*phase += writer - last_writer_;
            last_ = now;
            last_processor_ = processor;
            last_writer_ = writer;
        }
    }

    // Ends a lap in which this thread did the work of `phase` while another thread did that of
    // `beside`, taking `elapsed` seconds and `processor` seconds of its own: `beside` gets its
    // own times (its elapsed time as far as the lap lasted), `phase` the rest of the lap.
    void lap_beside(double PhaseSeconds::*phase, double PhaseSeconds::*beside, double elapsed,
                    double processor) {
        if (timings_ != nullptr) {
            const auto now = Clock::now();
            const double process = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
            const double writer = seconds_of(CLOCK_THREAD_CPUTIME_ID);
            const double lap_elapsed = std::chrono::duration<double>(now - last_).count();
            const double lap_processor = process - last_processor_;
            const double elapsed_beside = std::min(elapsed, lap_elapsed);
            const double processor_beside = std::min(processor, lap_processor);
            timings_->elapsed.*beside += elapsed_beside;
            timings_->elapsed.*phase += lap_elapsed - elapsed_beside;
            timings_->processor.*beside += processor_beside;
            timings_->processor.*phase += lap_processor - processor_beside;
            timings_->writer.*beside += processor;
            timings_->writer.*phase += writer - last_writer_;
            last_ = now;
            last_processor_ = process;
            last_writer_ = writer;
        }
    }

    static double seconds_of(clockid_t clock) {
        timespec now{};
        ::clock_gettime(clock, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

  private:
    using Clock = std::chrono::steady_clock;

    BuildTimings* timings_;
    Clock::time_point last_;
    double last_processor_;
    double last_writer_;
};

// What a build keeps between batches: the documents without their parsed content, and the links
// and headings that the graph and the link rows read, packed.
struct BuildState {
    std::optional<PartFile> part;  // the list items and tags, written on another thread
    corpus::MemoryCorpus retained;
    detail::DocumentIdentities written;  // every `documents` row so far, for the references
    graph::PackedLinks links;
    IndexSummary summary;
    PhaseClock phases;
    EarlyFlush& flush;
    // The parsed content of written batches not yet given back: the thread that loads the next
    // batch gives it back before it loads (so that batch reuses the memory), the thread that
    // copies the list items in after the last batch gives back the rest.
    std::vector<std::vector<ParsedMarkdown>> written_content;
};

template <class Value>
void release(Value& value) {
    Value().swap(value);
}

// What a build keeps to its end: given back on a thread of its own once the build is done, while
// the caller goes on (giving back the retained documents, the packed links and the graph's arrays
// takes tens of milliseconds, most of it in returning memory to the system).
struct Kept {
    corpus::MemoryCorpus retained;
    detail::DocumentIdentities written;
    graph::PackedLinks links;
    graph::LinkTable table;
};

void release_in_background(Kept kept) {
    try {
        std::thread([kept = std::move(kept)] {}).detach();
    } catch (const std::system_error&) {
        // No thread to spare: given back here as `kept` goes.
    }
}

// A loaded batch with what the links need of it already packed, by the thread that loaded it.
struct LoadedBatch {
    corpus::MemoryCorpus corpus;
    graph::PackedLinks links;
};

// What a task run on another thread gives back, with the processor time it took there and the
// time from its start to its end.
template <class Value>
struct Timed {
    Value value;
    double seconds = 0;
    double elapsed = 0;
};

template <class Task>
auto on_other_thread(Task task) {
    return std::async(std::launch::async, [task = std::move(task)]() mutable {
        const auto start = std::chrono::steady_clock::now();
        const double started = PhaseClock::seconds_of(CLOCK_THREAD_CPUTIME_ID);
        auto value = task();
        return Timed<decltype(value)>{
            std::move(value), PhaseClock::seconds_of(CLOCK_THREAD_CPUTIME_ID) - started,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
    });
}

// Tells the part's writer, once, whether a batch's documents were written: the tags it writes
// refer to them and are checked against them. Left untold, it says they were not, so that the
// writer never waits for a failure that leaves early: made after the writer's future, it is told
// before that future waits for the writer.
class DocumentsWritten {
  public:
    explicit DocumentsWritten(std::promise<bool>& promise) : promise_(promise) {}
    DocumentsWritten(const DocumentsWritten&) = delete;
    DocumentsWritten& operator=(const DocumentsWritten&) = delete;
    ~DocumentsWritten() { tell(false); }

    void tell(bool written) {
        if (!told_) {
            told_ = true;
            promise_.set_value(written);
        }
    }

  private:
    std::promise<bool>& promise_;
    bool told_ = false;
};

// The list items and tags of one batch, as written.
struct PartRows {
    Result<detail::ListItemCounts> items;
    Result<std::uint64_t> tags;
};

// Writes the batch's list items, then its tags once `documents` tells that their documents were
// written (they are checked against `written`); none when the items or the documents failed.
PartRows write_items_and_tags(Connection& connection, std::span<const BatchDocument> parsed,
                              const detail::DocumentIdentities& written,
                              std::future<bool> documents) {
    PartRows rows{insert_list_items(connection, parsed), std::uint64_t{0}};
    if (rows.items && documents.get()) {
        rows.tags = insert_tags(connection, parsed, &written);
    }
    return rows;
}

// Counts a batch whose documents and sections went in, or fails with the error of its list items
// or, after them, of its tags; the batch's packed links join the build's when it went in whole.
Result<void> count_batch(BuildState& state, LoadedBatch& loaded, std::uint64_t sections,
                         PartRows& part_rows) {
    if (!part_rows.items) {
        return failure(std::move(part_rows.items).error());
    }
    if (!part_rows.tags) {
        return failure(std::move(part_rows.tags).error());
    }
    state.links.append(std::move(loaded.links));
    IndexSummary& summary = state.summary;
    summary.sections += sections;
    summary.list_items += part_rows.items.value().rows;
    summary.list_item_statements += part_rows.items.value().statements;
    summary.tags += part_rows.tags.value();
    return {};
}

// The rows of one batch: documents with their keys, then sections, list items and tags. With a
// part file, the list items and then the tags go into it on another thread meanwhile (the tags
// once their documents are written, as they are checked against them); without, they follow the
// sections on the build's connection. A failure is the one the rows would meet first written in
// that order.
Result<void> write_rows(Connection& db, BuildState& state, LoadedBatch& loaded,
                        std::uint64_t first_key) {
    corpus::MemoryCorpus& batch = loaded.corpus;
    detail::DocumentIdentities& written = state.written;
    std::unordered_map<std::string_view, std::uint64_t> diagnostic_counts;
    for (const auto& diagnostic : batch.corpus_diagnostics) {
        ++diagnostic_counts[diagnostic.path];
    }
    std::vector<DocumentRow> rows;
    std::vector<BatchDocument> parsed;
    rows.reserve(batch.documents.size());
    for (std::size_t i = 0; i < batch.documents.size(); ++i) {
        const CorpusDocument& document = batch.documents[i];
        const ParsedMarkdown* content = document.parsed ? &*document.parsed : nullptr;
        const auto count = diagnostic_counts.find(document.document.repository_relative_path);
        rows.push_back({&document.document, content, first_key + i,
                        count == diagnostic_counts.end() ? 0 : count->second});
        if (content != nullptr) {
            parsed.push_back({document.document.identity, first_key + i, content});
        }
    }
    // `written` only grows on this thread, and only once the part's writer is waited for.
    std::promise<bool> documents_written;
    std::future<Timed<PartRows>> pending;
    if (state.part) {
        pending = on_other_thread([&part = state.part->connection(), &parsed, &written,
                                   documents = documents_written.get_future()]() mutable {
            return write_items_and_tags(part, parsed, written, std::move(documents));
        });
    }
    DocumentsWritten documents(documents_written);
    // Documents, then sections.
    Result<std::uint64_t> before = [&]() -> Result<std::uint64_t> {
        auto done = insert_documents(db, rows);
        if (done) {
            for (const CorpusDocument& document : batch.documents) {
                written.add(document.document.identity);
            }
        }
        documents.tell(static_cast<bool>(done));
        if (!done) {
            return failure(std::move(done).error());
        }
        return insert_sections(db, parsed, &written);
    }();
    if (!pending.valid()) {
        if (!before) {
            return failure(std::move(before).error());
        }
        PartRows own = write_items_and_tags(db, parsed, written, documents_written.get_future());
        return count_batch(state, loaded, before.value(), own);
    }
    auto part_rows = pending.get();
    state.phases.add_writer(&PhaseSeconds::rows, part_rows.seconds);
    if (!before) {
        return failure(std::move(before).error());
    }
    return count_batch(state, loaded, before.value(), part_rows.value);
}

// The documents whose links one worker packs while a loaded batch is packed: a packing takes
// blocks of 1 MiB, which a document's links fill by a few kilobytes, so that each batch packs
// its links on a few workers without leaving many blocks mostly empty.
constexpr std::size_t kDocumentsPackedTogether = 128;

// Gives back the parsed content of written batches on the workers, each document on one.
void release_on_workers(std::vector<std::vector<ParsedMarkdown>>& written) {
    for (std::vector<ParsedMarkdown>& batch : written) {
        platform::workers::for_each_index(batch.size(), [&batch](std::size_t i) {
            [[maybe_unused]] const ParsedMarkdown gone = std::move(batch[i]);
        });
    }
    release(written);
}

// The links of a loaded batch packed on the workers, some documents on each, in batch order.
graph::PackedLinks pack_on_workers(const corpus::MemoryCorpus& batch) {
    const std::vector<CorpusDocument>& documents = batch.documents;
    std::vector<graph::PackedLinks> parts((documents.size() + kDocumentsPackedTogether - 1) /
                                          kDocumentsPackedTogether);
    platform::workers::for_each_index(parts.size(), [&documents, &parts](std::size_t part) {
        const std::size_t end = std::min(documents.size(), (part + 1) * kDocumentsPackedTogether);
        for (std::size_t i = part * kDocumentsPackedTogether; i < end; ++i) {
            parts[part].add(documents[i].parsed ? &*documents[i].parsed : nullptr);
        }
    });
    graph::PackedLinks packed;
    for (graph::PackedLinks& part : parts) {
        packed.append(std::move(part));
    }
    return packed;
}

// The batch of the documents from `start` on, loaded on a thread of its own while the batch
// before it is written; that thread first gives back `written`, the parsed content of a batch
// written earlier (so the batch reuses its memory), and after loading the batch packs its links
// (both on the workers) and has Git classify its documents (`tracking`, when given: one batch
// loads at a time, so one thread asks it at a time).
std::future<LoadedBatch> load_batch(std::vector<source::DiscoveredDocument>& documents,
                                    std::size_t start, const CorpusLoader& load,
                                    source::TrackingClassifier* tracking,
                                    std::vector<std::vector<ParsedMarkdown>> written = {}) {
    const std::size_t end = start + batch_documents(start, documents.size());
    source::DiscoveryResult request;
    request.documents.assign(
        std::make_move_iterator(documents.begin() + static_cast<std::ptrdiff_t>(start)),
        std::make_move_iterator(documents.begin() + static_cast<std::ptrdiff_t>(end)));
    return std::async(std::launch::async, [&load, tracking, request = std::move(request),
                                           written = std::move(written)]() mutable {
        release_on_workers(written);
        LoadedBatch loaded{load(std::move(request)), {}};
        loaded.links = pack_on_workers(loaded.corpus);
        if (tracking != nullptr) {
            for (CorpusDocument& document : loaded.corpus.documents) {
                tracking->classify(document.document);
            }
        }
        return loaded;
    });
}

// Writes one loaded batch, then keeps its documents without their parsed content, their links
// and headings packed, and its diagnostics; `loading` documents of the next batch are being
// loaded meanwhile.
Result<void> write_batch(Connection& db, BuildState& state, LoadedBatch loaded,
                         std::uint64_t loading) {
    auto& retained = state.retained;
    corpus::MemoryCorpus& batch = loaded.corpus;
    state.summary.peak_documents =
        std::max(state.summary.peak_documents, batch.documents.size() + loading);
    if (auto done = write_rows(db, state, loaded, retained.documents.size()); !done) {
        return done;
    }
    state.summary.documents += batch.documents.size();
    // The parsed content is given back on another thread (`written_content`).
    std::vector<ParsedMarkdown>& written = state.written_content.emplace_back();
    written.reserve(batch.documents.size());
    for (auto& document : batch.documents) {
        if (document.parsed) {
            written.push_back(std::move(*document.parsed));
            document.parsed.reset();
        }
        retained.documents.push_back(std::move(document));
    }
    std::move(batch.corpus_diagnostics.begin(), batch.corpus_diagnostics.end(),
              std::back_inserter(retained.corpus_diagnostics));
    state.flush.request();
    state.phases.lap(&PhaseSeconds::rows);
    return {};
}

// Everything after opening: batches, skill files, links, diagnostics, then commit or rollback.
// Each batch is loaded while the one before it is written; the first one, `next`, since before
// the index was opened. `part`, when there is one, takes the list items and tags.
Result<PublicationResult> write_index(Connection& db, const std::string& path,
                                      std::optional<PartFile> part,
                                      source::DiscoveryResult discovery,
                                      std::future<LoadedBatch> next, bool check,
                                      const CorpusLoader& load, BuildTimings* timings,
                                      source::TrackingClassifier* tracking, EarlyFlush& flush) {
    BuildState state{std::move(part), {}, {}, {}, {}, PhaseClock(timings), flush, {}};
    PhaseClock& phases = state.phases;
    auto& retained = state.retained;
    retained.skill_files = std::move(discovery.skill_files);
    retained.discovery_diagnostics = std::move(discovery.diagnostics);
    auto& documents = discovery.documents;
    retained.documents.reserve(documents.size());
    for (std::size_t start = 0; start < documents.size();) {
        LoadedBatch batch = next.get();
        state.phases.lap(&PhaseSeconds::loading);
        const std::size_t following = start + batch_documents(start, documents.size());
        std::uint64_t loading = 0;
        if (following < documents.size()) {
            next = load_batch(documents, following, load, tracking,
                              std::exchange(state.written_content, {}));
            loading = batch_documents(following, documents.size());
        }
        start = following;
        // On failure the batch being loaded is waited for as `next` goes.
        if (auto written = write_batch(db, state, std::move(batch), loading); !written) {
            return failure(std::move(written).error());
        }
    }
    release(documents);
    std::stable_sort(retained.corpus_diagnostics.begin(), retained.corpus_diagnostics.end(),
                     [](const corpus::CorpusDiagnostic& a, const corpus::CorpusDiagnostic& b) {
                         return std::tie(a.path, a.kind) < std::tie(b.path, b.kind);
                     });
    if (tracking != nullptr) {
        for (source::DiscoveredSkillFile& file : retained.skill_files) {
            tracking->classify(file);
        }
    }
    auto skill_files = insert_skill_files(db, retained.skill_files, &state.written);
    if (!skill_files) {
        return failure(std::move(skill_files).error());
    }
    phases.lap(&PhaseSeconds::skill_files);
    // The list items and tags are copied from the part file into the index while the links are
    // resolved, and the parsed content of the last batches is given back on the workers meanwhile,
    // on a thread of its own: the copy, which the link rows wait for, does not wait for it.
    std::future<void> released = std::async(
        std::launch::async,
        [written = std::move(state.written_content)]() mutable { release_on_workers(written); });
    std::future<Timed<Result<void>>> copied;
    if (state.part) {
        copied = on_other_thread([&db, &part = *state.part] {
            auto copied = part.copy_into(db, "_list_items", "insert list item batch");
            if (copied) {
                copied = part.copy_into(db, "tags", "insert tag");
            }
            return copied;
        });
    }
    graph::LinkTable table = graph::resolve_link_table(retained, state.links);
    phases.lap(&PhaseSeconds::graph);
    if (copied.valid()) {
        auto copy = copied.get();
        phases.add_writer(&PhaseSeconds::rows, copy.seconds);
        phases.lap(&PhaseSeconds::rows);
        if (!copy.value) {
            return failure(std::move(copy.value).error());
        }
        flush.request();
    }
    // The link rows are written on another thread while the diagnostics are collected here: both
    // only read the retained corpus, the packed links and the graph's results, and the build's
    // connection is used by that thread alone meanwhile. The diagnostics allocate on this thread,
    // where the memory the batches gave back is (collected on a new thread, they raised the
    // build's peak by some 20 MB). On a failure the writing is waited for as `writing` goes,
    // before what it reads.
    auto writing = on_other_thread([&db, &retained, &state, &table] {
        return insert_links(db, retained.documents, state.links, table.outcomes, &state.written);
    });
    PublicationResult result;
    result.diagnostics = diagnostics::collect_diagnostics(retained, state.links, table.problems);
    result.published = !check || result.diagnostics.empty();
    auto links = writing.get();
    phases.lap_beside(&PhaseSeconds::diagnostics, &PhaseSeconds::links, links.elapsed,
                      links.seconds);
    if (!links.value) {
        return failure(std::move(links.value).error());
    }
    // The link rows' pages are sent on their way to the disk, but not flushed: the commit writes
    // more right after, and the flush before publication then takes all of it and the file's
    // metadata in one go, where a flush here made the build wait for two in a row.
    flush.start_writing();
    released.get();
    release(table.outcomes);
    if (auto finished = finish_index(db, result.published); !finished) {
        return failure(std::move(finished).error());
    }
    if (const int error = flush.finish(); error != 0) {
        return failure(MemoryIndexError::io("flush temporary memory index", path, error));
    }
    phases.lap(&PhaseSeconds::commit);
    IndexSummary& summary = state.summary;
    summary.skill_files = skill_files.value();
    summary.links = links.value.value();
    summary.source_diagnostics = retained.discovery_diagnostics.size();
    summary.corpus_diagnostics = retained.corpus_diagnostics.size();
    summary.graph_diagnostics = table.problems.size();
    result.summary = summary;
    release_in_background(Kept{std::move(retained), std::move(state.written),
                               std::move(state.links), std::move(table)});
    return result;
}

// The build's connection and the part file for its list items and tags.
struct OpenedBuild {
    Connection db;
    std::optional<PartFile> part;
};

// Opens the index and, when asked, the part file beside it, each making its schema on a thread of
// its own while the first batch loads. Each connection then prepares the statements of its
// largest tables, the link rows on the index's and the list items and tags on the part's: their
// statements take hundreds of rows each, and prepared later they kept the first batch, or the
// link rows after the graph, waiting. Preparing them is only done ahead: a statement that fails
// to prepare here fails again where it is used, with the error the build gives there.
Result<OpenedBuild> open_build(const std::string& path, bool with_part) {
    std::future<Result<PartFile>> part;
    if (with_part) {
        part = std::async(std::launch::async, [&path] {
            auto created = PartFile::create(path);
            if (created) {
                Connection& connection = created.value().connection();
                if (detail::prepare_list_item_rows(connection)) {
                    static_cast<void>(detail::prepare_tag_rows(connection));
                }
            }
            return created;
        });
    }
    auto opened = open_index(path);
    if (opened) {
        static_cast<void>(detail::prepare_link_rows(opened.value()));
    }
    std::optional<Result<PartFile>> made;
    if (part.valid()) {
        made.emplace(part.get());
    }
    if (!opened) {
        return failure(std::move(opened).error());
    }
    OpenedBuild build{std::move(opened).value(), std::nullopt};
    if (made) {
        if (!*made) {
            abandon_index(build.db);
            return failure(std::move(*made).error());
        }
        build.part.emplace(std::move(*made).value());
    }
    return build;
}

}  // namespace

std::size_t batch_documents(std::size_t start, std::size_t total) {
    // The batches start at 0, 32, 96, 224 and 480 with 32, 64, 128, 256 and 512 documents.
    const std::size_t size = std::min(kBatchDocuments, start + kFirstBatchDocuments);
    return start < total ? std::min(size, total - start) : 0;
}

Result<PublicationResult> build_index(source::DiscoveryResult discovery, const std::string& path,
                                      bool check) {
    const CorpusLoader load = [](source::DiscoveryResult documents) {
        return corpus::load_discovered_memory_corpus(std::move(documents));
    };
    return build_index(std::move(discovery), path, check, load);
}

Result<PublicationResult> build_index(source::DiscoveryResult discovery, const std::string& path,
                                      bool check, const CorpusLoader& load, BuildTimings* timings,
                                      source::TrackingClassifier* tracking,
                                      std::optional<std::size_t> processors) {
    // The parsers of large notes hand their workspace on to the next one rather than give it
    // back to the system, until the build ends.
    const platform::commonmark::KeepWorkspaces keep_workspaces;
    prepare_discovery(discovery);
    // The first batch loads while the index and the part file are opened and their schemas made.
    std::future<LoadedBatch> first;
    if (!discovery.documents.empty()) {
        first = load_batch(discovery.documents, 0, load, tracking);
    }
    // A part file pays for itself when another processor writes it: with one processor alone, its
    // rows would take as long to write there and then cost their copy on top.
    const bool with_part =
        !discovery.documents.empty() && processors.value_or(platform::workers::worker_count()) > 1;
    auto opened = open_build(path, with_part);
    if (!opened) {
        return failure(std::move(opened).error());
    }
    Connection& db = opened.value().db;
    EarlyFlush flush(path);
    auto written = write_index(db, path, std::move(opened.value().part), std::move(discovery),
                               std::move(first), check, load, timings, tracking, flush);
    if (!written) {
        abandon_index(db);
    }
    return written;
}

}  // namespace tovra::memory::engine::publication
