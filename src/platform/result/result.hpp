#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tovra::platform::result {

// The error half of a result, so that a Result can be built from either side unambiguously, even
// when the value and the error have the same type.
template <class Error>
struct Failure {
    Error error;
};

template <class Error>
Failure<std::decay_t<Error>> failure(Error&& error) {
    return {std::forward<Error>(error)};
}

// A value or the error that prevented it. Errors are values inside the system; only the Python
// boundary turns them into exceptions.
template <class Value, class Error>
class Result {
  public:
    Result(Value value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure<Error> failure) : data_(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const noexcept { return data_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // The value; only when ok().
    Value& value() & { return std::get<0>(data_); }
    const Value& value() const& { return std::get<0>(data_); }
    Value&& value() && { return std::get<0>(std::move(data_)); }

    // The error; only when !ok().
    const Error& error() const& { return std::get<1>(data_); }
    Error&& error() && { return std::get<1>(std::move(data_)); }

  private:
    std::variant<Value, Error> data_;
};

// Success without a value, or the error that prevented it.
template <class Error>
class Result<void, Error> {
  public:
    Result() = default;
    Result(Failure<Error> failure) : error_(std::move(failure.error)) {}

    bool ok() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    // The error; only when !ok().
    const Error& error() const& { return *error_; }
    Error&& error() && { return *std::move(error_); }

  private:
    std::optional<Error> error_;
};

}  // namespace tovra::platform::result
