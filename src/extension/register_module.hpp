#pragma once

#include "platform/cpython/python.hpp"

// The module's only exported symbol: hands the module definition to the interpreter, whose
// execution slot then registers everything (registration.hpp).
PyMODINIT_FUNC PyInit__native(void);
