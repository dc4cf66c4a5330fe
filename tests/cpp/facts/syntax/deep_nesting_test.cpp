// Over-deep sources are refused as ordinary parse failures, on any thread: the parser's recursion
// and the depth of the trees it returns are bounded, so neither the parser nor a recursive walker
// of its trees can exhaust a stack.
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/facts/main/enumerate_nodes.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::facts::syntax {
namespace {

std::string repeated(const std::string& piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

std::string elif_chain(std::size_t count) {
    return "if a: pass\n" + repeated("elif a: pass\n", count);
}

std::string indented(std::size_t levels) {
    std::string out;
    for (std::size_t i = 0; i < levels; ++i) {
        out += std::string(i, ' ') + "if a:\n";
    }
    return out + std::string(levels, ' ') + "pass\n";
}

constexpr std::size_t kDeep = 100000;

// Sources nested far past every limit.
std::vector<std::string> too_deep() {
    return {
        repeated("(", kDeep),
        repeated("[", kDeep) + repeated("]", kDeep),
        repeated("-", kDeep) + "x",
        repeated("not ", kDeep) + "x",
        repeated("await ", kDeep) + "x",
        "x" + repeated(".a", kDeep),
        "a" + repeated(" + a", kDeep),
        "a" + repeated(" ** a", kDeep),
        "f" + repeated("()", kDeep),
        "x" + repeated("[0]", kDeep),
        repeated("lambda: ", kDeep) + "0",
        repeated("a if b else ", kDeep) + "c",
        repeated("f'{", 300) + "x" + repeated("}'", 300),
        repeated("(-", 190) + "x" + repeated(")", 190) + repeated(".a", 900),
        elif_chain(5000),
        indented(150),
        "match x:\n case x" + repeated(".a", kDeep) + ": pass\n",
    };
}

// Deep but within every limit.
std::vector<std::string> deep_enough() {
    return {
        "x" + repeated(".a", 900),
        "a" + repeated(" + a", 900),
        repeated("(", 150) + "x" + repeated(")", 150),
        elif_chain(900),
        indented(90),
        "match x:\n case " + repeated("[", 150) + repeated("]", 150) + ": pass\n",
        "a" + repeated(" < a", kDeep),  // comparisons and boolean operators stay flat
        "a" + repeated(" or a", kDeep),
        repeated("'s' ", kDeep),
    };
}

bool parses(const std::string& source) {
    return facts::main::enumerate_nodes(source, 3, 13).ok();
}

void check_all() {
    for (const std::string& source : too_deep()) {
        const auto nodes = facts::main::enumerate_nodes(source, 3, 13);
        ASSERT_FALSE(nodes.ok()) << source.substr(0, 40);
        EXPECT_FALSE(nodes.error().message.empty());
    }
    for (const std::string& source : deep_enough()) {
        EXPECT_TRUE(parses(source)) << source.substr(0, 40);
    }
}

TEST(DeepNesting, IsRefusedOnTheCallingThread) {
    check_all();
}

TEST(DeepNesting, IsRefusedOnWorkerThreads) {
    std::vector<std::string> sources = too_deep();
    const std::size_t refused_count = sources.size();
    for (std::string& source : deep_enough()) {
        sources.push_back(std::move(source));
    }
    const auto results =
        platform::workers::parallel_map(sources, [](const std::string& s) { return parses(s); });
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], i >= refused_count) << sources[i].substr(0, 40);
    }
}

// Sanitizers make every frame several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kFrameGrowth = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kFrameGrowth = 8;
#else
constexpr std::size_t kFrameGrowth = 1;
#endif
#else
constexpr std::size_t kFrameGrowth = 1;
#endif

// A thread with a small stack: everything must still come back as a value.
TEST(DeepNesting, NeedsLessThanHalfAMebibyteOfStack) {
    constexpr std::size_t kStackBytes = (std::size_t{512} << 10) * kFrameGrowth;
    std::function<void()> body = [] { check_all(); };
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStackBytes), 0);
    pthread_t thread;
    const auto run = [](void* work) -> void* {
        (*static_cast<std::function<void()>*>(work))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

}  // namespace
}  // namespace tovra::facts::syntax
