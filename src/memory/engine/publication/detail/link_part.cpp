#include "memory/engine/publication/detail/link_part.hpp"

#include <malloc.h>
#include <time.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "memory/engine/publication/detail/link_rows.hpp"
#include "memory/engine/publication/detail/multi_row_insert.hpp"
#include "memory/engine/publication/detail/part_file.hpp"
#include "memory/graph/link_names.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

constexpr std::string_view kPartName = "link_part";
// The part's rows go into one index (the table's key) at as many places as there are kinds of
// identity among the documents of a batch: a cache of 1 MiB keeps the pages of those places and
// of the table's end in memory while the rows go in, as rows come in row id order.
constexpr int kPartCacheKib = 1024;
constexpr std::string_view kCorrect =
    "UPDATE links SET resolved_document_identity = ?1, resolved_section_ordinal = ?2, "
    "resolution_status = ?3 WHERE rowid = ?4";
constexpr std::size_t kNoRow = std::numeric_limits<std::size_t>::max();
constexpr const char* kSmallCache = "PRAGMA cache_size = -256; PRAGMA shrink_memory;";

template <class Value>
void give_back(Value& value) {
    Value().swap(value);
}

double thread_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The first row of the statement that `MultiRowInsert<LinkRowTable>` writes row `row` in, of
// `total` rows: full statements, then the rest in statements of the remainder sizes.
std::size_t statement_start(std::size_t row, std::size_t total) {
    if (row >= total) {
        return total;
    }
    const std::size_t full = total - total % kLinksPerStatement;
    if (row < full) {
        return row - row % kLinksPerStatement;
    }
    std::size_t start = full;
    for (;;) {
        const std::size_t left = total - start;
        std::size_t count = left;
        for (const std::size_t size : kRemainderRowsPerStatement) {
            if (size < kLinksPerStatement && size <= left) {
                count = size;
                break;
            }
        }
        if (row < start + count) {
            return start;
        }
        start += count;
    }
}

}  // namespace

// The outcomes the rows were written with, in row order, in eight bytes a row: chunks that are
// never moved or grown past need, and the sections of the few rows that have one beside them.
class WrittenOutcomes {
  public:
    void push_back(const graph::NamedOutcome& outcome) {
        if (size_ % kChunk == 0) {
            chunks_.push_back(std::make_unique_for_overwrite<Entry[]>(kChunk));
        }
        chunks_.back()[size_ % kChunk] = {outcome.document,
                                          static_cast<std::uint8_t>(outcome.status),
                                          outcome.section.has_value()};
        if (outcome.section) {
            sections_.push_back(*outcome.section);
        }
        ++size_;
    }

    std::size_t size() const { return size_; }

    void swap(WrittenOutcomes& other) noexcept {
        chunks_.swap(other.chunks_);
        sections_.swap(other.sections_);
        std::swap(size_, other.size_);
    }

    // Reads the outcomes back in row order, from the first.
    class Reader {
      public:
        explicit Reader(const WrittenOutcomes& outcomes) : outcomes_(outcomes) {}

        graph::NamedOutcome next() {
            const Entry& entry = outcomes_.chunks_[row_ / kChunk][row_ % kChunk];
            ++row_;
            graph::NamedOutcome outcome{static_cast<graph::ResolutionStatus>(entry.status),
                                        entry.document, std::nullopt};
            if (entry.sectioned) {
                outcome.section = outcomes_.sections_[section_++];
            }
            return outcome;
        }

      private:
        const WrittenOutcomes& outcomes_;
        std::size_t row_ = 0;
        std::size_t section_ = 0;
    };

  private:
    struct Entry {
        std::uint32_t document;
        std::uint8_t status;
        bool sectioned;
    };
    static constexpr std::size_t kChunk = std::size_t{1} << 16;

    std::vector<std::unique_ptr<Entry[]>> chunks_;
    std::vector<std::uint64_t> sections_;
    std::size_t size_ = 0;
};

struct LinkPart::State {
    State(PartFile made, std::span<const source::DiscoveredDocument> documents)
        : part(std::move(made)), names(std::in_place, documents), writer(part.connection()) {}

    // Writes the queued documents until the queue is closed, then the rows still buffered.
    void run() {
        const double started = thread_seconds();
        bool stopped = false;
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [this] { return closed || !queue.empty(); });
                if (queue.empty() || abandoned) {
                    stopped = abandoned;
                    break;
                }
                batch = std::move(queue.front());
                queue.pop_front();
                // Every document handed over so far is loaded, in the batches queued too.
                loaded.insert(loaded.end(),
                              handed.begin() + static_cast<std::ptrdiff_t>(loaded.size()),
                              handed.end());
            }
            if (!failure) {
                write(batch);
            }
            kept.push_back(std::move(batch));
        }
        if (!failure && !stopped) {
            if (auto done = writer.finish(); !done) {
                failure.emplace(std::move(done).error());
                failed_at = writer.rows();
            }
        }
        // What only the writing needed goes once the part is closed, while the graph is made,
        // where the build's memory peaks: the batches' identities, the heading indexes and most of the part's cache (the
        // rows left to set right are read in row order). The smaller cache is only a hint: the
        // part works the same if it is not taken.
        give_back(kept);
        give_back(loaded);
        names->release_headings();
        static_cast<void>(part.connection().execute_script(kSmallCache));
        // What this thread took from the heap came from an arena of its own, which keeps the
        // pages freed above unless told to give them back.
        static_cast<void>(::malloc_trim(0));
        seconds = thread_seconds() - started;
    }

    struct Batch {
        std::size_t first = 0;
        std::vector<DocumentLinks> documents;
    };

    void write(Batch& batch) {
        for (std::size_t i = 0; i < batch.documents.size(); ++i) {
            const std::size_t position = batch.first + i;
            const DocumentLinks& document = batch.documents[i];
            graph::PackedLinks::Cursor links = document.document.links();
            for (graph::LinkView link; links.next(link);) {
                const graph::NamedOutcome outcome = position < names->documents()
                                                        ? names->resolve(position, link, loaded)
                                                        : graph::NamedOutcome{};
                named.push_back(outcome);
                LinkRow row{document.identity, link, outcome.status, std::nullopt, outcome.section};
                if (outcome.document != graph::NamedOutcome::kNoDocument) {
                    row.resolved_identity = names->identity(outcome.document);
                }
                if (auto added = writer.add(row); !added) {
                    failure.emplace(std::move(added).error());
                    failed_at = writer.rows();
                    return;
                }
            }
        }
    }

    PartFile part;
    // The names, until the rows are settled (the graph may read them before).
    std::optional<graph::LinkNames> names;
    MultiRowInsert<LinkRowTable> writer;
    // The outcome each row was written with, in row order.
    WrittenOutcomes named;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Batch> queue;
    // The packed documents handed over, by corpus position, while they come in position order.
    std::vector<graph::PackedLinks::Document> handed;
    bool closed = false;
    bool out_of_order = false;
    bool abandoned = false;  // nothing queued is wanted any more
    // The batches written, whose identities the buffered rows view.
    std::deque<Batch> kept;
    // The part's own copy of `handed`, as far as it has read it.
    std::vector<graph::PackedLinks::Document> loaded;
    // The first failure of the writing, and the first row of the statement that met it.
    std::optional<MemoryIndexError> failure;
    std::size_t failed_at = 0;
    double seconds = 0;
    std::uint64_t corrected = 0;
    std::thread thread;
};

Result<LinkPart> LinkPart::create(const std::string& build_path,
                                  std::span<const source::DiscoveredDocument> documents) {
    auto made = PartFile::create(build_path, kPartName, kPartCacheKib);
    if (!made) {
        return failure(std::move(made).error());
    }
    auto state = std::make_unique<State>(std::move(made).value(), documents);
    State* running = state.get();
    try {
        state->thread = std::thread([running] { running->run(); });
    } catch (const std::system_error& error) {
        return failure(MemoryIndexError::io("open temporary memory index", build_path,
                                            error.code().value()));
    }
    return LinkPart(std::move(state));
}

LinkPart::LinkPart(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}

LinkPart::LinkPart(LinkPart&&) noexcept = default;

LinkPart::~LinkPart() {
    if (state_ != nullptr && state_->thread.joinable()) {
        {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
            state_->abandoned = true;
        }
        state_->ready.notify_one();
        state_->thread.join();
    }
}

void LinkPart::write(std::size_t first, std::vector<DocumentLinks> documents) {
    {
        std::lock_guard lock(state_->mutex);
        // Documents handed over out of position order resolve their fragments by names alone.
        std::vector<graph::PackedLinks::Document>& handed = state_->handed;
        if (first == handed.size() && !state_->out_of_order) {
            for (const DocumentLinks& document : documents) {
                handed.push_back(document.document);
            }
        } else {
            state_->out_of_order = true;
        }
        state_->queue.push_back({first, std::move(documents)});
    }
    state_->ready.notify_one();
}

void LinkPart::close() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
    }
    state_->ready.notify_one();
}

const graph::LinkNames& LinkPart::names() const noexcept {
    return *state_->names;
}

double LinkPart::writing_seconds() const noexcept {
    return state_->seconds;
}

std::uint64_t LinkPart::corrected_rows() const noexcept {
    return state_->corrected;
}

Result<std::uint64_t> LinkPart::settle(std::span<const corpus::CorpusDocument> documents,
                                       const graph::PackedLinks& links,
                                       std::span<const graph::LinkOutcome> outcomes,
                                       const DocumentIdentities* written) {
    State& state = *state_;
    close();
    state.thread.join();
    const std::size_t rows = state.named.size();
    // The rows were written with the names by position: when the documents did not load in
    // that order, every row is set right.
    bool same_positions = state.names->documents() == documents.size();
    for (std::size_t i = 0; same_positions && i < documents.size(); ++i) {
        same_positions = state.names->identity(i) == documents[i].document.identity;
    }
    // Nothing reads the names any more: they go before the build's last phases peak.
    state.names.reset();
    std::vector<unsigned char> was_written;
    if (written != nullptr) {
        was_written.reserve(documents.size());
        for (const corpus::CorpusDocument& document : documents) {
            was_written.push_back(written->contains(document.document.identity) ? 1 : 0);
        }
    }
    const corpus::CorpusDocument* const first = documents.data();
    const auto position_of = [&](const corpus::CorpusDocument* target) {
        return std::less_equal<>()(first, target) &&
                       std::less<>()(target, first + documents.size())
                   ? static_cast<std::size_t>(target - first)
                   : kNoRow;
    };
    // The first row whose references break a key, and the first link without an outcome, with
    // the identity and ordinal of that link.
    std::size_t broken = kNoRow;
    std::size_t missing = kNoRow;
    std::string missing_identity;
    std::uint64_t missing_ordinal = 0;
    std::vector<std::size_t> corrections;
    WrittenOutcomes::Reader written_outcome(state.named);
    std::size_t next = 0;
    for (std::size_t i = 0; i < documents.size() && missing == kNoRow; ++i) {
        const bool source_written = written == nullptr || was_written[i] != 0;
        std::size_t end = next + links.link_count(i);
        if (end > outcomes.size()) {
            // The link without an outcome, read for the failure that names it.
            graph::PackedLinks::Cursor cursor = links.links_of(i);
            graph::LinkView link;
            for (std::size_t at = next; at <= outcomes.size(); ++at) {
                cursor.next(link);
            }
            missing = outcomes.size();
            missing_identity = documents[i].document.identity;
            missing_ordinal = link.ordinal;
            end = outcomes.size();
        }
        for (; next < end; ++next) {
            const graph::LinkOutcome& outcome = outcomes[next];
            const std::size_t target = outcome.document == nullptr ? kNoRow
                                                                   : position_of(outcome.document);
            if (written != nullptr && broken == kNoRow) {
                const bool target_written =
                    outcome.document == nullptr ||
                    (target != kNoRow ? was_written[target] != 0
                                      : written->contains(outcome.document->document.identity));
                if (!source_written || !target_written) {
                    broken = next;
                }
            }
            if (next < rows) {
                const graph::NamedOutcome final_outcome{
                    outcome.status,
                    target == kNoRow ? graph::NamedOutcome::kNoDocument
                                     : static_cast<std::uint32_t>(target),
                    outcome.section};
                if (written_outcome.next() != final_outcome || !same_positions ||
                    (outcome.document != nullptr && target == kNoRow)) {
                    corrections.push_back(next);
                }
            }
        }
    }
    give_back(state.named);
    // The failure `insert_links` would meet first: statement by statement, a link without an
    // outcome while the statement is filled, then a failure of the statement, then a broken key
    // among its rows.
    using Event = std::tuple<std::size_t, int>;
    const Event none{kNoRow, 0};
    const Event lacking =
        missing == kNoRow ? none : Event{missing - missing % kLinksPerStatement, 0};
    const Event failing = state.failure ? Event{state.failed_at, 1} : none;
    const Event breaking = broken == kNoRow ? none : Event{statement_start(broken, rows), 2};
    const Event earliest = std::min({lacking, failing, breaking});
    if (earliest != none) {
        if (earliest == lacking) {
            return failure(
                MemoryIndexError::missing_graph_link(std::move(missing_identity), missing_ordinal));
        }
        if (earliest == failing) {
            return failure(std::move(*state.failure));
        }
        return sqlite_failure(LinkRowTable::kExecute, foreign_key_violation());
    }
    platform::sqlite::Connection& part = state.part.connection();
    if (!corrections.empty()) {
        auto prepared = part.cached(kCorrect);
        if (!prepared) {
            return sqlite_failure(LinkRowTable::kExecute, std::move(prepared).error());
        }
        platform::sqlite::Statement& correct = *prepared.value();
        for (const std::size_t row : corrections) {
            const graph::LinkOutcome& outcome = outcomes[row];
            if (outcome.document != nullptr) {
                correct.bind_text(1, outcome.document->document.identity);
            } else {
                correct.bind_null(1);
            }
            correct.bind_unsigned_or_null(2, outcome.section);
            correct.bind_text(3, graph::text_of(outcome.status));
            correct.bind_unsigned(4, row + 1);
            if (auto done = correct.execute(); !done) {
                return sqlite_failure(LinkRowTable::kExecute, std::move(done).error());
            }
        }
    }
    state.corrected = corrections.size();
    return rows;
}

Result<void> LinkPart::copy_into(platform::sqlite::Connection& build) {
    return state_->part.copy_into(build, "links", LinkRowTable::kExecute);
}

}  // namespace tovra::memory::engine::publication::detail
