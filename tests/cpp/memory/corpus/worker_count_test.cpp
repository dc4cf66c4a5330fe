/*
 * Loads one generated memory tree twice, with a single worker and with the default number, and
 * compares the two results. Documents are compared position by position, so their order has to
 * match as well as their content. Diagnostics, links and dependencies are compared as whole lists.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/corpus/memory_documents.hpp"
#include "memory_generator.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::memory::corpus {
namespace {

using namespace tovra::memory::testing;

// Loading runs in parallel; the corpus, and the graph made from it, must not depend on how many
// workers did it.
TEST(CorpusLoading, OneWorkerAndAllWorkersLoadTheSameCorpus) {
    const source::MemoryTree tree;
    const MemoryShape shape{120, 50, 30, 12, 3};
    write_memory(tree.root(), generate_memory(shape, 7));
    // Numbers this high keep the timestamps apart from those of the 200 generated documents.
    tree.file(note_path(999001, "untitled"), "No title.\n");
    // The bytes c3 28 are not valid UTF-8: c3 opens a two-byte character, and 28 cannot continue
    // it.
    tree.file(note_path(999002, "broken"), "# Broken \xc3\x28\n");

    const LoadedMemory serial = load_memory(tree, 1);
    const LoadedMemory parallel = load_memory(tree);
    ASSERT_GT(platform::workers::worker_count(), 0u);

    // 120 + 50 + 30 generated documents and the two written by hand, which are kept despite their
    // defects.
    ASSERT_EQ(serial.corpus.documents.size(), 202u);
    ASSERT_EQ(parallel.corpus.documents.size(), serial.corpus.documents.size());
    for (std::size_t i = 0; i < serial.corpus.documents.size(); ++i) {
        const CorpusDocument& one = serial.corpus.documents[i];
        const CorpusDocument& all = parallel.corpus.documents[i];
        EXPECT_EQ(one.document.repository_relative_path, all.document.repository_relative_path);
        EXPECT_EQ(one.document.identity, all.document.identity);
        EXPECT_EQ(one.parsed, all.parsed) << one.document.repository_relative_path;
    }
    EXPECT_EQ(serial.corpus.corpus_diagnostics, parallel.corpus.corpus_diagnostics);
    EXPECT_EQ(serial.corpus.corpus_diagnostics.size(), 2u);
    EXPECT_EQ(serial.graph.links, parallel.graph.links);
    EXPECT_EQ(serial.graph.dependencies, parallel.graph.dependencies);
    EXPECT_EQ(serial.graph.diagnostics, parallel.graph.diagnostics);
    // 2400 authored links and 360 dependencies, 2760 in all; links to the web or to missing
    // targets count too.
    EXPECT_EQ(serial.graph.links.size(), 200u * 12u + 120u * 3u);
}

}  // namespace
}  // namespace tovra::memory::corpus
