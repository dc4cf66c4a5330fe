/*
 * Copies the rule catalogue into new Python objects on every call, one tuple per entry, so a
 * caller may change the returned list without touching the catalogue.
 */
#include "extension/functions.hpp"
#include "native/catalogue/rule_catalogue.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::batch {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;

// [(code, [fact family name])], the rule catalogue in its order.
OwnedRef fact_families() {
    std::vector<OwnedRef> rows;
    rows.reserve(std::size(native::catalogue::RULE_FACT_FAMILIES));
    for (const auto& entry : native::catalogue::RULE_FACT_FAMILIES) {
        std::vector<OwnedRef> names;
        names.reserve(entry.fact_families.size());
        for (const std::string_view name : entry.fact_families) {
            names.push_back(cpython::new_str(name));
        }
        rows.push_back(
            cpython::tuple_of_items(cpython::new_str(entry.code), cpython::list_of(std::move(names))));
    }
    return cpython::list_of(std::move(rows));
}

// With no parameters the arity is 0, so binding::function picks no_argument_entry, which calls the
// body without binding arguments, and the text signature starts with
// "native_rule_fact_families()".
constexpr binding::Signature<> kFactFamilies{"native_rule_fact_families"};

}  // namespace

constinit const binding::Function native_rule_fact_families =
    binding::function<kFactFamilies, fact_families>();

}  // namespace tovra::extension::batch
