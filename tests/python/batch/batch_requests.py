"""Request and project-file tuples for the batch tests."""

REST = ([], [], {}, [], "", {}, [])


def request(source, codes, path="src/pkg/m.py", scope="root", options=None):
    """A request tuple over the source selecting the codes, with an otherwise empty context."""
    rest = REST[:5] + (options or {},) + REST[6:]
    return (source, codes, scope, None, False, {}, path, [], path.split("/")[1:], False, "pkg",
            rest)


def project_file(path, source, scope="root"):
    return (path, scope, path[:-3].split("/")[1:], source)


def generated_sources(count):
    """Sources with a few remark comments each; every eleventh does not parse."""
    sources = []
    for i in range(count):
        lines = [f"value_{j} = {i} + {j}  # remark {j}\n" for j in range(i % 6)]
        if i % 11 == 7:
            lines.append("def broken(:\n")
        sources.append("".join(lines))
    return sources
