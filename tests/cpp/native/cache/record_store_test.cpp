/*
 * Runs the record store against a real directory on disk: plain writes and reads, reads that stop
 * before decoding, and mutations decided by a callback. Each test works in a directory of its own,
 * made before it and removed after it, so a store starts without a cache file and holds just what
 * the test wrote. Tests encode payloads through one helper and mostly read them back as text
 * through another, so a stored value is checked after a full round trip. The last test runs
 * mutations from several threads on one store to show that no applied update is overwritten.
 */
#include "native/cache/record_store.hpp"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "native/cache/record_codec.hpp"

namespace tovra::native::cache {
namespace {

namespace fs = std::filesystem;
// All 64 bits set, the largest value of the type, so the limit passed to encoding, reads and
// mutations never comes into play here.
constexpr std::uint64_t kUnlimited = ~std::uint64_t{0};

// The encoding result is dereferenced unchecked, so the payload must be one that encodes. The "k"
// given here has to match the "k" the reads ask with.
EncodedWrite write_of(const std::string& key, const CanonicalValue& payload,
                      bool insert_only = false) {
    return EncodedWrite{key, "k", *encode_decoded("k", payload, kUnlimited), insert_only};
}

class RecordStore : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep tests apart when several processes run them at once, as in
        // tovra-store-4242-FewKeysReadAsLookupsDo.
        root_ = fs::temp_directory_path() /
                ("tovra-store-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a run that died before TearDown could have left records under
        // this very name.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string root() const { return root_.string(); }

    // The payloads read for the keys, "-" for a miss.
    std::vector<std::string> payload_texts(const std::vector<std::string>& keys) {
        std::vector<RecordRead> reads;
        for (const std::string& key : keys) {
            reads.push_back({key, "k"});
        }
        const auto outcome = read_records(root(), reads, kUnlimited);
        EXPECT_TRUE(outcome.has_value());
        std::vector<std::string> texts;
        // A failed read has already been reported by the non-fatal check above; looping over an
        // empty list then avoids touching a missing outcome.
        for (const auto& record : outcome ? outcome->records : decltype(outcome->records){}) {
            // Only string payloads can go through here, since as_str is dereferenced without a
            // check.
            texts.push_back(record ? *record->payload.as_str() : "-");
        }
        return texts;
    }

    fs::path root_;
};

TEST_F(RecordStore, WritesReadsAndCountsOnItsOwn) {
    const auto written = write_records(root(), {write_of("a", CanonicalValue::string("A")),
                                                write_of("b/c", CanonicalValue::string("C"))});
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->written, 2u);
    // Answers follow the order of the request, with the miss keeping its place between the two
    // hits.
    EXPECT_EQ(payload_texts({"b/c", "x", "a"}), (std::vector<std::string>{"C", "-", "A"}));
    // A key that climbs out of the root fails the whole read instead of counting as a miss.
    EXPECT_FALSE(read_records(root(), {{"../a", "k"}}, kUnlimited).has_value());
    // "a" exists since the first write, so the insert-only write fails as a whole.
    EXPECT_FALSE(write_records(root(), {write_of("a", CanonicalValue(), true)}).has_value());
}

// A read asked to stop after fetching misses every record, decoding none, and still counts the
// fetch; one asked to go on reads as if nothing was asked. Without a cache file nothing is asked.
TEST_F(RecordStore, ReadsGoOnToDecodingOnlyWhenTold) {
    const std::vector<RecordRead> reads = {{"a", "k"}, {"b", "k"}};
    int asked = 0;
    // The answer is captured by value because the parameter is gone once ask returns; the counter
    // is shared by reference across the callbacks.
    const auto ask = [&](bool answer) {
        return [&asked, answer] {
            ++asked;
            return answer;
        };
    };
    // Has to run before the first write, while there is no cache file. The read still succeeds,
    // with nothing requested.
    EXPECT_EQ(read_records(root(), reads, kUnlimited, {}, ask(true))->metrics.requested, 0u);
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(write_records(root(), {write_of("a", CanonicalValue::string("A")),
                                       write_of("b", CanonicalValue::string(std::string(5000, 'b')))}));
    for (const bool go_on : {false, true}) {
        int decoded = 0;
        const auto outcome = read_records(
            root(), reads, kUnlimited,
            [&](std::size_t, const std::optional<DecodedRecord>&) { ++decoded; }, ask(go_on));
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->metrics.requested, 2u);
        EXPECT_EQ(outcome->records[0].has_value(), go_on);
        EXPECT_EQ(outcome->records[1].has_value(), go_on);
        EXPECT_EQ(decoded, go_on ? 2 : 0);
    }
    // The question is put once per read, not per record: two reads of two records give 2, not 4.
    EXPECT_EQ(asked, 2);
}

// Reads of a few keys look among the first rows of the table before they look keys up: keys
// found there, keys past the rows looked at, keys the scan went by (absent) and keys beyond the
// last row all answer as a lookup does, in any order and with repeats.
TEST_F(RecordStore, FewKeysReadAsLookupsDo) {
    std::vector<EncodedWrite> writes;
    // Keys run from k10 to k49, all with two digits, so their text order is also their numeric
    // order.
    for (int i = 0; i < 40; ++i) {
        const std::string key = "k" + std::to_string(10 + i);
        writes.push_back(write_of(key, CanonicalValue::string(key)));
    }
    ASSERT_TRUE(write_records(root(), writes));
    // Absent keys are picked by where they would sort: "a" before the first row, "k105" between
    // k10 and k11, "k35x" between k35 and k36, "z" after the last.
    const struct {
        std::vector<std::string> keys;
        std::vector<std::string> texts;
    } cases[] = {
        {{"k10"}, {"k10"}},
        {{"k12", "k11"}, {"k12", "k11"}},
        {{"k49", "k10"}, {"k49", "k10"}},
        {{"k30", "k45", "k12"}, {"k30", "k45", "k12"}},
        {{"a", "k105", "k15"}, {"-", "-", "k15"}},
        {{"k35x", "k11", "z"}, {"-", "k11", "-"}},
        {{"k11", "k11", "k48", "k48"}, {"k11", "k11", "k48", "k48"}},
        {{"k10", "k11", "k12", "k13", "k14", "k15", "k16", "k17", "k47"},
         {"k10", "k11", "k12", "k13", "k14", "k15", "k16", "k17", "k47"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(payload_texts(c.keys), c.texts) << c.keys.front();
    }
}

TEST_F(RecordStore, DecisionsAbortDeclineOrApply) {
    ASSERT_TRUE(write_records(root(), {write_of("results/1", CanonicalValue::string("1")),
                                       write_of("results/2", CanonicalValue::string("2")),
                                       write_of("Results/3", CanonicalValue::string("3"))}));
    const std::vector<RecordRead> reads = {{"results/1", "k"}};
    // An abort leaves the caller without an outcome, while a decline returns one whose applied
    // part is empty and whose metrics still count the read.
    EXPECT_FALSE(mutate_records(root(), reads, kUnlimited, [](auto) {
                     return AbortMutation{};
                 }).has_value());
    const auto declined =
        mutate_records(root(), reads, kUnlimited, [](auto) { return DeclineMutation{}; });
    ASSERT_TRUE(declined.has_value());
    EXPECT_FALSE(declined->applied.has_value());
    EXPECT_EQ(declined->metrics.requested, 1u);

    const auto applied = mutate_records(root(), reads, kUnlimited, [](auto records) {
        EXPECT_EQ(records.size(), 1u);
        CacheMutation mutation;
        mutation.writes.push_back(
            write_of("results/9", CanonicalValue::string(*records[0]->payload.as_str() + "!")));
        mutation.prune_prefix = "results";
        mutation.retained_keys = {"results/2"};
        return MutationDecision(std::move(mutation));
    });
    ASSERT_TRUE(applied.has_value());
    ASSERT_TRUE(applied->applied.has_value());
    // The matches are results/1, results/2 and the new results/9, so the write is counted along
    // with the older rows. Results/3 differs in case and does not match. Only results/1 is
    // deleted: results/2 is retained by name, and results/9 survives though it is not listed.
    EXPECT_EQ(applied->metrics.prefix_matches, 3u);
    EXPECT_EQ(applied->metrics.deleted, 1u);
    EXPECT_EQ(payload_texts({"results/1", "results/2", "results/9", "Results/3"}),
              (std::vector<std::string>{"-", "2", "1!", "3"}));
}

TEST_F(RecordStore, ThreadsMutatingOneStoreLoseNothing) {
    ASSERT_TRUE(write_records(root(), {write_of("counter", CanonicalValue::integer("0"))}));
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    // Each thread adds only to its own element, so no lock is needed.
    std::vector<int> applied(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const auto outcome = mutate_records(
                    root(), {{"counter", "k"}}, kUnlimited, [](auto records) -> MutationDecision {
                        // Aborting on a missing record keeps the dereference below valid and adds
                        // nothing to the tally.
                        if (!records[0]) {
                            return AbortMutation{};
                        }
                        const auto count = *records[0]->payload.as_nonnegative_i64();
                        CacheMutation mutation;
                        mutation.writes.push_back(write_of(
                            "counter", CanonicalValue::integer(std::to_string(count + 1))));
                        return mutation;
                    });
                applied[t] += outcome && outcome->applied ? 1 : 0;
            }
        });
    }
    // Joining first makes every tally final before it is summed and the counter is read.
    for (std::thread& thread : threads) {
        thread.join();
    }
    int total = 0;
    for (int count : applied) {
        total += count;
    }
    const auto outcome = read_records(root(), {{"counter", "k"}}, kUnlimited);
    ASSERT_TRUE(outcome && outcome->records[0]);
    // If two threads both read 7 and both stored 8, the tally would grow by 2 and the counter by
    // 1. Comparing with the tally rather than 100 allows for rounds that did not apply.
    EXPECT_EQ(outcome->records[0]->payload.as_nonnegative_i64(), total);
    // Without this, a run in which every mutation failed would pass with 0 equal to 0.
    EXPECT_GT(total, 0);
}

}  // namespace
}  // namespace tovra::native::cache
