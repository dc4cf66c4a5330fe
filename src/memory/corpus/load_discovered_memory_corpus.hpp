#pragma once

#include <cstddef>

#include "memory/corpus/models.hpp"

namespace tovra::memory::corpus {

// Loads the documents that discovery found: reads each again without following links, proves
// it unchanged since discovery, checks that it is UTF-8, parses it and holds it to the title
// rules. Documents load in parallel on the worker pool (`max_workers` as the pool takes it: 1
// loads them one after another on the calling thread), and the result is the same for any
// number of workers. Every problem becomes a diagnostic; loading never fails. The discovery
// records are moved into the corpus, sorted as `MemoryCorpus` states.
MemoryCorpus load_discovered_memory_corpus(source::DiscoveryResult discovery,
                                           std::size_t max_workers = 0);

}  // namespace tovra::memory::corpus
