#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "facts/families/hygiene/models.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/types.hpp"

namespace tovra::facts::families::hygiene::detail {

namespace python_syntax = platform::python_syntax;

// Fills the hygiene lists of one module.
class HygieneCollector {
  public:
    // `lines`: the program's line locator.
    HygieneCollector(const positions::LineLocator& lines, std::string_view source)
        : lines_(lines), source_(source) {}

    // Lists the docstring of `body`, if it has one written over several lines or holding a line
    // feed. Only a plain string literal (no f-string, no bytes) as the first statement counts.
    void collect_docstring(python_syntax::NodeList<python_syntax::Statement> body);

    // Lists `node` when it is a generic raise, an assert or a swallowing handler.
    void collect_statement_shape(const syntax::ShapeNode& node);

    // One pass over `comparisons`, in order: the string literals they compare
    // (`__name__ == "__main__"` left out), and the number literals other than -1, 0 and 1.
    void collect_decisions(std::span<const python_syntax::Compare* const> comparisons);

    HygieneRows rows;

  private:
    void collect_operand(const python_syntax::Expression& operand, bool strings);
    positions::LinePosition start(const syntax::ShapeNode& node) const;
    positions::LinePosition locate(std::uint64_t offset) const noexcept {
        return lines_.locate(offset);
    }

    std::vector<const python_syntax::Expression*> literals_;  // reused for every operand

    const positions::LineLocator& lines_;
    std::string_view source_;
};

}  // namespace tovra::facts::families::hygiene::detail
