#pragma once

// The whole syntax tree: expressions, patterns and statements.
#include "platform/python_syntax/tree_base.hpp"
#include "platform/python_syntax/tree_expressions.hpp"
#include "platform/python_syntax/tree_patterns.hpp"
#include "platform/python_syntax/tree_statements.hpp"
