#pragma once

#include <string_view>

#include "platform/cpython/python.hpp"

namespace tovra::platform::cpython {

// The process-wide class of internal faults. It derives directly from BaseException, so that an
// `except Exception` in the caller does not mistake a broken invariant for an ordinary error.
// Created on first use; null (with a Python error set) only when creation itself failed.
PyObject* fault_class() noexcept;

// Raises the fault exception with the message (a fixed text when the message is empty). Any
// pending Python error is replaced.
void raise_fault(std::string_view message) noexcept;

// Adds the note to the pending exception (its `__notes__`), keeping the exception's type and
// message. Does nothing when no exception is pending.
void add_note(std::string_view note) noexcept;

// Raises TypeError / ValueError / OverflowError with the UTF-8 message.
void raise_type_error(std::string_view message) noexcept;
void raise_value_error(std::string_view message) noexcept;
void raise_overflow_error(std::string_view message) noexcept;

// The type name of an object, as Python prints it in messages ("int", "NoneType").
std::string type_name(PyObject* object);

}  // namespace tovra::platform::cpython
