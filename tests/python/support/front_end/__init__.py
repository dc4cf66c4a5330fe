"""The front end's side of a check, as the demo, the tests and the benchmarks drive the module:
the check loop (`check`), the project questions answered from the disk (`answers`) and the
report a user reads (`report`)."""
