#include "facts/mapping/models.hpp"

#include <utility>

namespace tovra::facts::mapping {

// Unlinks the chain one row at a time: each row dropped here has no inner row left.
MappingExpressionRow::~MappingExpressionRow() {
    std::unique_ptr<MappingExpressionRow> next = std::move(inner);
    while (next) {
        next = std::move(next->inner);
    }
}

bool operator==(const MappingExpressionRow& a, const MappingExpressionRow& b) {
    const MappingExpressionRow* left = &a;
    const MappingExpressionRow* right = &b;
    while (left != nullptr && right != nullptr) {
        if (left->kind != right->kind || left->text != right->text ||
            left->parts != right->parts || left->string_value != right->string_value) {
            return false;
        }
        left = left->inner.get();
        right = right->inner.get();
    }
    return left == right;
}

}  // namespace tovra::facts::mapping
