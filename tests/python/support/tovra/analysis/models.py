"""Stand-in for the front end's model classes, for tests.

Each class takes exactly its positional arguments (in the front end's order), keeps them as
named attributes, and compares by class and value, so a test can state the expected facts
literally. NamedCallFact comes in the two arities the module builds.
"""


class _Model:
    __slots__ = ()
    _fields: tuple = ()
    _arities: tuple = ()

    def __init__(self, *args):
        arities = self._arities or (len(self._fields),)
        if len(args) not in arities:
            raise TypeError(f"{type(self).__name__} takes {' or '.join(map(str, arities))} "
                            f"positional arguments but {len(args)} were given")
        object.__setattr__(self, "args", args)

    def __setattr__(self, name, value):
        raise AttributeError(f"{type(self).__name__} is immutable")

    def __getattr__(self, name):
        try:
            index = self._fields.index(name)
        except ValueError:
            raise AttributeError(name) from None
        return self.args[index]

    def __eq__(self, other):
        return type(self) is type(other) and self.args == other.args

    def __hash__(self):
        return hash((type(self).__name__, self.args))

    def __repr__(self):
        return f"{type(self).__name__}{self.args!r}"


def _model(name, *fields, arities=()):
    cls = type(name, (_Model,), {"__slots__": ("args",), "_fields": fields, "_arities": arities,
                                 "__module__": __name__, "__qualname__": name})
    globals()[name] = cls
    return cls


_model("SourceLocation", "path", "line", "column")
_model("SourcePosition", "line", "column", "offset")
_model("SourceRange", "path", "start", "end")
_model("ModuleDeclarationFacts", "statements", "is_empty_or_docstring_only", "is_pure_reexport",
       "top_level_class_count", "all_assignments", "import_time_calls", "main_entry_names",
       "main_calls", "model_classes", "type_declarations", "exception_classes")
_model("ModuleStatementFact", "location", "is_import", "is_assignment", "is_type_statement",
       "is_type_checking_imports", "is_model_class", "is_type_class", "is_exception_class",
       "names", "function_name", "class_name", "has_dataclass_decorator", "is_string_expression",
       "assigns_all", "is_rule_function", "is_nonexecuting_guard")
_model("NamedCallFact", "location", "callee_name", "reference", "nearest_class",
       "nearest_function", "enclosing_classes", "enclosing_functions", "in_loop",
       "literal_arguments", "discarded", "calls_super", arities=(2, 11))
_model("TypeDeclarationFact", "location", "is_private")
_model("DataclassFact", "name", "location", "field_names", "frozen", "plain_decorator")
_model("ReferenceFacts", "imports", "events")
_model("ImportFact", "location", "module_parts", "aliases", "level", "is_from", "is_module_level")
_model("ImportAliasFact", "name", "name_parts", "bound_name")
_model("AttributeReferenceFact", "location", "base_name", "attribute")
_model("CommentFact", "path", "line", "column", "text")
_model("PytestModuleFacts", "is_empty_or_docstring_only", "non_dataclass_statements",
       "non_test_functions", "test_case_constants", "private_assignments_after_tests")
_model("AnnotationFacts", "missing_parameters", "missing_returns", "missing_locals",
       "missing_module_variables", "missing_class_attributes")
_model("MissingParameterAnnotationFact", "name", "location")
_model("MissingReturnAnnotationFact", "name", "location")
_model("MissingVariableAnnotationFact", "name", "location")
_model("MissingLocalAnnotationFact", "name", "location", "is_literal_assignment")
_model("HygieneFacts", "multiline_docstrings", "generic_raises", "asserts",
       "swallowing_handlers", "comparison_strings", "comparison_numbers")
_model("FunctionConditionalFact", "function_name", "decorator_names", "range")
_model("FunctionMetricFact", "location", "name", "statement_count", "distinct_call_count",
       "local_count", "argument_count", "positional_argument_count", "is_dunder")
_model("FunctionFacts", "functions", "module_level_functions")
_model("ProjectFunctionFact", "name", "meaningful_result")
_model("DiscardedProjectCallFact", "location", "qualifier", "callee")
_model("ProjectCallFacts", "discarded_calls")
_model("FunctionContractFact", "name", "location", "category", "annotation_text", "yields",
       "value_return")
_model("ParameterMutationFact", "function_name", "parameter_name", "location", "is_returned",
       "is_dunder", "is_setter")
_model("OuterStateMutationFact", "range")
_model("ParameterMutationOccurrenceFact", "function_name", "parameter_name", "parameter_kind",
       "location", "is_returned", "is_dunder", "is_setter")
_model("DefinitionIdentity", "name", "location")
_model("QualifiedReferenceFact", "kind", "dotted_name", "terminal_name", "receiver_name", "parts")
_model("LiteralArgumentFact", "index", "kind", "value")
_model("LocalCallEdgeFact", "location", "caller", "caller_class", "callee", "in_loop")
_model("AssignmentReferenceFact", "location", "nearest_class", "nearest_function",
       "target_names", "value_reference")
_model("ComparisonFact", "location", "operands")
_model("ClassMethodFact", "name", "decorators", "location", "owner")
_model("ClassDeclarationFact", "name", "bases", "decorators", "location", "top_level", "methods")
_model("PytestFunctionFact", "name", "location", "argument_names", "test_case_annotation",
       "parametrize", "reads_expected_attribute", "conditional_positions", "dimensions")
_model("ParametrizeFact", "argument_count", "argnames", "has_ids", "ids_describe_cases",
       "values_is_comprehension", "values_is_literal", "values_is_empty", "cases")
_model("ParametrizeCaseFact", "location", "constructor", "is_dict")
_model("ParametrizeDimensionFact", "location", "parameter_names", "values_position",
       "rule_case_positions", "values_unverified")
_model("EvaluateRuleCallFact", "location", "function_name", "function_position", "rule_parts",
       "rule_position", "rule_reference", "case_parts", "case_position", "case_form",
       "rule_case_positions", "case_unverified")
_model("StaticReferenceFact", "module", "name")
