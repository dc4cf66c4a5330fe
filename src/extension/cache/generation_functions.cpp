#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "extension/cache/detail/python_values.hpp"
#include "extension/cache/detail/requests.hpp"
#include "extension/functions.hpp"
#include "native/cache/plan_generation.hpp"
#include "native/cache/replay_generation.hpp"
#include "platform/cpython/values.hpp"
#include "platform/json/reader.hpp"

namespace tovra::extension::cache {
namespace {

namespace cpython = platform::cpython;
namespace store = native::cache;
using cpython::OwnedRef;

OwnedRef str_list(const std::vector<std::string>& texts) {
    return OwnedRef(detail::list_to_python(
        texts, [](const std::string& text) { return cpython::new_str(text).release(); }));
}

OwnedRef entry_tuple(const store::NativeIndexEntry& entry) {
    return cpython::tuple_of_items(
        cpython::new_str(entry.path), cpython::new_str(entry.source_fingerprint),
        cpython::new_str(entry.result_fingerprint), cpython::new_str(entry.record_fingerprint));
}

OwnedRef value_list(const std::vector<store::CanonicalValue>& values) {
    return OwnedRef(detail::list_to_python(values, detail::value_to_python));
}

PyObject* unavailable() {
    return detail::with_metrics(cpython::none(), store::CacheMetrics{});
}

// A replay with the widest bytes of the outputs not yet made into strs, found while the
// interpreter lock is free.
struct ReplayWithWidths {
    store::ReplayOutcome outcome;
    unsigned char plain_widest = 0;
    unsigned char color_widest = 0;
};

// Strs made of the long texts of the stored output while the replay still inflates and checks
// it: the calling thread, which would only wait, turns the bytes decoded so far into a str a
// few megabytes at a time. A str counts only for an output of the replay that is the very text
// it was made of, whole; every other is dropped.
class TextsIntoStrs {
  public:
    // Follows the share until it ends, taking the interpreter lock (given up in `state`) for
    // each piece and giving it up again. Python errors end the making of that text's str.
    void follow(platform::json::TextsShare& share, PyThreadState*& state) {
        std::size_t seen = 0;
        for (;;) {
            bool ended = false;
            seen = share.wait(seen, ended);
            if (ended) {
                // Where each text ended up, for the texts whose end was not seen here.
                for (const auto& text : share.last_texts()) {
                    Made& made = made_for(text.raw_begin);
                    made.data = text.data;
                    made.size = text.size;
                    made.closed = text.closed;
                    made.dropped = made.dropped || text.failed;
                }
                return;
            }
            (void)share.with_texts([&](std::span<const platform::json::TextsShare::Text> texts) {
                for (const auto& text : texts) {
                    take(text, state);
                }
            });
        }
    }

    // The str made of `text` when it is one of the texts followed, whole; the str is completed
    // from `text` when the share stopped before all of it was taken. Holds the interpreter lock.
    OwnedRef made_of(const std::string& text) {
        for (Made& made : made_) {
            if (made.is(text)) {
                if (made.taken < made.size && !append(made, text.data(), made.size)) {
                    return OwnedRef();
                }
                return std::move(made.str);
            }
        }
        return OwnedRef();
    }

    // Drops every str made so far (they go at the end, under the lock).
    void drop() noexcept {
        for (Made& made : made_) {
            made.dropped = true;
        }
    }

    // Whether a str is being made of `text` (no Python: the lock may be free).
    bool follows(const std::string& text) const {
        for (const Made& made : made_) {
            if (made.is(text)) {
                return true;
            }
        }
        return false;
    }

  private:
    // Bytes decoded ahead are taken once this many have gathered, or when the text is whole.
    static constexpr std::size_t kPiece = std::size_t{4} << 20;

    struct Made {
        // Whether this is the str being made of `text`, the very bytes, which were seen whole.
        bool is(const std::string& text) const {
            return closed && !dropped && str && data == text.data() && size == text.size();
        }

        std::size_t raw_begin = 0;
        const char* data = nullptr;  // where the text's bytes were last seen
        std::size_t size = 0;
        std::size_t taken = 0;  // bytes made into the str
        bool closed = false;
        bool dropped = false;
        OwnedRef str;
    };

    void take(const platform::json::TextsShare::Text& text, PyThreadState*& state) {
        Made& made = made_for(text.raw_begin);
        if (made.dropped) {
            return;
        }
        made.data = text.data;
        made.size = text.size;
        made.closed = text.closed;
        if (text.failed) {
            made.dropped = true;  // its str goes with the others, under the lock
            return;
        }
        if (text.size - made.taken < kPiece && !(text.closed && text.size > made.taken)) {
            return;
        }
        PyEval_RestoreThread(state);
        (void)append(made, text.data, text.size);
        state = PyEval_SaveThread();
    }

    // Appends bytes [taken, size) of the text at `data` (whole characters) to the str; false,
    // dropping it, when Python fails. Holds the interpreter lock.
    static bool append(Made& made, const char* data, std::size_t size) {
        OwnedRef piece(PyUnicode_DecodeUTF8(data + made.taken,
                                            static_cast<Py_ssize_t>(size - made.taken), nullptr));
        if (piece && !made.str) {
            made.str = std::move(piece);
        } else if (piece) {
            PyObject* grown = made.str.release();
            PyUnicode_Append(&grown, piece.get());  // consumes the str, answers the grown one
            made.str = OwnedRef(grown);
        } else {
            made.str = OwnedRef();
        }
        if (!made.str) {
            PyErr_Clear();  // the text is made again from the replay, which raises what it meets
            made.str = OwnedRef();
            made.dropped = true;
            return false;
        }
        made.taken = size;
        return true;
    }

    Made& made_for(std::size_t raw_begin) {
        for (Made& made : made_) {
            if (made.raw_begin == raw_begin) {
                return made;
            }
        }
        made_.push_back(Made{});
        made_.back().raw_begin = raw_begin;
        return made_.back();
    }

    std::vector<Made> made_;
};

OwnedRef output_str(const std::string& text, TextsIntoStrs& strs, unsigned char widest) {
    OwnedRef made = strs.made_of(text);
    if (made || PyErr_Occurred()) {
        return made;
    }
    return OwnedRef(detail::text_to_python(text, widest));
}

OwnedRef replay_to_python(ReplayWithWidths& found, TextsIntoStrs& strs) {
    const store::NativeReplay& replay = found.outcome.replay;
    return cpython::tuple_of_items(
        str_list(replay.targets), output_str(replay.plain_output, strs, found.plain_widest),
        output_str(replay.color_output, strs, found.color_widest),
        cpython::new_int_signed(replay.exit_code), cpython::new_str(replay.index_fingerprint));
}

OwnedRef plan_to_python(const store::NativeGenerationPlan& plan) {
    // The payloads first, then the contributions: a conversion that raises stops the rest.
    OwnedRef cached_payloads = value_list(plan.cached_payloads);
    OwnedRef contributions = cached_payloads ? value_list(plan.contributions) : OwnedRef();
    if (!contributions) {
        return OwnedRef();
    }
    OwnedRef retained(detail::list_to_python(
        plan.retained_entries, [](const auto& entry) { return entry_tuple(entry).release(); }));
    return cpython::tuple_of_items(
        cpython::new_str(store::generation_mode_name(plan.mode)),
        detail::optional_str(plan.index_fingerprint), std::move(retained),
        std::move(cached_payloads), std::move(contributions), str_list(plan.to_evaluate),
        cpython::new_int(plan.reused_count), cpython::new_int(plan.uncached_count),
        cpython::new_int(plan.invalidated_count));
}

PyObject* replay(const std::string& repo_root, const std::string& global_fingerprint,
                 const std::vector<store::GenerationTarget>& targets,
                 std::uint64_t maximum_decoded_bytes) {
    platform::json::TextsShare share;
    TextsIntoStrs strs;  // its strs go under the interpreter lock, at the end
    std::optional<ReplayWithWidths> found;
    std::exception_ptr failure;
    // The replay runs on a thread of its own while this one makes strs of its long texts.
    const auto work = [&]() noexcept {
        try {
            auto outcome = store::build_replay_generation(repo_root, global_fingerprint, targets,
                                                          maximum_decoded_bytes, &share);
            if (outcome) {
                found.emplace(ReplayWithWidths{std::move(*outcome), 0, 0});
            }
        } catch (...) {
            failure = std::current_exception();
        }
        share.end();
    };
    PyThreadState* state = PyEval_SaveThread();
    std::optional<std::thread> replaying;
    try {
        replaying.emplace(work);
    } catch (const std::exception&) {
        // No thread to be had: the replay runs here, its texts made into strs afterwards.
    }
    if (replaying) {
        try {
            strs.follow(share, state);
        } catch (const std::exception&) {
            strs.drop();  // out of memory here: the outputs are made after the replay
        }
        replaying->join();
    } else {
        work();
    }
    if (found) {
        const store::NativeReplay& replay = found->outcome.replay;
        if (!strs.follows(replay.plain_output)) {
            found->plain_widest = detail::widest_byte(replay.plain_output);
        }
        if (!strs.follows(replay.color_output)) {
            found->color_widest = detail::widest_byte(replay.color_output);
        }
    }
    PyEval_RestoreThread(state);
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (!found) {
        return unavailable();
    }
    return detail::with_metrics(replay_to_python(*found, strs), found->outcome.metrics);
}

PyObject* plan(const std::string& repo_root, const std::string& global_fingerprint,
               const std::vector<store::GenerationTarget>& targets, bool allow_edit,
               std::uint64_t maximum_decoded_bytes) {
    const auto outcome = cpython::without_lock([&] {
        return store::plan_generation(repo_root, global_fingerprint, targets, allow_edit,
                                      maximum_decoded_bytes);
    });
    if (!outcome) {
        return unavailable();
    }
    return detail::with_metrics(plan_to_python(outcome->plan), outcome->metrics);
}

constexpr auto kTargets = binding::parameter("targets", detail::to_targets);

constexpr binding::Signature kReplayGeneration{"cache_replay_generation", detail::kRepoRoot,
                                               detail::kGlobalFingerprint, kTargets,
                                               detail::kMaximumDecodedBytes};
constexpr binding::Signature kPlanGeneration{"cache_plan_generation",
                                             detail::kRepoRoot,
                                             detail::kGlobalFingerprint,
                                             kTargets,
                                             binding::parameter("allow_edit", cpython::to_bool),
                                             detail::kMaximumDecodedBytes};

}  // namespace

constinit const binding::Function cache_replay_generation =
    binding::function<kReplayGeneration, replay>();
constinit const binding::Function cache_plan_generation =
    binding::function<kPlanGeneration, plan>();

}  // namespace tovra::extension::cache
