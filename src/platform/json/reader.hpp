#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/result/result.hpp"

namespace tovra::platform::json {

// Why a text was refused, in words for people: what was expected and, for syntax errors, the
// line and column where reading stopped.
struct ReadError {
    std::string message;
};

// Reads one JSON document (RFC 8259, strict UTF-8, nothing but white space around the value).
// Object members keep their textual order. Refused besides syntax errors: a repeated key in one
// object, a number with a fraction or an exponent or outside the signed and unsigned 64-bit ranges
// (this system keeps integers only), and lists and objects nested deeper than `maximum_depth`.
// Runs in time linear in the text and never recurses, whatever the nesting.
result::Result<Value, ReadError> read(std::string_view text,
                                      std::size_t maximum_depth = kMaximumDepth);

// A long string value of a document whose raw form is exactly what `write_string` writes for its
// text (every escape spelled as the writer spells it, no character the writer escapes left bare):
// the text as the value read holds it (its address and size, which stay while the value lives,
// moved or not) and where the raw form lies in the document, between the quotes.
struct CanonicalText {
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t raw_begin = 0;
    std::size_t raw_end = 0;
};

// `read`, also listing in `canonical_texts` (in document order) long string values written as the
// writer writes them; not every such value need be listed.
result::Result<Value, ReadError> read(std::string_view text, std::size_t maximum_depth,
                                      std::vector<CanonicalText>& canonical_texts);

// The long texts that a TextsAhead decodes, shared as they grow with one follower on another
// thread (who makes them into other objects meanwhile, say), until the decoding stops sharing
// them. Only the first TextsAhead that attaches shares its texts.
class TextsShare {
  public:
    // A text as far as it is decoded: its bytes so far, which end with a whole character.
    struct Text {
        std::size_t raw_begin = 0;
        const char* data = nullptr;
        std::size_t size = 0;
        bool closed = false;  // decoded whole; `data` is where the text stays
        bool failed = false;  // it did not decode: what was made of it is of no use
    };

    // For the follower: waits until something changed since `seen` (a count of changes, 0 at
    // first) or the work ended, and answers the new count; `ended` tells the end.
    std::size_t wait(std::size_t seen, bool& ended);
    // Calls look(texts) while their bytes stay in place and answers true; false without calling
    // it once the decoding stopped sharing them.
    bool with_texts(const std::function<void(std::span<const Text>)>& look);
    // The texts as last shared, their bytes no longer to be read here: where each text ended up
    // and how long it is, once the decoding stopped sharing them.
    std::vector<Text> last_texts();
    // The work that decodes is over: the follower stops waiting.
    void end();

    // For the decoding side (TextsAhead).
    bool attach(const void* source);
    // Held while the bytes of a shared text move or are freed.
    std::unique_lock<std::shared_mutex> moving() { return std::unique_lock(bytes_mutex_); }
    // A text began, grew or closed (under `moving` when its bytes moved).
    void publish(const Text& text);
    // Nothing more of the texts is shared: their bytes may move or go from now on.
    void stop();

  private:
    void changed();

    std::shared_mutex bytes_mutex_;
    std::mutex mutex_;
    std::condition_variable news_;
    const void* source_ = nullptr;  // guarded by mutex_
    std::vector<Text> texts_;        // guarded by mutex_ and, for reading bytes, bytes_mutex_
    std::size_t changes_ = 0;
    bool stopped_ = false;
    bool ended_ = false;
};

// The long strings of a document decoded while the document is still arriving (being inflated,
// say), a slice at a time, so that reading it once it is whole finds them done. A string is
// decoded here once its raw form reaches a megabyte; shorter ones are only passed over. What
// `read` answers is the same with or without it: a text decoded here is taken only where the
// reader opens a string at the very place it began, and a text is decided by its raw form from
// there to the first quote that no backslash escapes, whatever came before.
class TextsAhead {
  public:
    TextsAhead() = default;
    TextsAhead(const TextsAhead&) = delete;
    TextsAhead& operator=(const TextsAhead&) = delete;
    ~TextsAhead() { stop_sharing(); }

    // `arrived` is all of the document that has arrived so far: the same first bytes at every
    // call (at any address), at least as many as at the call before. The bytes are read only
    // during the call.
    void take(std::string_view arrived);

    // A string decoded here whose raw form begins at `raw_begin` in the document, taken over
    // (each once); null when there is none. For the reader.
    struct Text {
        std::size_t raw_begin = 0;
        std::size_t raw_end = 0;  // its closing quote
        std::string text;
        bool canonical = false;  // spelled as the writer spells it, DEL included
    };
    Text* decoded_at(std::size_t raw_begin);

    // Shares the texts with `share` as they are decoded, until `stop_sharing`.
    void share_with(TextsShare* share) { share_ = share; }
    void stop_sharing();

  private:
    bool sharing();
    void publish(bool closed, bool failed = false);

    std::size_t cut_before(const char* document, std::size_t ready) const;
    void decode_up_to(const char* document, std::size_t end);

    std::size_t scanned_ = 0;  // the lexical state is known up to here
    bool in_string_ = false;
    std::size_t string_begin_ = 0;
    Text current_;                // the open string, while it is decoded
    std::size_t decoded_to_ = 0;  // where its decoding stopped, a place where it can be cut
    bool failed_ = false;         // a piece of it did not decode
    std::vector<Text> texts_;     // decoded whole, in document order
    std::size_t next_ = 0;        // where decoded_at looks first
    TextsShare* share_ = nullptr;
    bool sharing_ = false;  // share_ took this one's texts
};

// `read` taking over the texts that `ahead` decoded.
result::Result<Value, ReadError> read(std::string_view text, std::size_t maximum_depth,
                                      std::vector<CanonicalText>& canonical_texts,
                                      TextsAhead* ahead);

}  // namespace tovra::platform::json
