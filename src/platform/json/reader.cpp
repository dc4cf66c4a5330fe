#include "platform/json/reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <nlohmann/json.hpp>

#include "platform/interruption/interruption.hpp"
#include "platform/json/detail/list_cuts.hpp"
#include "platform/json/detail/side_by_side.hpp"
#include "platform/json/detail/text_pieces.hpp"
#include "platform/json/raw_strings.hpp"
#include "platform/pages/pages.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::platform::json {
namespace {

template <class Integer>
std::string decimal(Integer number) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

// The first repeated key among the members, or null. Small objects are compared pairwise; larger
// ones go through a hash set, so an object of any size costs linear time.
const std::string* repeated_key(std::span<const Value::Member> members) {
    constexpr std::size_t kPairwiseLimit = 8;
    if (members.size() <= kPairwiseLimit) {
        for (std::size_t i = 1; i < members.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (members[i].first == members[j].first) {
                    return &members[i].first;
                }
            }
        }
        return nullptr;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(members.size());
    for (const Value::Member& member : members) {
        if (!seen.insert(member.first).second) {
            return &member.first;
        }
    }
    return nullptr;
}

// Texts from this length on are long: the reader makes room for them at once and hands them over.
constexpr std::size_t kLongText = std::size_t{1} << 16;

// Texts whose raw form from here on is this long or longer are decoded in pieces on the worker
// pool, each piece about kTextPiece bytes or a quarter of a worker's share of the text, whichever
// is larger.
constexpr std::size_t kPiecewiseText = std::size_t{1} << 20;
constexpr std::size_t kTextPiece = std::size_t{1} << 18;
constexpr std::size_t kPiecesPerWorker = 4;

// Has the system back the pages of [data, data + size) before they are written, a share of
// them on each worker: a text of tens of megabytes then meets no page faults where one thread
// writes it in turn. Only a hint; the contents are left as they are.
void populate_in_parallel(char* data, std::size_t size) {
    constexpr std::size_t kShare = std::size_t{4} << 20;
    const std::size_t shares = (size + kShare - 1) / kShare;
    workers::for_each_index(shares, [&](std::size_t share) {
        const std::size_t from = share * kShare;
        (void)pages::back_before_writing(data + from, std::min(kShare, size - from));
    });
}

// For each byte: the value of a hexadecimal digit, with kCapitalDigit for A to F; kNotADigit for
// every other byte.
constexpr unsigned char kCapitalDigit = 0x40;
constexpr unsigned char kNotADigit = 0x80;
constexpr auto kHexDigitTable = [] {
    std::array<unsigned char, 256> table{};
    table.fill(kNotADigit);
    for (int digit = 0; digit < 10; ++digit) {
        table['0' + digit] = static_cast<unsigned char>(digit);
    }
    for (int digit = 0; digit < 6; ++digit) {
        table['a' + digit] = static_cast<unsigned char>(10 + digit);
        table['A' + digit] = static_cast<unsigned char>((10 + digit) | kCapitalDigit);
    }
    return table;
}();

// The value of four hexadecimal digits, or -1; `lowercase` turns false at a capital letter.
long hex_digits(const char* digits, bool& lowercase) {
    const auto digit = [digits](int i) {
        return static_cast<unsigned>(kHexDigitTable[static_cast<unsigned char>(digits[i])]);
    };
    const unsigned first = digit(0);
    const unsigned second = digit(1);
    const unsigned third = digit(2);
    const unsigned fourth = digit(3);
    const unsigned marks = first | second | third | fourth;
    if ((marks & kNotADigit) != 0) {
        return -1;
    }
    if ((marks & kCapitalDigit) != 0) {
        lowercase = false;
    }
    return static_cast<long>(((first & 15) << 12) | ((second & 15) << 8) | ((third & 15) << 4) |
                             (fourth & 15));
}

// The length of the well-formed UTF-8 sequence of two to four bytes at `at` (no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0 when there is none before `end`.
std::ptrdiff_t utf8_sequence_length(const char* at, const char* end) {
    const auto byte = [at](std::ptrdiff_t i) { return static_cast<unsigned char>(at[i]); };
    const unsigned char lead = byte(0);
    std::ptrdiff_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (end - at < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::ptrdiff_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Writes the code point (below 0x110000, no surrogate) as UTF-8 at `out`; answers where it ends.
char* put_utf8(long code, char* out) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

#if defined(__SSE2__)
// A bit for each of the sixteen bytes at `at` that ends a run of plain text bytes: a quote, a
// backslash, or a byte below 0x20 as a signed number (a control byte, or one of 0x80 and above).
inline unsigned special_bytes(const char* at) noexcept {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                                      _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))),
                                         _mm_cmplt_epi8(block, _mm_set1_epi8(0x20)));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}
#endif

// Decodes the inside of a JSON string, [at, end), to its end into `out`, which has room for
// end - at bytes (no text decodes to more bytes than it is written in); the reader's rules
// exactly (see QuickReader::string_text), for the long texts decoded in pieces. Answers where
// the text ends in `out`, or null at a quote, a control byte or anything not valid. `canonical`
// turns false where the text is not spelled as the writer spells it (DEL is left to the caller).
char* decode_inside(const char* at, const char* end, char* out, bool& canonical) {
    for (;;) {
#if defined(__SSE2__)
        // Plain bytes sixteen at a time, stored whole before looking: the store stays within the
        // room, since `out` never runs ahead of `at`.
        while (end - at >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
            if (const unsigned found = special_bytes(at); found != 0) {
                const auto plain = static_cast<std::size_t>(std::countr_zero(found));
                at += plain;
                out += plain;
                break;
            }
            at += 16;
            out += 16;
        }
#endif
        while (at != end) {
            const auto c = static_cast<unsigned char>(*at);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
                break;
            }
            *out++ = static_cast<char>(c);
            ++at;
        }
        if (at == end) {
            return out;
        }
        const auto c = static_cast<unsigned char>(*at);
        if (c == '\\') {
            if (end - at < 2) {
                return nullptr;
            }
            const char kind = at[1];
            at += 2;
            char simple = 0;
            switch (kind) {
                case '"': simple = '"'; break;
                case '\\': simple = '\\'; break;
                case '/': simple = '/'; canonical = false; break;
                case 'b': simple = '\b'; break;
                case 'f': simple = '\f'; break;
                case 'n': simple = '\n'; break;
                case 'r': simple = '\r'; break;
                case 't': simple = '\t'; break;
                case 'u': break;
                default: return nullptr;
            }
            if (simple != 0) {
                *out++ = simple;
                continue;
            }
            bool lowercase = true;
            if (end - at < 4) {
                return nullptr;
            }
            long code = hex_digits(at, lowercase);
            at += 4;
            if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) {
                return nullptr;
            }
            if (code >= 0xD800 && code <= 0xDBFF) {
                if (end - at < 6 || at[0] != '\\' || at[1] != 'u') {
                    return nullptr;
                }
                const long low = hex_digits(at + 2, lowercase);
                at += 6;
                if (low < 0xDC00 || low > 0xDFFF) {
                    return nullptr;
                }
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
                // The writer spells these characters themselves or with a short escape.
                const bool short_form = (code >= 0x20 && code <= 0x7E) || code == '\b' ||
                                        code == '\t' || code == '\n' || code == '\f' ||
                                        code == '\r';
                canonical = canonical && !short_form;
            }
            canonical = canonical && lowercase;
            out = put_utf8(code, out);
            continue;
        }
        if (c < 0x80) {
            return nullptr;  // a quote or a control byte
        }
        // A well-formed multi-byte character, copied. The writer escapes every such character.
        canonical = false;
        const std::ptrdiff_t length = utf8_sequence_length(at, end);
        if (length == 0) {
            return nullptr;
        }
        std::memcpy(out, at, static_cast<std::size_t>(length));
        out += length;
        at += length;
    }
}

// The values built between two looks at the interruption of the call.
constexpr std::size_t kValuesBetweenPolls = 4096;

// Receives the reader's events and builds the value. The values of the open lists and objects wait
// on two stacks, each container's from where it opened on, and a container is made when it
// closes, holding exactly its values: no list or object grows by doubling, moving its values at
// each step and keeping room it does not fill (a document of a whole project holds millions).
class Builder {
  public:
    using Json = nlohmann::json;

    explicit Builder(std::size_t maximum_depth) : maximum_depth_(maximum_depth) {}

    bool null() { return add(Value()); }
    bool boolean(bool value) { return add(Value::boolean(value)); }
    bool number_integer(Json::number_integer_t value) {
        return add(Value::integer(decimal(value)));
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return add(Value::integer(decimal(value)));
    }
    bool number_float(Json::number_float_t, const std::string& text) {
        return refuse("the number " + text + " is not an integer in the 64-bit range");
    }
    // Texts are copied, not moved: the reader reuses its buffer, which keeps its capacity.
    bool string(std::string& text) { return add(Value::string(text)); }
    // A long text is taken over instead: copying it would cost more than the buffer's capacity
    // saves. `text` is left empty.
    bool long_string(std::string& text) {
        if (text.size() < kLongText) {
            return string(text);
        }
        Value value = Value::string(std::move(text));
        text.clear();
        return add(std::move(value));
    }
    bool binary(Json::binary_t&) { return refuse("binary values are not JSON"); }

    bool start_object(std::size_t) { return open(true); }
    bool key(std::string& name) {
        key_ = name;
        return true;
    }
    bool end_object() {
        const std::size_t first = open_.back().first;
        const std::span<const Value::Member> pending(members_.data() + first,
                                                     members_.size() - first);
        if (const std::string* name = repeated_key(pending)) {
            return refuse("the key \"" + *name + "\" is repeated in one object");
        }
        Value::Object members(std::make_move_iterator(members_.begin() + first),
                              std::make_move_iterator(members_.end()));
        members_.resize(first);
        return close(Value::object(std::move(members)));
    }
    // A whole list, its elements read elsewhere: as though it opened, took them and closed.
    bool whole_list(Value::List items) {
        if (open_.size() >= maximum_depth_) {
            return refuse("lists and objects nest too deeply");  // the general reader says where
        }
        return add(Value::list(std::move(items)));
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() {
        const std::size_t first = open_.back().first;
        Value::List items(std::make_move_iterator(items_.begin() + first),
                          std::make_move_iterator(items_.end()));
        items_.resize(first);
        return close(Value::list(std::move(items)));
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without the tag.
        std::string_view message = error.what();
        if (const std::size_t tag_end = message.find("] "); tag_end != std::string_view::npos) {
            message.remove_prefix(tag_end + 2);
        }
        return refuse(std::string(message));
    }

    Value take_value() { return std::move(root_); }
    ReadError take_error() { return ReadError{std::move(error_)}; }
    // Whether the error is that lists and objects nest too deeply.
    bool too_deep() const noexcept { return too_deep_; }

  private:
    // Places the value among those of the open container (or as the document). Always true.
    bool add(Value value) {
        if (++added_ % kValuesBetweenPolls == 0) {
            interruption::stop_on_poll();  // a document of millions of values in a long call
        }
        if (open_.empty()) {
            root_ = std::move(value);
        } else if (open_.back().object) {
            members_.emplace_back(std::move(key_), std::move(value));
        } else {
            items_.push_back(std::move(value));
        }
        return true;
    }

    // Closes the innermost open container, made as `container`, and places it.
    bool close(Value container) {
        open_.pop_back();
        if (!open_.empty() && open_.back().object) {
            key_ = std::move(keys_.back());
            keys_.pop_back();
        }
        return add(std::move(container));
    }

    bool open(bool object) {
        if (open_.size() >= maximum_depth_) {
            too_deep_ = true;
            return refuse("lists and objects nest deeper than " + decimal(maximum_depth_) +
                          " levels");
        }
        // The key of an object's member that is itself a container waits with it.
        if (!open_.empty() && open_.back().object) {
            keys_.push_back(std::move(key_));
        }
        open_.push_back(Open{object, object ? members_.size() : items_.size()});
        return true;
    }

    bool refuse(std::string message) {
        error_ = std::move(message);
        return false;
    }

    std::size_t maximum_depth_;
    std::size_t added_ = 0;
    bool too_deep_ = false;
    // An open list or object: whether it is an object, and where its values begin on their stack.
    struct Open {
        bool object = false;
        std::size_t first = 0;
    };

    Value root_;
    std::vector<Open> open_;
    std::vector<Value> items_;
    std::vector<Value::Member> members_;
    std::vector<std::string> keys_;  // of the open containers that are members, innermost last
    std::string key_;
    std::string error_;
};

// Where the first list or object that nests deeper than `maximum_depth` opens, in a text whose
// reading stopped there: " at line L, column C", counted from 1 as the parser's own errors count
// them (the column in bytes). The text before it was read without error, so its strings hold no
// line break.
std::string deepest_opening(std::string_view text, std::size_t maximum_depth) {
    std::size_t depth = 0;
    std::size_t line = 1;
    std::size_t line_start = 0;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char byte = text[at];
        if (in_string) {
            if (byte == '\\') {
                ++at;
            } else if (byte == '"') {
                in_string = false;
            }
            continue;
        }
        if (byte == '"') {
            in_string = true;
        } else if (byte == '\n') {
            ++line;
            line_start = at + 1;
        } else if (byte == '[' || byte == '{') {
            if (depth == maximum_depth) {
                return " at line " + decimal(line) + ", column " + decimal(at - line_start + 1);
            }
            ++depth;
        } else if ((byte == ']' || byte == '}') && depth > 0) {
            --depth;
        }
    }
    return {};
}

// A reader for the documents this system writes itself, which are most of what it reads: it
// copies runs of plain text in bulk where the general reader takes a character at a time. It
// gives up (answers false) on anything it does not know for certain to be valid, and on any
// refusal by the builder; the general reader then reads the whole text again, so that values
// and messages do not depend on which of the two read it.
class QuickReader {
  public:
    QuickReader(std::string_view text, Builder& builder,
                std::vector<CanonicalText>* canonical_texts = nullptr,
                TextsAhead* ahead = nullptr)
        : begin_(text.data()),
          at_(text.data()),
          end_(text.data() + text.size()),
          builder_(builder),
          canonical_texts_(canonical_texts),
          ahead_(ahead) {}

    // Reads the values that follow one another, a comma between two, in [from, to) of `document`
    // (a range of a list's elements read apart from the rest), each taken from the builder into
    // `values`; where texts lie is told in the whole document. Texts decoded ahead are looked up
    // without moving on, so that readers of other ranges may take theirs meanwhile.
    QuickReader(std::string_view document, std::size_t from, std::size_t to, Builder& builder,
                std::vector<CanonicalText>* canonical_texts, TextsAhead* ahead,
                std::vector<Value>& values)
        : begin_(document.data()),
          at_(document.data() + from),
          end_(document.data() + std::max(from, to)),
          builder_(builder),
          canonical_texts_(canonical_texts),
          ahead_(ahead),
          values_(&values) {}

    // A list whose elements were read apart: where it opens, where it closes, its elements and
    // the texts they list. The reader takes them over when it meets the list as a value.
    struct Splice {
        const char* open = nullptr;
        const char* close = nullptr;
        Value::List items;
        std::vector<CanonicalText> texts;
        bool taken = false;
    };
    void splice(Splice& splice) { splice_ = &splice; }

    bool read() {
        // Each open container: true for an object, false for a list.
        std::vector<bool> open;
        skip_space();
        for (;;) {
            // A value is expected here.
            if (at_ == end_) {
                return false;
            }
            const char c = *at_;
            if (at_ == (splice_ != nullptr ? splice_->open : nullptr)) {
                if (!take_splice()) {
                    return false;
                }
            } else if (c == '{' || c == '[') {
                ++at_;
                const bool object = c == '{';
                if (!(object ? builder_.start_object(std::size_t(-1))
                             : builder_.start_array(std::size_t(-1)))) {
                    return false;
                }
                skip_space();
                if (at_ != end_ && *at_ == (object ? '}' : ']')) {
                    ++at_;
                    if (!(object ? builder_.end_object() : builder_.end_array())) {
                        return false;
                    }
                } else {
                    open.push_back(object);
                    if (object && !member_name()) {
                        return false;
                    }
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // After a value: the end of a container, the next item, or the end of the text.
            for (;;) {
                skip_space();
                if (open.empty()) {
                    if (values_ == nullptr) {
                        return at_ == end_;
                    }
                    values_->push_back(builder_.take_value());
                    if (at_ == end_) {
                        return true;
                    }
                    if (*at_ != ',') {
                        return false;
                    }
                    ++at_;
                    skip_space();
                    break;
                }
                if (at_ == end_) {
                    return false;
                }
                const bool object = open.back();
                if (*at_ == ',') {
                    ++at_;
                    skip_space();
                    if (object && !member_name()) {
                        return false;
                    }
                    break;
                }
                if (*at_ != (object ? '}' : ']')) {
                    return false;
                }
                ++at_;
                open.pop_back();
                if (!(object ? builder_.end_object() : builder_.end_array())) {
                    return false;
                }
            }
        }
    }

  private:
    bool take_splice() {
        splice_->taken = true;
        if (!builder_.whole_list(std::move(splice_->items))) {
            return false;
        }
        if (canonical_texts_ != nullptr) {
            canonical_texts_->insert(canonical_texts_->end(), splice_->texts.begin(),
                                     splice_->texts.end());
        }
        at_ = splice_->close + 1;
        return true;
    }

    void skip_space() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) {
            ++at_;
        }
    }

    // `"name"`, then the colon, leaving the reader at the member's value.
    bool member_name() {
        if (at_ == end_ || *at_ != '"' || !string_text()) {
            return false;
        }
        if (!builder_.key(text_)) {
            return false;
        }
        skip_space();
        if (at_ == end_ || *at_ != ':') {
            return false;
        }
        ++at_;
        skip_space();
        return true;
    }

    bool scalar() {
        switch (*at_) {
            case '"':
                return long_string_value();
            case 't':
                return word("true") && builder_.boolean(true);
            case 'f':
                return word("false") && builder_.boolean(false);
            case 'n':
                return word("null") && builder_.null();
            default:
                return integer();
        }
    }

    // A string value; a long one that is written as the writer writes it is noted.
    bool long_string_value() {
        const char* raw_begin = at_ + 1;
        if (!string_text()) {
            return false;
        }
        const bool noted = canonical_texts_ != nullptr && text_.size() >= kLongText &&
                           canonical_ && lacks_delete(raw_begin, at_ - 1);
        const CanonicalText text{text_.data(), text_.size(),
                                 static_cast<std::size_t>(raw_begin - begin_),
                                 static_cast<std::size_t>(at_ - 1 - begin_)};
        // A long text is taken over by the value, its bytes staying where they are.
        if (!builder_.long_string(text_)) {
            return false;
        }
        if (noted) {
            canonical_texts_->push_back(text);
        }
        return true;
    }

    // Whether [from, to) holds no DEL byte, which reads as itself but is written as an escape;
    // the pieces read in parallel (pieces_from_ to pieces_to_) were searched by their readers.
    bool lacks_delete(const char* from, const char* to) const {
        const auto lacks = [](const char* first, const char* last) {
            return first >= last ||
                   std::memchr(first, 0x7F, static_cast<std::size_t>(last - first)) == nullptr;
        };
        if (pieces_from_ == nullptr || pieces_from_ < from || pieces_to_ > to) {
            return lacks(from, to);
        }
        return lacks(from, pieces_from_) && lacks(pieces_to_, to);
    }

    bool word(std::string_view expected) {
        if (static_cast<std::size_t>(end_ - at_) < expected.size() ||
            std::memcmp(at_, expected.data(), expected.size()) != 0) {
            return false;
        }
        at_ += expected.size();
        return true;
    }

    // An integer without fraction or exponent that fits its 64-bit range; anything else is left
    // to the general reader.
    bool integer() {
        const char* start = at_;
        const bool negative = *at_ == '-';
        const char* digits = at_ + (negative ? 1 : 0);
        const char* stop = digits;
        while (stop != end_ && *stop >= '0' && *stop <= '9') {
            ++stop;
        }
        if (stop == digits || (*digits == '0' && stop - digits > 1)) {
            return false;
        }
        if (stop != end_ && (*stop == '.' || *stop == 'e' || *stop == 'E')) {
            return false;
        }
        at_ = stop;
        if (negative) {
            std::int64_t value = 0;
            const auto result = std::from_chars(start, stop, value);
            return result.ec == std::errc() && result.ptr == stop &&
                   builder_.number_integer(value);
        }
        std::uint64_t value = 0;
        const auto result = std::from_chars(start, stop, value);
        return result.ec == std::errc() && result.ptr == stop && builder_.number_unsigned(value);
    }

  private:
    // Past the plain bytes at the reader.
    void skip_plain() {
#if defined(__SSE2__)
        // Sixteen bytes at a time.
        while (end_ - at_ >= 16) {
            if (const unsigned found = special_bytes(at_); found != 0) {
                at_ += std::countr_zero(found);
                return;
            }
            at_ += 16;
        }
#endif
        while (end_ - at_ >= 8) {
            std::uint64_t block;
            std::memcpy(&block, at_, 8);
            if (special_in(block)) {
                break;
            }
            at_ += 8;
        }
        while (at_ != end_ && plain(static_cast<unsigned char>(*at_))) {
            ++at_;
        }
    }

    static bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

    // Whether one of eight bytes is a quote, a backslash, a control byte or not ASCII.
    static bool special_in(std::uint64_t block) {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        const auto has_zero = [](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
        return (block & highs) != 0 || ((block - ones * 0x20) & ~block & highs) != 0 ||
               has_zero(block ^ (ones * '"')) || has_zero(block ^ (ones * '\\'));
    }

    // The string at the reader (its opening quote) into text_, the reader after its closing quote.
    // canonical_ tells afterwards whether its escapes are all spelled as the writer spells them
    // and it holds no byte that the writer escapes (DEL is left to lacks_delete).
    bool string_text() {
        ++at_;
        if (ahead_ != nullptr && take_ahead()) {
            return true;
        }
        text_.clear();
        canonical_ = true;
        pieces_from_ = pieces_to_ = nullptr;
        for (;;) {
            const char* run = at_;
            skip_plain();
            const char* quote = make_room(run);
            text_.append(run, at_);
            if (quote != nullptr && quote != end_ && !decode_in_pieces(quote)) {
                return false;
            }
            if (at_ == end_) {
                return false;
            }
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c == '\\') {
                if (!escape()) {
                    return false;
                }
            } else if (c >= 0x80) {
                if (!utf8_sequence()) {
                    return false;
                }
            } else {
                return false;  // a control byte
            }
        }
    }

    // The text that begins at the reader, when it was decoded ahead: taken over, the reader
    // after its closing quote.
    bool take_ahead() {
        const auto raw_begin = static_cast<std::size_t>(at_ - begin_);
        TextsAhead::Text* ready =
            values_ != nullptr ? ahead_->found_at(raw_begin) : ahead_->decoded_at(raw_begin);
        if (ready == nullptr || ready->raw_end >= static_cast<std::size_t>(end_ - begin_) ||
            begin_[ready->raw_end] != '"') {
            return false;
        }
        text_ = std::move(ready->text);
        canonical_ = ready->canonical;
        // Its readers searched it for DEL (see lacks_delete).
        pieces_from_ = at_;
        pieces_to_ = begin_ + ready->raw_end;
        at_ = pieces_to_ + 1;
        return true;
    }

    // Before a long text outgrows the buffer, room for all of it at once: what it decodes to is
    // never longer than its raw form up to the closing quote, so the buffer neither doubles nor
    // copies on the way.
    // When the rest of the text up to its closing quote is long, decodes it in pieces on the
    // worker pool into text_ and leaves the reader at the quote; false when a piece is not valid.
    bool decode_in_pieces(const char* quote) {
        const auto raw = static_cast<std::size_t>(quote - at_);
        if (raw < kPiecewiseText) {
            return true;
        }
        // Several pieces a worker, so that a worker held up elsewhere does not hold up the text.
        const std::size_t share =
            raw / std::max<std::size_t>(1, workers::worker_count() * kPiecesPerWorker);
        bool canonical = false;
        if (!detail::decode_text(std::string_view(at_, raw), std::max(kTextPiece, share), text_,
                                 &canonical)) {
            return false;
        }
        canonical_ = canonical_ && canonical;
        pieces_from_ = at_;
        pieces_to_ = quote;
        at_ = quote;
        return true;
    }

    // Answers the closing quote when it made room, else null.
    const char* make_room(const char* run) {
        const std::size_t needed = text_.size() + static_cast<std::size_t>(at_ - run);
        if (needed > text_.capacity() && needed >= kLongText) {
            const char* quote = closing_quote(run);
            text_.reserve(text_.size() + static_cast<std::size_t>(quote - run));
            pages::ask_for_large_pages(text_.data(), text_.capacity());
            return quote;
        }
        return nullptr;
    }

    // The closing quote of the text whose unread part begins at `from` (which never lies inside
    // an escape); the end when none.
    const char* closing_quote(const char* from) const {
        const std::string_view rest(from, static_cast<std::size_t>(end_ - from));
        return from + json::closing_quote(rest, 0);
    }

    // Four hexadecimal digits after the reader, or -1.
    long hex4() {
        if (end_ - at_ < 4) {
            return -1;
        }
        bool lowercase = true;
        const long value = hex_digits(at_, lowercase);
        at_ += 4;
        return value;
    }

    bool escape() {
        if (end_ - at_ < 2) {
            return false;
        }
        const char kind = at_[1];
        at_ += 2;
        switch (kind) {
            case '"': text_ += '"'; return true;
            case '\\': text_ += '\\'; return true;
            case '/': text_ += '/'; canonical_ = false; return true;
            case 'b': text_ += '\b'; return true;
            case 'f': text_ += '\f'; return true;
            case 'n': text_ += '\n'; return true;
            case 'r': text_ += '\r'; return true;
            case 't': text_ += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        long code = hex4();
        if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) {
            return false;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') {
                return false;
            }
            at_ += 2;
            const long low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            canonical_ = canonical_ && lowercase_hex(at_ - 10) && lowercase_hex(at_ - 4);
        } else {
            // The writer spells these characters themselves or with a short escape.
            const bool short_form = (code >= 0x20 && code <= 0x7E) || code == '\b' ||
                                    code == '\t' || code == '\n' || code == '\f' || code == '\r';
            canonical_ = canonical_ && !short_form && lowercase_hex(at_ - 4);
        }
        char encoded[4];
        text_.append(encoded, put_utf8(code, encoded));
        return true;
    }

    // Whether four hexadecimal digits hold no capital letter.
    static bool lowercase_hex(const char* digits) {
        return std::none_of(digits, digits + 4, [](char c) { return c >= 'A' && c <= 'F'; });
    }

    // A well-formed multi-byte character, copied. The writer escapes every such character.
    bool utf8_sequence() {
        canonical_ = false;
        const std::ptrdiff_t length = utf8_sequence_length(at_, end_);
        if (length == 0) {
            return false;
        }
        text_.append(at_, at_ + length);
        at_ += length;
        return true;
    }

    const char* begin_;
    const char* at_;
    const char* end_;
    Builder& builder_;
    std::vector<CanonicalText>* canonical_texts_;
    TextsAhead* ahead_;
    std::string text_;
    bool canonical_ = true;
    const char* pieces_from_ = nullptr;
    const char* pieces_to_ = nullptr;
    std::vector<Value>* values_ = nullptr;
    Splice* splice_ = nullptr;
};

}  // namespace

namespace detail {

bool decode_text(std::string_view raw, std::size_t piece_bytes, std::string& out, bool* canonical) {
    // Where pieces begin: each a byte below 0x80 (never inside a UTF-8 sequence) with no
    // backslash in the 11 bytes before it, which the longest escape, a surrogate pair of 12 bytes,
    // would need to reach over it. The search for one goes forward from the even cut and stops at
    // the next; a stretch without one stays in the piece before.
    constexpr std::size_t kLongestEscape = 12;
    const std::size_t step = std::max<std::size_t>(piece_bytes, kLongestEscape);
    std::vector<std::size_t> starts{0};
    for (std::size_t cut = step; cut < raw.size(); cut += step) {
        const std::size_t limit = std::min(raw.size(), cut + step);
        std::size_t quiet = 0;  // bytes before `at` known to hold no backslash
        for (std::size_t at = cut - (kLongestEscape - 1); at < limit; ++at) {
            const auto c = static_cast<unsigned char>(raw[at]);
            if (quiet >= kLongestEscape - 1 && c < 0x80 && at > starts.back()) {
                starts.push_back(at);
                break;
            }
            quiet = c == '\\' ? 0 : quiet + 1;
        }
    }
    starts.push_back(raw.size());
    const std::size_t count = starts.size() - 1;
    // Each piece is decoded straight into the text's room, at the place its raw form has in the
    // raw text (it decodes to no more bytes, so pieces never overlap), and the pieces then close
    // up in order. The room is made present beforehand by all the workers.
    const std::size_t base = out.size();
    out.reserve(base + raw.size());
    if (raw.size() >= kPiecewiseText) {
        populate_in_parallel(out.data() + base, raw.size());
    }
    out.resize(base + raw.size());
    std::vector<std::size_t> ends(count, 0);
    std::vector<char> valid(count, 0);
    std::vector<char> written_alike(count, 0);
    const auto decode = [&](std::size_t i) {
        const std::string_view part = raw.substr(starts[i], starts[i + 1] - starts[i]);
        char* const room = out.data() + base + starts[i];
        bool alike = true;
        const char* const piece_end = decode_inside(part.data(), part.data() + part.size(), room, alike);
        if (piece_end != nullptr) {
            ends[i] = static_cast<std::size_t>(piece_end - room);
            valid[i] = 1;
            written_alike[i] = alike && part.find('\x7f') == std::string_view::npos;
        }
    };
    if (count == 1) {
        decode(0);
    } else {
        workers::for_each_index(count, decode);
    }
    if (std::find(valid.begin(), valid.end(), 0) != valid.end()) {
        out.resize(base);
        return false;
    }
    if (canonical != nullptr) {
        *canonical =
            std::find(written_alike.begin(), written_alike.end(), 0) == written_alike.end();
    }
    std::size_t size = base + ends[0];
    for (std::size_t i = 1; i < count; ++i) {
        std::memmove(out.data() + size, out.data() + base + starts[i], ends[i]);
        size += ends[i];
    }
    out.resize(size);
    return true;
}

}  // namespace detail

namespace {

// Room made at once for a text decoded ahead, which then doubles as it needs: the length of a
// text still arriving is not known. Room never written costs only addresses (a block this large
// is mapped on its own), while each doubling copies the whole text into fresh pages, so the
// first room holds the longest texts a check writes.
constexpr std::size_t kFirstRoomAhead = std::size_t{64} << 20;
// How far back from the end of what arrived a place to cut a text is looked for.
constexpr std::size_t kCutSearch = 256;
constexpr std::size_t kLongestEscapeBytes = 12;

}  // namespace

void TextsAhead::take(std::string_view arrived) {
    const char* const document = arrived.data();
    const std::size_t ready = arrived.size();
    while (scanned_ < ready) {
        if (!in_string_) {
            // Between strings a document holds no quote but those that open them.
            const void* opening = std::memchr(document + scanned_, '"', ready - scanned_);
            if (opening == nullptr) {
                scanned_ = ready;
                return;
            }
            string_begin_ = static_cast<std::size_t>(static_cast<const char*>(opening) - document) + 1;
            scanned_ = string_begin_;
            in_string_ = true;
            current_ = Text{string_begin_, 0, std::string(), true};
            decoded_to_ = string_begin_;
            failed_ = false;
            continue;
        }
        const std::size_t quote = closing_quote(arrived, string_begin_, scanned_);
        if (quote == ready) {
            scanned_ = ready;
            if (ready - string_begin_ >= kPiecewiseText) {
                decode_up_to(document, cut_before(document, ready));
            }
            return;
        }
        if (quote - string_begin_ >= kPiecewiseText) {
            decode_up_to(document, quote);
            if (!failed_) {
                current_.raw_end = quote;
                texts_.push_back(std::move(current_));
            }
        }
        current_ = Text{};
        in_string_ = false;
        scanned_ = quote + 1;
    }
}

// The last place before `ready` where the raw text of the open string can be cut: a byte below
// 0x80 (never inside a UTF-8 sequence) with no backslash among the 11 bytes before it, which
// the longest escape, a surrogate pair of 12 bytes, would need to reach over it. Escapes that
// begin before the last cut ended before it. The last cut itself when there is none near.
std::size_t TextsAhead::cut_before(const char* document, std::size_t ready) const {
    const std::size_t lowest = std::max(decoded_to_ + 1, ready > kCutSearch ? ready - kCutSearch : 0);
    for (std::size_t at = ready; at-- > lowest;) {
        if (static_cast<unsigned char>(document[at]) >= 0x80) {
            continue;
        }
        const std::size_t from = std::max(decoded_to_, at - std::min(at, kLongestEscapeBytes - 1));
        if (std::memchr(document + from, '\\', at - from) == nullptr) {
            return at;
        }
    }
    return decoded_to_;
}

// Decodes the open string's raw text from where its decoding stopped up to `end`, a place where
// it can be cut.
void TextsAhead::decode_up_to(const char* document, std::size_t end) {
    if (failed_ || end <= decoded_to_) {
        return;
    }
    const std::size_t raw = end - decoded_to_;
    std::string& text = current_.text;
    const std::size_t size = text.size();
    if (size + raw > text.capacity()) {
        text.reserve(std::max({size + raw, 2 * text.capacity(), kFirstRoomAhead}));
        pages::ask_for_large_pages(text.data(), text.capacity());
    }
    text.resize(size + raw);
    bool alike = true;
    const char* const written =
        decode_inside(document + decoded_to_, document + end, text.data() + size, alike);
    if (written == nullptr) {
        failed_ = true;
        std::string().swap(text);
        return;
    }
    text.resize(static_cast<std::size_t>(written - text.data()));
    current_.canonical = current_.canonical && alike &&
                         std::memchr(document + decoded_to_, 0x7F, raw) == nullptr;
    decoded_to_ = end;
}

TextsAhead::Text* TextsAhead::found_at(std::size_t raw_begin) {
    const auto found =
        std::lower_bound(texts_.begin(), texts_.end(), raw_begin,
                         [](const Text& text, std::size_t at) { return text.raw_begin < at; });
    return found != texts_.end() && found->raw_begin == raw_begin ? &*found : nullptr;
}

TextsAhead::Text* TextsAhead::decoded_at(std::size_t raw_begin) {
    while (next_ < texts_.size() && texts_[next_].raw_begin < raw_begin) {
        ++next_;
    }
    if (next_ < texts_.size() && texts_[next_].raw_begin == raw_begin) {
        return &texts_[next_++];
    }
    return nullptr;
}

namespace {

// Reads the document with the elements of the list that `cuts` cut read side by side, a range
// on each worker into values of its own (their memory then comes from each worker's own heap,
// and the pages it takes are faulted in on all of them at once), then the rest around them,
// which takes the list whole. False where any part was refused: the caller reads the document
// again as a whole, for the answer and message that the reader gives.
bool read_cut_list(std::string_view text, const detail::ListCuts& cuts, std::size_t maximum_depth,
                   Builder& builder, std::vector<CanonicalText>& canonical_texts,
                   TextsAhead* ahead) {
    if (cuts.depth > maximum_depth) {
        return false;
    }
    const std::size_t count = cuts.ranges.size();
    std::vector<std::vector<Value>> values(count);
    std::vector<std::vector<CanonicalText>> texts(count);
    std::vector<char> read_well(count, 0);
    workers::for_each_index(count, [&](std::size_t i) {
        const detail::ListCuts::Range range = cuts.ranges[i];
        Builder elements(maximum_depth - cuts.depth);
        read_well[i] = QuickReader(text, range.begin, range.end, elements, &texts[i], ahead,
                                   values[i])
                           .read();
    });
    if (std::find(read_well.begin(), read_well.end(), 0) != read_well.end()) {
        return false;
    }
    QuickReader::Splice splice{text.data() + cuts.open, text.data() + cuts.close, {}, {}, false};
    std::size_t items = 0;
    std::size_t listed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        items += values[i].size();
        listed += texts[i].size();
    }
    splice.items.reserve(items);
    splice.texts.reserve(listed);
    for (std::size_t i = 0; i < count; ++i) {
        std::move(values[i].begin(), values[i].end(), std::back_inserter(splice.items));
        splice.texts.insert(splice.texts.end(), texts[i].begin(), texts[i].end());
    }
    QuickReader rest(text, builder, &canonical_texts, ahead);
    rest.splice(splice);
    return rest.read() && splice.taken;
}

}  // namespace

namespace detail {

std::optional<Value> read_side_by_side(std::string_view text, std::size_t maximum_depth,
                                       std::vector<CanonicalText>& canonical_texts,
                                       TextsAhead*& ahead, const SideBySide& side_by_side) {
    canonical_texts.clear();
    if (text.size() < side_by_side.document_bytes) {
        return std::nullopt;
    }
    const std::optional<ListCuts> cuts =
        cut_largest_list(text, maximum_depth, side_by_side.range_bytes,
                         workers::worker_count() * side_by_side.ranges_per_worker);
    if (!cuts) {
        return std::nullopt;
    }
    Builder builder(maximum_depth);
    if (read_cut_list(text, *cuts, maximum_depth, builder, canonical_texts, ahead)) {
        return builder.take_value();
    }
    canonical_texts.clear();
    ahead = nullptr;
    return std::nullopt;
}

result::Result<Value, ReadError> read(std::string_view text, std::size_t maximum_depth,
                                      std::vector<CanonicalText>& canonical_texts,
                                      TextsAhead* ahead, const SideBySide& side_by_side) {
    canonical_texts.clear();
    if (auto value =
            read_side_by_side(text, maximum_depth, canonical_texts, ahead, side_by_side)) {
        return std::move(*value);
    }
    {
        Builder builder(maximum_depth);
        if (QuickReader(text, builder, &canonical_texts, ahead).read()) {
            return builder.take_value();
        }
    }
    canonical_texts.clear();
    Builder builder(maximum_depth);
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) {
        ReadError error = builder.take_error();
        if (builder.too_deep()) {
            error.message += deepest_opening(text, maximum_depth);
        }
        return result::failure(std::move(error));
    }
    return builder.take_value();
}

}  // namespace detail

result::Result<Value, ReadError> read(std::string_view text, std::size_t maximum_depth) {
    std::vector<CanonicalText> unused;
    return read(text, maximum_depth, unused);
}

result::Result<Value, ReadError> read(std::string_view text, std::size_t maximum_depth,
                                      std::vector<CanonicalText>& canonical_texts) {
    return read(text, maximum_depth, canonical_texts, nullptr);
}

result::Result<Value, ReadError> read(std::string_view text, std::size_t maximum_depth,
                                      std::vector<CanonicalText>& canonical_texts,
                                      TextsAhead* ahead) {
    return detail::read(text, maximum_depth, canonical_texts, ahead, detail::SideBySide{});
}

}  // namespace tovra::platform::json
