"""Swapping a module attribute for the length of a block, as the model-class tests need."""

import contextlib


@contextlib.contextmanager
def replaced(owner, name, replacement):
    """Replaces (or, with None, removes) an attribute for the duration of the block."""
    original = getattr(owner, name)
    if replacement is None:
        delattr(owner, name)
    else:
        setattr(owner, name, replacement)
    try:
        yield
    finally:
        setattr(owner, name, original)
