#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovra::facts::families::dataclass {

// One top-level dataclass.
struct DataclassRow {
    std::string name;
    // The annotated plain names of the class body's own statements, in order.
    std::vector<std::string> field_names;
    std::uint32_t line = 1;
    std::uint32_t column = 0;      // the `class` keyword
    bool frozen = false;           // `frozen=True` written in the dataclass decorator's call
    bool plain_decorator = false;  // the decorator is named `dataclass` alone

    friend bool operator==(const DataclassRow&, const DataclassRow&) = default;
};

// The dataclass family: the top-level dataclasses in body order.
using DataclassRows = std::vector<DataclassRow>;

}  // namespace tovra::facts::families::dataclass
