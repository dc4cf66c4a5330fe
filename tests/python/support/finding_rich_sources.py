"""Generated modules that draw many findings from the catalogue: classes, functions with many
parameters and defaults, imports, comprehensions, f-strings, docstrings, comments and text beyond
ASCII, each module a little different from the next (about 5 KB each)."""


def module_source(i, count):
    """The source of module i of a project of `count` modules (it imports its neighbour)."""
    parts = [f'"""Module {i}: façade for the ünits of part {i % 17}."""\n',
             "import os\nfrom collections import defaultdict\n",
             f"from pkg import m{(i + 1) % count}\n\n",
             f"LIMIT_{i} = {i * 7}\nNAMES = ['a{i}', 'b{i}', 'ç{i}']\n\n"]
    for k in range(6):
        parts.append(
            f"class Shape{k}_{i}(object):\n"
            f'    """A shape with {k} sides."""\n\n'
            f"    def __init__(self, size, name='s{k}'):\n"
            f"        self.size = size  # remark {k}\n"
            f"        self.name = name\n\n"
            f"    def area(self, scale: float = 1.0) -> float:\n"
            f"        total = 0\n"
            f"        for j in range(self.size):\n"
            f"            if j % {k + 2} == 0 and j > LIMIT_{i}:\n"
            f"                total += j * scale\n"
            f"            elif j in NAMES:\n"
            f"                total -= 1\n"
            f"        return total\n\n"
            f"def helper_{k}(items, key=None, *rest, **options):\n"
            f"    counts = defaultdict(int)\n"
            f"    found = [x for x in items if x is not None and x != {k}]\n"
            f"    for x in found:\n"
            f"        counts[str(x)] += 1\n"
            f"    label = f'{{key}}: {{len(found)}} of {{len(items)}} – {k}'\n"
            f"    return os.path.join(label, *rest), counts\n\n")
    return "".join(parts)
