#pragma once

#include <string_view>

namespace tovra::native::cache {

// Why a record could not be encoded.
enum class RecordError {
    not_canonical,       // empty kind, a value that has no canonical form
    too_large,           // the document is longer than the decoded-size limit
    compression_failed,  // the compressor reported an error
};

// The message the front end receives for the error.
constexpr std::string_view record_error_message(RecordError error) {
    switch (error) {
        case RecordError::not_canonical:
            return "Cache records require a nonempty kind and canonical payload.";
        case RecordError::too_large:
            return "Cache record exceeds the decoded size limit.";
        case RecordError::compression_failed:
            return "Cache record compression failed.";
    }
    return {};
}

}  // namespace tovra::native::cache
