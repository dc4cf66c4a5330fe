#pragma once

#include "memory/corpus/models.hpp"
#include "memory/graph/models.hpp"
#include "memory/graph/packed_links.hpp"

namespace tovra::memory::graph {

// Resolves every authored link of the loaded documents to the document and section it names,
// turns the "depends-on" links of tasks into dependency edges, and reports unresolved and
// ambiguous targets, self-dependencies and dependency cycles. Reads nothing but the corpus and
// never fails.
MemoryGraph resolve_memory_graph(const corpus::MemoryCorpus& corpus);

// The same links as outcomes by position, which copy nothing of the corpus, and the problems as
// kinds and positions, without dependency edges, with the links and headings of the documents
// read from their packed form (one entry per corpus document), so that the documents need not
// keep their parsed content.
LinkTable resolve_link_table(const corpus::MemoryCorpus& corpus, const PackedLinks& links);

}  // namespace tovra::memory::graph
