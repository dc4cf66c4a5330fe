"""The code location's definitions, loaded by the orchestrator."""

from dagster import Definitions, load_from_defs_folder

defs = Definitions.merge(load_from_defs_folder(project_root=__file__))
