#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovra::platform::json {

// The deepest nesting of lists and objects that the reader accepts and the writer writes. Every
// walk over a value recurses once per level, so this bound keeps them far from any stack limit
// (the smallest stack that runs them is a Python thread's); real documents nest a few levels.
inline constexpr std::size_t kMaximumDepth = 512;

// One JSON value as this system keeps it: integers are held as their decimal text, so no width
// limit applies, and there are no floating-point numbers; object members keep their order, which
// is part of the value. Copying is a deep copy.
class Value {
  public:
    enum class Kind : std::uint8_t { null, boolean, integer, string, list, object };

    using List = std::vector<Value>;
    using Member = std::pair<std::string, Value>;
    using Object = std::vector<Member>;

    Value() = default;  // null

    static Value boolean(bool value) { return Value(Data(std::in_place_index<1>, value)); }
    // `digits`: an optional minus sign and decimal digits.
    static Value integer(std::string digits) {
        return Value(Data(std::in_place_index<2>, Integer{std::move(digits)}));
    }
    static Value string(std::string text) {
        return Value(Data(std::in_place_index<3>, std::move(text)));
    }
    static Value list(List items = {}) {
        return Value(Data(std::in_place_index<4>, std::move(items)));
    }
    static Value object(Object members = {}) {
        return Value(Data(std::in_place_index<5>, std::move(members)));
    }

    Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
    bool is_null() const noexcept { return kind() == Kind::null; }

    // The boolean of a Bool, nothing for other kinds.
    std::optional<bool> as_bool() const noexcept;
    // The decimal text of an Integer, null for other kinds.
    const std::string* integer_text() const noexcept;
    // The text of a String, null for other kinds.
    const std::string* as_str() const noexcept;
    std::string* as_str() noexcept { return std::get_if<3>(&data_); }
    // An Integer whose text is a signed 64-bit decimal (an optional leading sign) of 0 or more.
    std::optional<std::int64_t> as_nonnegative_i64() const noexcept;

    // The elements of a List / the members of an Object, null for other kinds.
    const List* items() const noexcept { return std::get_if<4>(&data_); }
    List* items() noexcept { return std::get_if<4>(&data_); }
    const Object* members() const noexcept { return std::get_if<5>(&data_); }
    Object* members() noexcept { return std::get_if<5>(&data_); }

    // The value of an Object's first member named `name` (compared byte for byte); null when
    // there is none or this is not an Object.
    const Value* field(std::string_view name) const noexcept;

    // Same kind and equal contents; members compare in order, so order matters.
    friend bool operator==(const Value&, const Value&) = default;

  private:
    struct Integer {
        std::string digits;
        friend bool operator==(const Integer&, const Integer&) = default;
    };
    using Data = std::variant<std::monostate, bool, Integer, std::string, List, Object>;

    explicit Value(Data data) : data_(std::move(data)) {}

    Data data_;
};

}  // namespace tovra::platform::json
