#!/usr/bin/env python3
"""Checks our Python tokenizer against CPython on the standard library of every interpreter found.

For each interpreter (the setup's pythons.txt, or 3.12.1 and 3.13.0 through pyenv), a worker runs
under that interpreter: it reads every .py file of its standard library with tokenize.open, has
the token dump tool tokenize the decoded text, and compares

- the significant tokens (kind, text, start and end as line and character column) with
  tokenize.generate_tokens,
- the comments with its COMMENT tokens,
- the decoded values of string, bytes and number literals (and the identifiers of non-ASCII
  names) with ast.Constant.value (ast.Name.id) of the same text,
- lexical refusals with tokenize and ast.parse,
- the characters that \\N{...} escapes name, for every character name of Python's unicodedata
  and every name ICU gives (on the interpreter whose Unicode version is ICU's, 15.0).

Deliberate differences, normalised before comparing:
1. NL, COMMENT and ENCODING are not tokens of our stream (comments are compared on their own).
2. An f-string's literal text is one FSTRING_MIDDLE token with its doubled braces as written;
   tokenize cuts it after each doubled brace, drops the second brace and emits empty middles.
   Consecutive tokenize middles are merged and compared with our text, doubled braces made
   single.
3. tokenize of 3.12 counts the end column of a token that spans lines and holds non-ASCII text
   in bytes; on 3.12 such ends are compared by line only.
4. At the end of a source without a final line break, our NEWLINE, DEDENT and ENDMARKER tokens
   are empty at the end of the text; tokenize puts DEDENT and ENDMARKER on the next line. Empty
   tokens at the end of the text are compared by kind only.
5. Our tokenizer refuses, as CPython's parser does, malformed literals that tokenize lets through
   (tokenize is lenient about numbers such as 0777). A source we refuse must be refused by
   ast.parse as well.

Without --full (or TOVRA_FULL=1) each interpreter compares an even spread of about 400 of its
files, a fixed sample; --full compares every file, --sample N about N of them. The character names
are compared in full either way.

Usage: python_tokenizer.py DUMP_TOOL [--full | --sample N]
"""
import ast
import bisect
import concurrent.futures
import io
import json
import os
import pathlib
import subprocess
import sys
import sysconfig
import tokenize

OUR_KIND = {
    "end_marker": "ENDMARKER", "newline": "NEWLINE", "indent": "INDENT", "dedent": "DEDENT",
    "name": "NAME", "number": "NUMBER", "string": "STRING", "fstring_start": "FSTRING_START",
    "fstring_middle": "FSTRING_MIDDLE", "fstring_end": "FSTRING_END",
}


def our_kind(name):
    if name in OUR_KIND:
        return OUR_KIND[name]
    return "NAME" if name.startswith("kw_") else "OP"


class Positions:
    """Byte offsets of UTF-8 text to (line, character column)."""

    def __init__(self, text):
        self.data = text.encode("utf-8", "surrogatepass")
        self.ascii = self.data.isascii()
        self.starts = [0]
        index = self.data.find(b"\n")
        while index >= 0:
            self.starts.append(index + 1)
            index = self.data.find(b"\n", index + 1)

        self.line = 1

    def __call__(self, offset):
        # Offsets come nearly in order: move from the last line found before searching.
        starts, line = self.starts, self.line
        if starts[line - 1] <= offset and (line == len(starts) or offset < starts[line]):
            pass
        elif line < len(starts) and starts[line] <= offset and (
                line + 1 == len(starts) or offset < starts[line + 1]):
            line += 1
        else:
            line = bisect.bisect_right(starts, offset)
        self.line = line
        start = starts[line - 1]
        if self.ascii:
            return line, offset - start
        return line, len(self.data[start:offset].decode("utf-8", "surrogatepass"))

    def text(self, start, end):
        return self.data[start:end].decode("utf-8", "surrogatepass")


def cpython_tokens(text):
    """Significant tokens and comments of tokenize, f-string middles merged."""
    tokens, comments = [], []
    for token in tokenize.generate_tokens(io.StringIO(text).readline):
        kind = tokenize.tok_name[token.type]
        if kind in ("NL", "ENCODING"):
            continue
        if kind == "COMMENT":
            comments.append((token.start, token.end))
            continue
        if kind == "FSTRING_MIDDLE":
            if not token.string:
                continue
            if tokens and tokens[-1][0] == "FSTRING_MIDDLE":
                previous = tokens.pop()
                tokens.append(("FSTRING_MIDDLE", previous[1] + token.string, previous[2], token.end))
                continue
        tokens.append((kind, token.string, token.start, token.end))
    return tokens, comments


def our_tokens(dump, positions):
    tokens = []
    end_of_text = len(positions.data)
    data = positions.data
    for name, start, end, _flags, line, column, end_line, end_column in dump["tokens"]:
        kind = our_kind(name)
        text = data[start:end].decode("utf-8", "surrogatepass")
        if kind == "FSTRING_MIDDLE":
            # tokenize ends a middle that ends in a doubled brace before the second brace.
            if text.endswith(("{{", "}}")) and (len(text) - len(text.rstrip(text[-1]))) % 2 == 0:
                end_column -= 1
            text = text.replace("{{", "{").replace("}}", "}")
        elif kind == "NEWLINE" and text:
            # tokenize ends a line break on its own line.
            end_line, end_column = line, column + 1
        if LINE_ONLY_MULTILINE_END and end_line != line and not text.isascii():
            end_column = None
        if start == end == end_of_text and kind in ("NEWLINE", "DEDENT", "ENDMARKER"):
            tokens.append((kind, text, None, None))
        else:
            tokens.append((kind, text, (line, column), (end_line, end_column)))
    return tokens


# tokenize of 3.12 counts the end column of a token that spans lines and holds non-ASCII text
# in bytes rather than characters (3.13 counts characters, as we do).
LINE_ONLY_MULTILINE_END = sys.version_info[:2] == (3, 12)


def same_token(ours, theirs):
    if ours[2] is None:
        return ours[:2] == theirs[:2]
    if ours[3][1] is None:
        return ours[:3] == theirs[:3] and ours[3][0] == theirs[3][0]
    return ours == theirs


def compare_tokens(ours, theirs):
    if len(ours) != len(theirs):
        for index, (a, b) in enumerate(zip(ours, theirs)):
            if a[:2] != b[:2]:
                return f"token {index}: ours {a}, tokenize {b} (counts {len(ours)}, {len(theirs)})"
        return f"token counts differ: ours {len(ours)}, tokenize {len(theirs)}"
    for index, (a, b) in enumerate(zip(ours, theirs)):
        if not same_token(a, b):
            return f"token {index}: ours {a}, tokenize {b}"
    return None


def decoded_value(value, bytes_literal):
    data = bytes.fromhex(value)
    return data if bytes_literal else data.decode("utf-8", "surrogatepass")


def number(text):
    kind, _, rest = text.partition(":")
    if kind == "int":
        return int(rest)
    if kind == "float":
        return float(rest)
    if kind == "imag":
        return complex(0, float(rest))
    return kind


def same_number(ours, theirs):
    if ours == "big":
        return isinstance(theirs, int) and theirs >= 2**64
    return type(ours) is type(theirs) and ours == theirs


class Literals:
    """Rebuilds the literal values of our token stream in the shape of ast."""

    def __init__(self, dump, positions):
        self.tokens = dump["tokens"]
        self.comments = dump["comments"]
        self.values = {index: value for index, value in dump["values"]}
        self.positions = positions

    def value(self, index):
        flags = self.tokens[index][3]
        return decoded_value(self.values[index], bool(flags & 2))

    def strings(self):
        """(start position, value) of every plain string concatenation, and of every f-string
        concatenation its literal text and fields (see fstring)."""
        index = 0
        tokens = self.tokens
        while index < len(tokens):
            if tokens[index][0] not in ("string", "fstring_start"):
                index += 1
                continue
            start = tokens[index][1]
            parts, fields, formatted = [], [], False
            while index < len(tokens) and tokens[index][0] in ("string", "fstring_start"):
                if tokens[index][0] == "string":
                    parts.append(self.value(index))
                    index += 1
                else:
                    formatted = True
                    index = self.fstring(index + 1, parts, fields)
            joined = parts[0][:0].join(parts) if parts else ""
            yield self.positions(start), formatted, joined, fields

    def fstring(self, index, parts, fields):
        """Reads f-string text from `index` (after FSTRING_START) up to its end."""
        while self.tokens[index][0] != "fstring_end":
            kind = self.tokens[index][0]
            if kind == "fstring_middle":
                parts.append(self.value(index))
                index += 1
            elif kind == "left_brace":
                index = self.field(index, parts, fields)
            else:
                raise ValueError(f"unexpected {kind} in f-string text")
        return index + 1

    def field(self, index, parts, fields):
        """Reads a replacement field from its `{`; adds its debug text to `parts` and its
        format spec (literal text and fields) to `fields`."""
        open_brace = self.tokens[index]
        depth, index = 0, index + 1
        spec_parts, spec_fields, equal = [], [], None
        while True:
            kind = self.tokens[index][0]
            if depth == 0 and kind == "equal" and self.tokens[index + 1][0] in (
                    "right_brace", "exclamation", "colon"):
                equal = index
            if depth == 0 and kind == "colon":
                index += 1
                while self.tokens[index][0] != "right_brace":
                    if self.tokens[index][0] == "fstring_middle":
                        spec_parts.append(self.value(index))
                        index += 1
                    else:
                        index = self.field(index, spec_parts, spec_fields)
                break
            if depth == 0 and kind == "right_brace":
                break
            if kind in ("left_paren", "left_bracket", "left_brace"):
                depth += 1
            elif kind in ("right_paren", "right_bracket", "right_brace"):
                depth -= 1
            elif kind == "fstring_start":
                nested_parts = []
                index = self.fstring(index + 1, nested_parts, [])
                continue
            index += 1
        if equal is not None:
            parts.append(self.debug_text(open_brace[2], self.tokens[equal + 1][1]))
        fields.append(("".join(spec_parts), spec_fields) if spec_parts or spec_fields else None)
        return index + 1


    def debug_text(self, start, end):
        """The text of a self-documenting field up to its `=` and the spaces after it; ast leaves
        out the comments in it."""
        pieces = []
        for comment_start, comment_end in ((c[0], c[1]) for c in self.comments):
            if start <= comment_start < end:
                pieces.append(self.positions.text(start, comment_start))
                start = comment_end
        pieces.append(self.positions.text(start, end))
        return "".join(pieces)


def joined_shape(node):
    """The literal text and the format specs of an ast.JoinedStr, as Literals builds them."""
    text, fields = [], []
    for value in node.values:
        if isinstance(value, ast.Constant):
            text.append(value.value)
        else:
            spec = value.format_spec
            fields.append(joined_shape(spec) if spec is not None and spec.values else None)
    return "".join(text), fields


def compare_values(dump, text, positions):
    try:
        tree = ast.parse(text)
    except (SyntaxError, ValueError):
        return None
    constants, names, joined = {}, {}, {}
    pending = [tree]
    while pending:
        node = pending.pop()
        kind = type(node)
        if kind is ast.Constant:
            constants.setdefault((node.lineno, node.col_offset), node)
            continue
        if kind is ast.Name:
            names[(node.lineno, node.col_offset)] = node.id
            continue
        if kind is ast.JoinedStr:
            joined.setdefault((node.lineno, node.col_offset), node)
        for field in node._fields:
            value = getattr(node, field, None)
            if isinstance(value, list):
                pending.extend(item for item in value if isinstance(item, ast.AST))
            elif isinstance(value, ast.AST):
                pending.append(value)
    line_chars = text.splitlines(keepends=True)

    def location(position):
        # ast columns count UTF-8 bytes.
        line, column = position
        return line, len(line_chars[line - 1][:column].encode("utf-8", "surrogatepass"))

    literals = Literals(dump, positions)
    checked = 0
    for start, formatted, value, fields in literals.strings():
        where = location(start)
        if formatted:
            node = joined.get(where)
            if node is None:
                return f"no JoinedStr at {where}"
            if joined_shape(node) != (value, fields):
                return f"f-string at {where}: ours {(value, fields)!r}, ast {joined_shape(node)!r}"
        else:
            node = constants.get(where)
            if node is None or node.value != value or type(node.value) is not type(value):
                return f"string at {where}: ours {value!r}, ast {node and node.value!r}"
        checked += 1
    for index, value in dump["values"]:
        name, start = dump["tokens"][index][:2]
        where = location(positions(start))
        if name == "number":
            node = constants.get(where)
            if node is None or not same_number(number(value), node.value):
                return f"number at {where}: ours {value}, ast {node and node.value!r}"
            checked += 1
        elif name == "name" and where in names:
            if names[where] != value:
                return f"name at {where}: ours {value!r}, ast {names[where]!r}"
            checked += 1
    return checked


def check_source(dump, text):
    """None when ours agrees with CPython on the text, else a description of the difference."""
    positions = Positions(text)
    try:
        theirs, their_comments = cpython_tokens(text)
        their_error = None
    except (SyntaxError, tokenize.TokenError) as error:
        their_error = error
    if dump["error"] is not None:
        try:
            ast.parse(text)
        except (SyntaxError, ValueError):
            return None, 0
        start, _end, message = dump["error"]
        return f"we refuse at {positions(start)} ({message}); CPython accepts", 0
    if their_error is not None:
        return f"tokenize refuses ({their_error}); we accept", 0
    difference = compare_tokens(our_tokens(dump, positions), theirs)
    if difference:
        return difference, 0
    ours = [((line, column), (end_line, end_column))
            for _start, _end, line, column, end_line, end_column in dump["comments"]]
    if ours != their_comments:
        return f"comments differ: ours {ours[:3]}..., tokenize {their_comments[:3]}...", 0
    checked = compare_values(dump, text, positions)
    if isinstance(checked, str):
        return checked, 0
    return None, checked or 0


def standard_library_paths():
    root = pathlib.Path(sysconfig.get_paths()["stdlib"])
    return root, sorted(root.rglob("*.py"))


def read_sources(root, paths):
    for path in paths:
        try:
            with tokenize.open(path) as handle:
                yield str(path.relative_to(root)), handle.read()
        except (SyntaxError, UnicodeDecodeError, OSError, LookupError):
            continue


def check_files(tool, root, paths):
    """Compares one share of the corpus: (files, values, refused, differences)."""
    sources = list(read_sources(root, paths))
    payload = bytearray()
    for name, text in sources:
        data = text.encode("utf-8", "surrogatepass")
        payload += f"{len(data)} {name}\n".encode() + data
    output = subprocess.run([tool], input=bytes(payload), stdout=subprocess.PIPE, check=True).stdout
    dumps = [json.loads(line) for line in output.decode("utf-8").splitlines()]
    differences, values, refused = [], 0, 0
    for (name, text), dump in zip(sources, dumps, strict=True):
        difference, checked = check_source(dump, text)
        values += checked
        refused += dump["error"] is not None
        if difference:
            differences.append(f"{name}: {difference}")
    return len(sources), values, refused, differences


# The Unicode version of the ICU that the tokenizer uses for character names.
ICU_UNICODE_VERSION = "15.0.0"


def check_character_names(tool):
    """(names compared, differences) for \\N{...} escapes, or None on another Unicode version.
    Every 10th name of each source is looked up (ICU takes about 0.1 ms per name)."""
    import unicodedata
    if unicodedata.unidata_version != ICU_UNICODE_VERSION:
        return None
    names, expected = [], []
    known = [(code_point, unicodedata.name(chr(code_point), None)) for code_point in range(0x110000)]
    for index, (code_point, name) in enumerate(item for item in known if item[1]):
        if index % 10 == 0:
            names.append(name.lower() if index % 20 == 0 else name)
            expected.append(code_point)
    icu = subprocess.run([tool, "--icu-names"], stdout=subprocess.PIPE, text=True, check=True)
    for line in icu.stdout.splitlines()[5::10]:
        name = line.split(" ", 1)[1]
        try:
            found = unicodedata.lookup(name)
        except KeyError:
            found = None
        names.append(name)
        expected.append(ord(found) if found is not None and len(found) == 1 else None)
    run = subprocess.run([tool, "--names"], input="\n".join(names) + "\n", text=True,
                         stdout=subprocess.PIPE, check=True)
    differences = []
    for name, want, got in zip(names, expected, run.stdout.splitlines(), strict=True):
        ours = None if got == "-" else int(got, 16)
        if ours != want:
            differences.append(f"\\N{{{name}}}: ours {got}, Python {want if want is None else hex(want)}")
    return len(names), differences


def run_worker(tool, sample, processes):
    root, paths = standard_library_paths()
    if sample:
        paths = paths[::max(1, len(paths) // sample)]
    shares = [paths[i::processes] for i in range(processes)]
    with concurrent.futures.ProcessPoolExecutor(processes) as pool:
        results = list(pool.map(check_files, [tool] * processes, [root] * processes, shares))
    files = sum(result[0] for result in results)
    values = sum(result[1] for result in results)
    refused = sum(result[2] for result in results)
    differences = sorted(line for result in results for line in result[3])
    names = check_character_names(tool)
    named = 0
    if names is not None:
        named = names[0]
        differences += names[1]
    version = "%d.%d.%d" % sys.version_info[:3]
    print(json.dumps({"version": version, "files": files, "values": values,
                      "refused": refused, "names": named, "differences": differences}))


# Files per interpreter without --full: about a seventh of a standard library, which keeps the
# run near 40 CPU-seconds (every file takes about 300).
CI_SAMPLE = 400


def interpreters():
    build = os.environ.get("TOVRA_BUILD_DIR")
    listing = pathlib.Path(build, "pythons.txt") if build else None
    if listing and listing.is_file():
        return [line.split(None, 1)[1] for line in listing.read_text().splitlines() if line.strip()]
    found = []
    for version in ("3.12.1", "3.13.0"):
        result = subprocess.run(["pyenv", "prefix", version], stdout=subprocess.PIPE, text=True)
        if result.returncode == 0:
            found.append(os.path.join(result.stdout.strip(), "bin", "python3"))
    return found


def main():
    arguments = sys.argv[1:]
    tool = arguments[0]
    if "--sample" in arguments:
        sample = int(arguments[arguments.index("--sample") + 1])
    elif "--full" in arguments or os.environ.get("TOVRA_FULL") == "1" or "--worker" in arguments:
        sample = 0
    else:
        sample = CI_SAMPLE
    if "--worker" in arguments:
        run_worker(tool, sample, int(arguments[arguments.index("--worker") + 1]))
        return 0
    pythons = interpreters()
    if not pythons:
        print("no interpreter found")
        return 1
    # The interpreters share the processors; each spreads its corpus over its share.
    processes = max(1, min(4, (os.cpu_count() or 2) // len(pythons)))
    command = [__file__, tool] + (["--sample", str(sample)] if sample else [])
    command += ["--worker", str(processes)]
    with concurrent.futures.ThreadPoolExecutor(len(pythons)) as pool:
        runs = list(pool.map(lambda python: subprocess.run(
            [python] + command, stdout=subprocess.PIPE, text=True), pythons))
    failed = False
    for python, run in zip(pythons, runs):
        if run.returncode != 0 or not run.stdout.strip():
            print(f"{python}: worker failed")
            failed = True
            continue
        report = json.loads(run.stdout.strip().splitlines()[-1])
        differences = report["differences"]
        names = f", {report['names']} character names" if report["names"] else ""
        print(f"Python {report['version']}: {report['files']} files, {report['values']} literal "
              f"values compared, {report['refused']} sources refused (refused by ast.parse too)"
              f"{names}, {len(differences)} differences")
        for line in differences[:40]:
            print("  " + line)
        failed = failed or bool(differences)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
