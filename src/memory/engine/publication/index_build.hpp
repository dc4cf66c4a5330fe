#pragma once

#include <functional>
#include <optional>
#include <string>

#include "memory/corpus/models.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"
#include "memory/source/classify.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::engine::publication {

// The most documents parsed and written as one batch.
inline constexpr std::size_t kBatchDocuments = 512;
// The first batch is this small, and each batch after it twice the one before up to
// `kBatchDocuments`: the rows start as soon as a few documents are parsed, and every later batch
// is parsed on the workers while the smaller one before it is written.
inline constexpr std::size_t kFirstBatchDocuments = 32;

// The number of documents of the batch that starts after `start` documents, of `total`.
std::size_t batch_documents(std::size_t start, std::size_t total);

// Loads the documents of a discovery result (only documents, no skill files or diagnostics)
// into a corpus with one document per discovered document, in the same order.
using CorpusLoader = std::function<corpus::MemoryCorpus(source::DiscoveryResult)>;

// Seconds spent in each phase of one build, for measurements.
struct PhaseSeconds {
    double loading = 0;      // waiting for the batches to be read and parsed (each batch but the
                             // first is loaded while the one before it is written)
    double rows = 0;         // document, key, section, list-item and tag rows
    double skill_files = 0;  // skill-file rows
    double graph = 0;        // link resolution
    double links = 0;        // link rows, written on a thread of their own
    double diagnostics = 0;  // collecting and sorting the diagnostics, beside the link rows:
                             // what the collecting adds to the link rows' own time
    double commit = 0;       // commit (or rollback) and close
};

// The phases of one build in elapsed time, in processor time of the whole process (the
// steadier figure on a busy machine; loading counts every worker, and so do the rows, written
// while the next batch loads) and in processor time of the threads that write the index: the
// build's own and those that write the list items into the part file and copy them in.
struct BuildTimings {
    PhaseSeconds elapsed;
    PhaseSeconds processor;
    PhaseSeconds writer;
};

// Builds a complete index from a discovery result into the new, empty database file at the
// absolute path, in one transaction: documents are loaded and written in batches of at most 512
// (the first ones smaller, see `kFirstBatchDocuments`) and give back their parsed content once
// written, each batch loaded on other threads while the one before it is written (so at most two
// batches hold parsed content at once); then skill files, the resolved links and the diagnostics
// follow. In check mode a build with diagnostics is rolled back and not to be published. The
// connection is closed when the build returns, whatever the outcome.
Result<PublicationResult> build_index(source::DiscoveryResult discovery, const std::string& path,
                                      bool check);

// The same with another corpus loader (for hand-built corpora), adding the time of each phase to
// `timings` when it is given. With `tracking`, the records are classified by Git as the build
// goes: each batch once loaded (on the thread that loaded it), the skill files before their rows.
// `processors` is the number of processors the build counts on (the worker pool's when not
// given): with more than one, the list items and tags are written into a second file on another
// thread beside the other rows and copied in; with one, they follow on the build's connection.
Result<PublicationResult> build_index(source::DiscoveryResult discovery, const std::string& path,
                                      bool check, const CorpusLoader& load,
                                      BuildTimings* timings = nullptr,
                                      source::TrackingClassifier* tracking = nullptr,
                                      std::optional<std::size_t> processors = std::nullopt);

}  // namespace tovra::memory::engine::publication
