#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/document_identities.hpp"
#include "memory/graph/link_names.hpp"
#include "memory/graph/models.hpp"
#include "memory/graph/packed_links.hpp"
#include "memory/source/models.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::publication::detail {

// One document as a build hands it over: its identity and its packed links and headings, which
// must stay where they are until the link part is settled.
struct DocumentLinks {
    std::string identity;
    graph::PackedLinks::Document document;
};

// The `links` rows of a build, written batch by batch while the build writes the batches' other
// rows: into a part file of their own ("-link_part", `PartFile`), on a thread of their own. Each
// row goes in with the outcome the names of the documents and the headings of the documents
// handed over so far give its link (`graph::LinkNames`); once every link is resolved, the rows
// whose outcome that was not (a fragment to a document handed over later, for most) are set
// right in the part, and the part is copied into the build's file whole.
// The rows, their row ids and the build's answer are those `insert_links` gives for the same
// documents, links and outcomes, failures included: a failure of the writing is kept until
// `settle`, which tells it where `insert_links` would have met it.
class LinkPart {
  public:
    // Creates the part file beside the build's file and takes the names of `documents`, the
    // documents of the build in the order they will load.
    static Result<LinkPart> create(const std::string& build_path,
                                   std::span<const source::DiscoveredDocument> documents);

    LinkPart(LinkPart&&) noexcept;
    LinkPart& operator=(LinkPart&&) = delete;
    LinkPart(const LinkPart&) = delete;
    LinkPart& operator=(const LinkPart&) = delete;
    // Stops the writing; the file goes.
    ~LinkPart();

    // Queues the links of the next documents, which hold the corpus positions from `first` on;
    // they are written in the order queued. Documents handed over in position order lend their
    // headings to the fragments of every link written after they came.
    void write(std::size_t first, std::vector<DocumentLinks> documents);

    // Tells the part that no more links come: it writes the rows still queued or buffered and
    // gives back what only the writing needed, while the build goes on. Once called, the part
    // takes no more links.
    void close();

    // Waits for the writing, then checks the rows as `insert_links(build, documents, links,
    // outcomes, written)` would, and answers as it would, failures included, but for rows that
    // copying them in may still fail (`copy_into`); the rows whose outcome differs from their
    // link's in `outcomes` are set right meanwhile. `documents` and `links` are every document
    // of the build and their packed links, in corpus order, and the outcomes those of the links
    // in that order. Once called, the part takes no more links.
    Result<std::uint64_t> settle(std::span<const corpus::CorpusDocument> documents,
                                 const graph::PackedLinks& links,
                                 std::span<const graph::LinkOutcome> outcomes,
                                 const DocumentIdentities* written);

    // Copies the settled rows into the build's `links` table, which must be empty.
    Result<void> copy_into(platform::sqlite::Connection& build);

    // The names of the documents the rows are written with, until the part is settled; the
    // part's thread reads them too, which they allow.
    const graph::LinkNames& names() const noexcept;

    // The processor time the part's thread has spent writing, once settled.
    double writing_seconds() const noexcept;
    // The rows set right after the graph, once settled.
    std::uint64_t corrected_rows() const noexcept;

  private:
    struct State;
    explicit LinkPart(std::unique_ptr<State> state) noexcept;

    std::unique_ptr<State> state_;
};

}  // namespace tovra::memory::engine::publication::detail
