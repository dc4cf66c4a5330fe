"""The module's entry: registration order, docstrings, text signatures and the two classes."""

import importlib
import sys
import unittest

import tovra._native as native

# The registration table: every name the module ends up with, in order, with its parameters
# (None for the two classes).
REGISTRATION = [
    ("annotation_facts", "(handle, path)"),
    ("backend_version", "()"),
    ("check_syntax", "(source, major, minor)"),
    ("dataclass_facts", "(handle, path)"),
    ("project_facts", "(handle, path)"),
    ("list_syntax_nodes", "(source, major, minor)"),
    ("mapping_index_facts", "(handle)"),
    ("mapping_declaration_facts", "(handle)"),
    ("comment_facts", "(handle, path)"),
    ("evaluate_rule_call_facts", "(handle, path)"),
    ("function_contract_facts", "(handle, path)"),
    ("function_facts", "(handle, path)"),
    ("locate_byte_offset", "(source, offset)"),
    ("parameter_mutation_facts", "(handle, path)"),
    ("module_declaration_facts", "(handle, path)"),
    ("outer_state_mutation_facts", "(handle, path)"),
    ("parse_program", "(source, major, minor)"),
    ("parse_programs", "(sources, major, minor)"),
    ("reference_facts", "(handle, path)"),
    ("test_function_facts", "(handle, path)"),
    ("test_module_facts", "(handle, path)"),
    ("hygiene_facts", "(handle, path)"),
    ("control_flow_facts", "(handle, path)"),
    ("class_declaration_facts", "(handle, path)"),
    ("assignment_reference_facts", "(handle, path)"),
    ("named_call_facts", "(handle, path)"),
    ("local_call_edge_facts", "(handle, path)"),
    ("comparison_facts", "(handle, path)"),
    ("parameter_mutation_occurrence_facts", "(handle, path)"),
    ("walk_python_files", "(roots)"),
    ("hash_source_files", "(paths)"),
    ("ProgramHandle", None),
    ("NativeExecutionBatch", None),
    ("plan_native_execution_batch", "(requests, project_files, entrypoint_modules, major, minor)"),
    ("evaluate_native_execution_batch", "(batch, observations)"),
    ("native_execution_programs", "(batch)"),
    ("native_rule_fact_families", "()"),
    ("select_native_execution_files", "(paths, includes, excludes)"),
    ("plan_native_execution_owners", "(targets, rules)"),
    ("partition_native_execution_targets", "(ordered_paths, work_paths)"),
    ("cache_encode_record", "(kind, payload, payload_is_validated, maximum_decoded_bytes)"),
    ("cache_decode_record", "(data, expected_kind, maximum_decoded_bytes)"),
    ("cache_read_batch", "(repo_root, reads, maximum_decoded_bytes)"),
    ("cache_write_batch", "(repo_root, writes)"),
    ("cache_mutate_batch", "(repo_root, reads, maximum_decoded_bytes, mutate)"),
    ("cache_replay_generation", "(repo_root, global_fingerprint, targets, maximum_decoded_bytes)"),
    ("cache_plan_generation",
     "(repo_root, global_fingerprint, targets, allow_edit, maximum_decoded_bytes)"),
    ("cache_publish_generation",
     "(repo_root, global_fingerprint, expected_index_fingerprint, retained_entries, evaluations,"
     " options)"),
    ("cache_store_check_output",
     "(repo_root, global_fingerprint, expected_index_fingerprint, surface, maximum_decoded_bytes)"),
    ("memory_dependency_probe", "(repository_root)"),
    ("memory_summary", "(repository_root)"),
    ("memory_rebuild", "(repository_root, database_path)"),
    ("memory_check", "(repository_root, database_path)"),
    ("memory_archive",
     "(repository_root, database_path, requested_paths, archive_after_days, confirmed)"),
    ("memory_sync", "(repository_root, database_path)"),
    ("memory_overview", "(database_path)"),
    ("memory_schema_sql", "()"),
    ("memory_schema", "()"),
    ("memory_relation_schema", "(name)"),
    ("memory_query", "(database_path, sql, limit)"),
    ("memory_graph", "(database_path, request)"),
]
TABLE_NAMES = [name for name, _ in REGISTRATION]
SIGNATURES = dict(REGISTRATION)


class RegistrationTest(unittest.TestCase):
    def test_all_follows_the_table_order(self):
        # Names are registered as their functions are built; whatever is there keeps table order
        # and every registered name is in the table.
        self.assertIsInstance(native.__all__, list)
        self.assertEqual(native.__all__, [n for n in TABLE_NAMES if n in native.__all__])
        self.assertIn("ProgramHandle", native.__all__)
        self.assertIn("NativeExecutionBatch", native.__all__)
        self.assertEqual(native.__all__.index("NativeExecutionBatch"),
                         native.__all__.index("ProgramHandle") + 1)
        if len(native.__all__) == len(TABLE_NAMES):
            self.assertEqual(native.__all__.index("ProgramHandle"), 31)

    def test_module_docstring(self):
        self.assertEqual(native.__doc__, "Register Tovra's private native Python module.")

    def test_functions_carry_their_text_signature_only(self):
        for name in native.__all__:
            if SIGNATURES[name] is None:
                continue
            with self.subTest(name=name):
                function = getattr(native, name)
                self.assertIsNone(function.__doc__)
                self.assertEqual(function.__text_signature__, SIGNATURES[name])
                self.assertEqual(function.__module__, "tovra._native")
                self.assertEqual(function.__name__, name)

    def test_no_argument_functions_refuse_arguments(self):
        with self.assertRaises(TypeError):
            native.backend_version(1)
        self.assertEqual(native.backend_version(), "0.1.0")

    def test_classes_are_opaque(self):
        cases = [
            (native.ProgramHandle, "ProgramHandle",
             "One shareable parsed Python module retained for repeated fact extraction."),
            (native.NativeExecutionBatch, "NativeExecutionBatch", None),
        ]
        for cls, name, doc in cases:
            with self.subTest(cls=name):
                self.assertEqual(cls.__module__, "tovra._native")
                self.assertEqual(cls.__qualname__, name)
                self.assertEqual(cls.__doc__, doc)
                self.assertIs(cls.__base__, object)
                with self.assertRaises(TypeError):
                    cls()
                with self.assertRaises(TypeError):
                    type("Sub", (cls,), {})
                self.assertFalse(hasattr(cls, "__dict__") and "__dict__" in cls.__dict__)
                self.assertNotIn("__weakref__", dir(cls))
                with self.assertRaises(TypeError):
                    cls.anything = 1

    def test_reimport_reuses_the_classes(self):
        handle_class = native.ProgramHandle
        batch_class = native.NativeExecutionBatch
        del sys.modules["tovra._native"]
        try:
            again = importlib.import_module("tovra._native")
            self.assertIsNot(again, native)
            self.assertIs(again.ProgramHandle, handle_class)
            self.assertIs(again.NativeExecutionBatch, batch_class)
            self.assertEqual(again.__all__, native.__all__)
        finally:
            sys.modules["tovra._native"] = native


if __name__ == "__main__":
    unittest.main()
