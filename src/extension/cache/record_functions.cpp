#include <cstdint>
#include <string>
#include <string_view>

#include "extension/cache/detail/python_values.hpp"
#include "extension/cache/detail/requests.hpp"
#include "extension/functions.hpp"
#include "native/cache/record_codec.hpp"
#include "platform/cpython/boundary.hpp"

namespace tovra::extension::cache {
namespace {

namespace cpython = platform::cpython;
namespace store = native::cache;

PyObject* raise_record_error(store::RecordError error) {
    cpython::raise_value_error(store::record_error_message(error));
    return nullptr;
}

// The blob of a record whose payload comes from Python. Unless the payload is marked as
// validated, its objects are written sorted by key; otherwise in the order the dicts give.
PyObject* encode_record(std::string_view kind, PyObject* payload, bool payload_is_validated,
                        std::uint64_t maximum_decoded_bytes) {
    if (kind.empty()) {
        return raise_record_error(store::RecordError::not_canonical);
    }
    store::CanonicalValue value;
    if (!detail::canonical_from_python(payload, value)) {
        return nullptr;
    }
    // The payload is native from here on; encoding it may use the worker pool, which nothing
    // waits for while it holds the interpreter lock.
    auto blob = cpython::without_lock([&] {
        if (!payload_is_validated) {
            store::sort_objects(value);
        }
        return store::encode_payload(kind, value, maximum_decoded_bytes);
    });
    if (!blob) {
        return raise_record_error(blob.error());
    }
    return PyBytes_FromStringAndSize(blob.value().data(),
                                     static_cast<Py_ssize_t>(blob.value().size()));
}

PyObject* decode_record(const std::string& data, std::string_view expected_kind,
                        std::uint64_t maximum_decoded_bytes) {
    return detail::decoded_to_python(cpython::without_lock(
        [&] { return store::decode_record(data, expected_kind, maximum_decoded_bytes); }));
}

// The payload is taken only once the other arguments have been.
constexpr binding::Signature kEncodeRecord{
    "cache_encode_record", binding::parameter("kind", cpython::to_utf8),
    binding::object_parameter("payload"),
    binding::parameter("payload_is_validated", cpython::to_bool), detail::kMaximumDecodedBytes};
constexpr binding::Signature kDecodeRecord{
    "cache_decode_record", binding::parameter("data", cpython::to_bytes),
    binding::parameter("expected_kind", cpython::to_utf8), detail::kMaximumDecodedBytes};

}  // namespace

constinit const binding::Function cache_encode_record =
    binding::function<kEncodeRecord, encode_record>();
constinit const binding::Function cache_decode_record =
    binding::function<kDecodeRecord, decode_record>();

}  // namespace tovra::extension::cache
