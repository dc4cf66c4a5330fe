#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "native/rules/engine/findings.hpp"

// The findings of an evaluation as numbers. The worker that finishes a request numbers each of
// its texts in a table that every worker shares, so that the one thread that turns the findings
// into Python values reads a few words a finding instead of the findings themselves, and makes
// the value of each distinct text once, by its number.
namespace tovra::native::batch {

// A finding whose texts are numbers of a FindingTexts, 0 standing for no text. Equal findings
// have equal numbers, and findings that differ have different ones: a finding without a position
// has line 0 and column 0, whatever column it had.
struct NumberedFinding {
    std::uint32_t code = 0;
    std::uint32_t path = 0;
    std::uint32_t message = 0;
    std::uint32_t remediation = 0;
    std::uint32_t line = 0;  // 1-based; 0 for no position
    std::uint32_t column = 0;

    bool has_position() const noexcept { return line != 0; }

    friend bool operator==(const NumberedFinding&, const NumberedFinding&) = default;
};

// The distinct texts met so far, each with its number. Any number of threads may number texts
// and read them at once. Numbers are small: they start at 1 and stay below about the number of
// texts times 64 (each of the table's 64 parts numbers its own texts 1, 2, ... and a text's
// number is its part's count scaled by 64 plus the part), so that a plain array indexed by number
// serves a reader.
class FindingTexts {
  public:
    FindingTexts();
    FindingTexts(const FindingTexts&) = delete;
    FindingTexts& operator=(const FindingTexts&) = delete;
    ~FindingTexts();

    // The number of the text: the same for equal texts, never 0. Throws std::length_error when a
    // part of the table would hold more than 2^26 texts.
    std::uint32_t number(std::string_view text);
    // The text of a number that number() gave, valid as long as the table.
    std::string_view text(std::uint32_t number) const;

  private:
    struct Part;
    std::unique_ptr<Part[]> parts_;
};

// The findings as numbers, in their order.
std::vector<NumberedFinding> number_findings(
    std::span<const rules::engine::NativeFaultRow> findings, FindingTexts& texts);

// The numbered findings as findings again, in their order: what the module hands over, read back
// (a finding without a position has column 0).
rules::engine::Findings unnumber_findings(std::span<const NumberedFinding> findings,
                                          const FindingTexts& texts);

}  // namespace tovra::native::batch
