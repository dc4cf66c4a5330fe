/*
 * Turns a payload of Python objects into the bytes of one cache record, and such bytes back into
 * Python objects, without a repository root. Encoding converts the objects to a CanonicalValue,
 * sorts it where needed and then makes the blob; decoding hands the bytes to the codec and builds
 * objects from the result. A payload that cannot be encoded raises, while decoding answers None
 * when the codec yields no record.
 */
#include "native/extension/detail/cache/record_functions.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "native/cache/main/record_codec.hpp"
#include "native/extension/detail/cache/python_values.hpp"
#include "platform/cpython/arguments.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"

namespace tovra::native::extension::detail::cache {
namespace {

namespace cpython = platform::cpython;
namespace store = native::cache;

// Returns null in every case, so that a caller can set the ValueError and leave in one statement.
PyObject* raise_record_error(store::RecordError error) {
    cpython::raise_value_error(store::record_error_message(error));
    return nullptr;
}

// The blob of a record whose payload comes from Python. Unless the payload is marked as
// validated, its objects are written sorted by key; otherwise in the order the dicts give.
PyObject* encode_record(std::string_view kind, PyObject* payload, bool payload_is_validated,
                        std::uint64_t maximum_decoded_bytes) {
    // Tested before the payload is walked, so an empty kind is reported even if the payload is bad
    // too.
    if (kind.empty()) {
        return raise_record_error(store::RecordError::not_canonical);
    }
    store::CanonicalValue value;
    if (!canonical_from_python(payload, value)) {
        return nullptr;
    }
    // The flag skips the sort and nothing else. With {"b": 1, "a": 2}, an unmarked payload is
    // written a then b, a marked one b then a, so whoever sets the flag vouches for the key order.
    if (!payload_is_validated) {
        store::sort_objects(value);
    }
    auto blob = store::encode_payload(kind, value, maximum_decoded_bytes);
    if (!blob) {
        return raise_record_error(blob.error());
    }
    // Copies the blob, which ends with this scope; passing the length keeps zero bytes inside it.
    return PyBytes_FromStringAndSize(blob.value().data(),
                                     static_cast<Py_ssize_t>(blob.value().size()));
}

}  // namespace

PyObject* cache_encode_record(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        static constexpr cpython::Signature<4> kSignature{
            "cache_encode_record",
            {"kind", "payload", "payload_is_validated", "maximum_decoded_bytes"}};
        const auto bound = kSignature.bind(args, nargs, kwnames);
        if (!bound) {
            return nullptr;
        }
        const auto [kind_object, payload, validated_object, limit_object] = *bound;
        // A view, not a copy: the text has to outlive encode_record, and does, as the caller holds
        // the arguments during the call.
        std::string_view kind;
        bool payload_is_validated = false;
        std::uint64_t maximum_decoded_bytes = 0;
        // The payload is left out here and converted in encode_record, so a bad limit is reported
        // before a bad payload.
        const bool converted =
            cpython::convert_argument("kind",
                                      [&] { return cpython::to_utf8(kind_object, kind); }) &&
            cpython::convert_argument(
                "payload_is_validated",
                [&] { return cpython::to_bool(validated_object, payload_is_validated); }) &&
            cpython::convert_argument("maximum_decoded_bytes", [&] {
                return cpython::to_u64(limit_object, maximum_decoded_bytes);
            });
        if (!converted) {
            return nullptr;
        }
        return encode_record(kind, payload, payload_is_validated, maximum_decoded_bytes);
    });
}

PyObject* cache_decode_record(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        static constexpr cpython::Signature<3> kSignature{
            "cache_decode_record", {"data", "expected_kind", "maximum_decoded_bytes"}};
        const auto bound = kSignature.bind(args, nargs, kwnames);
        if (!bound) {
            return nullptr;
        }
        const auto [data_object, kind_object, limit_object] = *bound;
        // The record is copied out of the Python object, while the kind below is a view of its
        // text.
        std::string data;
        std::string_view expected_kind;
        std::uint64_t maximum_decoded_bytes = 0;
        const bool converted =
            cpython::convert_argument("data",
                                      [&] { return cpython::to_bytes(data_object, data); }) &&
            cpython::convert_argument(
                "expected_kind", [&] { return cpython::to_utf8(kind_object, expected_kind); }) &&
            cpython::convert_argument("maximum_decoded_bytes", [&] {
                return cpython::to_u64(limit_object, maximum_decoded_bytes);
            });
        if (!converted) {
            return nullptr;
        }
        return decoded_to_python(store::decode_record(data, expected_kind, maximum_decoded_bytes));
    });
}

}  // namespace tovra::native::extension::detail::cache
