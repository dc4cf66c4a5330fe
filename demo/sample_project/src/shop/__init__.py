"""The shop's data platform: a code location of orchestrated assets."""
