"""Stand-in for the front end's enumerations, for tests."""

import enum


class ReturnAnnotationCategory(enum.Enum):
    MISSING = "missing"
    NONE = "none"
    BOOL = "bool"
    TYPE_GUARD = "type-guard"
    TYPE_IS = "type-is"
    ITERATOR = "iterator"
    GENERATOR = "generator"
    ASYNC_ITERATOR = "async-iterator"
    ASYNC_GENERATOR = "async-generator"
    OTHER = "other"


class RuleCaseForm(enum.Enum):
    LITERAL = "literal"
    PARAMETER = "parameter"
    LOCAL = "local"
    DYNAMIC = "dynamic"
    MISSING = "missing"
