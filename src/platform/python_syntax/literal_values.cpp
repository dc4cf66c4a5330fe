#include "platform/python_syntax/literal_values.hpp"

namespace tovra::platform::python_syntax {

NumberValue number_value(std::string_view, const Token&) {
    return NumberValue{};
}

void append_string_value(std::string_view source, const Token& token, std::string& out) {
    out.append(token.text(source));
}

std::string string_value(std::string_view source, const Token& token) {
    std::string value;
    append_string_value(source, token, value);
    return value;
}

std::string normalized_name(std::string_view source, const Token& token) {
    return std::string(token.text(source));
}

}  // namespace tovra::platform::python_syntax
