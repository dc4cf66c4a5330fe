#pragma once

#include <cstddef>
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
// (this system keeps integers only), and lists and objects nested deeper than `maximum_depth` (the
// message names the line and column where the first one too deep opens).
// Runs in time linear in the text and never recurses, whatever the nesting.
// Throws interruption::Interrupted when the call that reads it is interrupted.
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

// The long strings of a document decoded while the document is still arriving (being inflated,
// say), a slice at a time, so that reading it once it is whole finds them done. A string is
// decoded here once its raw form reaches a megabyte; shorter ones are only passed over. What
// `read` answers is the same with or without it: a text decoded here is taken only where the
// reader opens a string at the very place it began, and a text is decided by its raw form from
// there to the first quote that no backslash escapes, whatever came before.
class TextsAhead {
  public:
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
    // The same, found without moving on: for readers of separate parts of the document side by
    // side, each taking over only the texts of its own part.
    Text* found_at(std::size_t raw_begin);

  private:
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
};

// `read` taking over the texts that `ahead` decoded.
result::Result<Value, ReadError> read(std::string_view text, std::size_t maximum_depth,
                                      std::vector<CanonicalText>& canonical_texts,
                                      TextsAhead* ahead);

}  // namespace tovra::platform::json
