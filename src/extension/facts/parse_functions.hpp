#pragma once

#include "extension/binding/function.hpp"

// Python functions that give the front end direct access to the syntax layer.
namespace tovra::extension::facts {

// backend_version() -> "0.1.0"
extern const binding::Function backend_version;

// check_syntax(source, major, minor) -> None, or (line, column, message) of the earliest error
extern const binding::Function check_syntax;

// parse_program(source, major, minor) -> ProgramHandle; ValueError(message) when refused
extern const binding::Function parse_program;

// parse_programs(sources, major, minor) -> [ProgramHandle | None], in input order, parsed on the
// worker pool without the interpreter lock
extern const binding::Function parse_programs;

// list_syntax_nodes(source, major, minor) -> [(kind, (line, column, end line, end column) | None)]
// breadth first; ValueError(message) when refused
extern const binding::Function list_syntax_nodes;

// locate_byte_offset(source, offset) -> (line, byte column)
extern const binding::Function locate_byte_offset;

}  // namespace tovra::extension::facts
