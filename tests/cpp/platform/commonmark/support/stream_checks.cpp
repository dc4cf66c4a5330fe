/*
 * Runs the parser over a text and holds each event against the source bytes and the events before
 * it. check_event_stream passes the events one by one to a Checker, whose stack of open containers
 * supplies the parent's range and the previous sibling's. A violation is recorded and checking
 * goes on, so one wrong event can yield several messages. finish() has to come last, since it
 * looks for containers still open and moves the messages out.
 */
#include "stream_checks.hpp"

#include <sstream>

#include "event_dump.hpp"
#include "platform/commonmark/detail/entities.hpp"
#include "platform/commonmark/parser.hpp"

namespace tovra::platform::commonmark::testing {

namespace {

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty string is found at every position and the
// loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (auto found = text.find(from); found != std::string::npos;
         found = text.find(from, found + to.size())) {
        text.replace(found, from.size(), to);
    }
    return text;
}

bool is_reference_of(std::string_view source, std::string_view text) {
    std::string buffer;
    const auto reference = detail::read_character_reference(source, buffer);
    // The reference must span the whole source: "&amp;" passes with length 5 and text "&", while
    // "&amp;x" has a sixth byte and fails.
    return reference && reference->length == source.size() && reference->text == text;
}

bool text_matches_source(std::string_view text, std::string_view source) {
    // The NUL is built as a one-byte string because the literal "\0" would convert to an empty
    // view.
    const std::string plain =
        replace_all(std::string(source), std::string(1, '\0'), "\xEF\xBF\xBD");
    // A table cell drops the backslash of an escaped pipe before inline parsing.
    const std::string unpiped = replace_all(plain, "\\|", "|");
    if (text == plain || text == unpiped) {
        return true;
    }
    // Working on the unpiped form also covers an escape written inside a table cell: the three
    // bytes \\| become \|, which stands for a pipe.
    if (unpiped.size() == 2 && unpiped[0] == '\\' && text == unpiped.substr(1)) {
        return true;
    }
    // A tab reaches to the next multiple of four columns, hence one to four spaces. Empty text is
    // ruled out first, since the search for a non-space finds nothing in it either.
    if (source == "\t" && !text.empty() && text.size() <= 4 &&
        text.find_first_not_of(' ') == std::string_view::npos) {
        return true;
    }
    if (source.empty() && text == "\n") {
        return true;
    }
    return is_reference_of(source, text);
}

bool is_line_ending(std::string_view text) {
    return text == "\n" || text == "\r" || text == "\r\n";
}

class Checker {
  public:
    explicit Checker(std::string_view markdown) : markdown_(markdown) {}

    void check(const Event& event) {
        ++index_;
        const Range range = event.range;
        // Leaving here keeps substr from throwing on a start past the end. Neither a start nor an
        // end gets to the stack this way, so a pair with the same bad range leaves it balanced.
        if (range.start > range.end || range.end > markdown_.size()) {
            fail(event, "range outside the text");
            return;
        }
        const std::string_view source = markdown_.substr(range.start, range.end - range.start);
        // For an end event the top of the stack is normally its own start's frame, not its
        // parent's.
        if (!stack_.empty()) {
            const Frame& parent = stack_.back();
            if (range.start < parent.range.start || range.end > parent.range.end) {
                fail(event, "range outside its parent " + parent.name);
            }
        }
        if (event.kind == EventKind::end) {
            close(event);
            return;
        }
        Range& previous = stack_.empty() ? top_level_ : stack_.back().last_child;
        // Touching siblings are fine: [0, 3) may be followed by [3, 5).
        if (range.start < previous.end) {
            fail(event, "overlaps or precedes its previous sibling");
        }
        // `previous` may refer into the top frame, so it has to be written before push_back below,
        // which can move the frames.
        previous = range;
        contents(event, source);
        if (event.kind == EventKind::start) {
            // The last child begins as an empty range at the container's start, so a first child
            // may start right there.
            stack_.push_back(
                {event.container, event_name(event), range, {range.start, range.start}});
        }
    }

    std::vector<std::string> finish() {
        if (!stack_.empty()) {
            // One message names the innermost open container; those around it are not listed.
            problems_.push_back("unclosed " + stack_.back().name);
        }
        return std::move(problems_);
    }

  private:
    struct Frame {
        Container container;
        std::string name;
        Range range;
        Range last_child;
    };

    void close(const Event& event) {
        // An end that does not match leaves the stack alone, so later events are still measured
        // against the container that is open.
        if (stack_.empty() || stack_.back().container != event.container) {
            fail(event, "end without its start");
            return;
        }
        if (!(stack_.back().range == event.range)) {
            fail(event, "end range differs from its start");
        }
        stack_.pop_back();
    }

    void contents(const Event& event, std::string_view source) {
        switch (event.kind) {
            case EventKind::text:
                if (!text_matches_source(event.text, source)) {
                    fail(event, "text '" + std::string(event.text) + "' does not match its source");
                }
                break;
            case EventKind::code:
                // The size test matters for a lone backtick, which would count as both the front
                // and the back.
                if (source.size() < 2 || source.front() != '`' || source.back() != '`') {
                    fail(event, "code span range without its backticks");
                }
                break;
            case EventKind::soft_break:
                if (!is_line_ending(source)) {
                    fail(event, "soft break is not a line ending");
                }
                break;
            case EventKind::hard_break:
                if (source.empty() || (source.front() != ' ' && source.front() != '\\') ||
                    (source.back() != '\n' && source.back() != '\r')) {
                    fail(event, "hard break does not cover its syntax");
                }
                break;
            case EventKind::footnote_reference:
                if (source != "[^" + std::string(event.label) + "]") {
                    fail(event, "footnote reference does not cover [^label]");
                }
                break;
            case EventKind::task_list_marker:
                if (source != "[ ]" && source != "[x]" && source != "[X]") {
                    fail(event, "task-list marker does not cover its brackets");
                }
                break;
            case EventKind::start:
                if (event.container == Container::link || event.container == Container::image) {
                    // The bracket forms include references such as [ref], which end in "]"; "<"
                    // and ">" are for autolinks.
                    const bool opens = source.starts_with("[") || source.starts_with("![") ||
                                       source.starts_with("<");
                    const bool closes =
                        source.ends_with(")") || source.ends_with("]") || source.ends_with(">");
                    if (!opens || !closes) {
                        fail(event, "link range does not cover its syntax");
                    }
                }
                break;
            default:
                break;
        }
    }

    void fail(const Event& event, const std::string& message) {
        std::ostringstream text;
        text << "event " << index_ << " (" << event_name(event) << " [" << event.range.start << ", "
             << event.range.end << ")): " << message;
        problems_.push_back(text.str());
    }

    std::string_view markdown_;
    std::vector<Frame> stack_;
    // Plays the part of last_child for events outside any container, which have no frame to hold
    // it.
    Range top_level_;
    std::vector<std::string> problems_;
    int index_ = 0;
};

}  // namespace

std::vector<std::string> check_event_stream(std::string_view markdown, const Options& options) {
    Checker checker(markdown);
    Parser parser(markdown, options);
    while (const Event* event = parser.next()) {
        checker.check(*event);
    }
    return checker.finish();
}

}  // namespace tovra::platform::commonmark::testing
