"""The nightly refresh."""

import subprocess

import dagster as dg

REFRESH_COMMAND = ["dbt", "build"]
subprocess.run(REFRESH_COMMAND, check=True)


@dg.job
def nightly_refresh():
    dg.op(name="refresh")()
