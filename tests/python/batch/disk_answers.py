"""Project questions answered from a tree on disk, as the front end would answer them (the
answerer the demo and the end-to-end tests use)."""

from front_end.answers import DiskAnswers


def answers(root, questions):
    """Per request, the answers keyed by question key."""
    answerer = DiskAnswers(root)
    return [answerer.answers("", asked)[0] for asked in questions]
