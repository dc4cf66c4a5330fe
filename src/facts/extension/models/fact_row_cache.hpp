#pragma once

#include <vector>

#include "facts/extension/models/once_slot.hpp"
#include "facts/facts/models.hpp"

namespace tovra::facts::extension {

// The fact rows of one program, each family extracted at most once, on first demand, and kept
// while the program lives. Concurrent first requests for a slot wait for one extraction; a slot
// whose extraction faulted stays empty and is extracted again on the next request.
//
// A fact family joins the cache with its slot here, its accessor declared in ProgramHandle, and
// the accessor's body and the family's case of extract_rows in fact_rows.cpp.
struct FactRowCache {
    OnceSlot<std::vector<facts::CommentRow>> comment;  // FactFamily::comment
};

}  // namespace tovra::facts::extension
