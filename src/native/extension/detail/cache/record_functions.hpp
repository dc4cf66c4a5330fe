#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::native::extension::detail::cache {

// cache_encode_record(kind, payload, payload_is_validated, maximum_decoded_bytes) -> bytes
PyObject* cache_encode_record(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames);

// cache_decode_record(data, expected_kind, maximum_decoded_bytes) -> None | (kind, payload, fp)
PyObject* cache_decode_record(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames);

}  // namespace tovra::native::extension::detail::cache
