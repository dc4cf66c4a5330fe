#include "platform/json/reader.hpp"

#include <charconv>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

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
const std::string* repeated_key(const Value::Object& members) {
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

// Receives the reader's events and builds the value. The open lists and objects are kept as
// pointers: a container does not grow while one of its children is open, so they stay valid.
class Builder {
  public:
    using Json = nlohmann::json;

    explicit Builder(std::size_t maximum_depth) : maximum_depth_(maximum_depth) {}

    bool null() { return add(Value()) != nullptr; }
    bool boolean(bool value) { return add(Value::boolean(value)) != nullptr; }
    bool number_integer(Json::number_integer_t value) {
        return add(Value::integer(decimal(value))) != nullptr;
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return add(Value::integer(decimal(value))) != nullptr;
    }
    bool number_float(Json::number_float_t, const std::string& text) {
        return refuse("the number " + text + " is not an integer in the 64-bit range");
    }
    // Texts are copied, not moved: the reader reuses its buffer, which keeps its capacity.
    bool string(std::string& text) { return add(Value::string(text)) != nullptr; }
    bool binary(Json::binary_t&) { return refuse("binary values are not JSON"); }

    bool start_object(std::size_t) { return open(Value::object()); }
    bool key(std::string& name) {
        key_ = name;
        return true;
    }
    bool end_object() {
        if (const std::string* name = repeated_key(*open_.back()->members())) {
            return refuse("the key \"" + *name + "\" is repeated in one object");
        }
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(Value::list()); }
    bool end_array() {
        open_.pop_back();
        return true;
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

  private:
    // Places the value in the open container (or as the document) and answers where it went.
    Value* add(Value value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Value* container = open_.back();
        if (Value::List* items = container->items()) {
            items->push_back(std::move(value));
            return &items->back();
        }
        Value::Object& members = *container->members();
        members.emplace_back(std::move(key_), std::move(value));
        return &members.back().second;
    }

    bool open(Value container) {
        if (open_.size() >= maximum_depth_) {
            return refuse("lists and objects nest deeper than " + decimal(maximum_depth_) +
                          " levels");
        }
        open_.push_back(add(std::move(container)));
        return true;
    }

    bool refuse(std::string message) {
        error_ = std::move(message);
        return false;
    }

    std::size_t maximum_depth_;
    Value root_;
    std::vector<Value*> open_;
    std::string key_;
    std::string error_;
};

}  // namespace

result::Result<Value, ReadError> read(std::string_view text, std::size_t maximum_depth) {
    Builder builder(maximum_depth);
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) {
        return result::failure(builder.take_error());
    }
    return builder.take_value();
}

}  // namespace tovra::platform::json
