r"""Python source files read as Python reads them.

A source's bytes are decoded with the encoding that its byte-order mark or its coding declaration
names (PEP 263, as `tokenize.detect_encoding` finds it), UTF-8 otherwise, and "\r\n" and "\r" read
as "\n": the text `tokenize.open` gives, without its per-character machinery. A file that cannot be
decoded is no reason to stop a check: it is reported, like a syntax error, as a file that does not
parse, at the first byte that does not decode.
"""

import io
import os
import tokenize


class SourceNotDecoded(ValueError):
    """A source file whose bytes are no text: where (1-based line, 0-based byte column) and why.
    `lasting` is false when the file could not be read at all, which may pass by itself."""

    def __init__(self, line, column, message, lasting=True):
        super().__init__(message)
        self.line, self.column, self.message, self.lasting = line, column, message, lasting


def _position(data, offset):
    """The line and byte column of a byte offset of the data."""
    start = data.rfind(b"\n", 0, offset) + 1
    return data.count(b"\n", 0, offset) + 1, offset - start


def _first_undecodable(data, encoding):
    """The offset of the first byte that does not decode, or 0 when they all do."""
    try:
        data.decode(encoding)
    except (UnicodeDecodeError, LookupError) as error:
        return getattr(error, "start", 0)
    return 0


def decode_source(data):
    """The text of a source file's bytes; raises SourceNotDecoded."""
    # Without a byte-order mark and without the word of a coding declaration in its first two
    # lines, a source is UTF-8, as detect_encoding would find (it reads no further).
    if not data.startswith(b"\xef\xbb\xbf") and b"coding" not in data[:_two_lines(data)]:
        encoding = "utf-8"
    else:
        try:
            encoding, _ = tokenize.detect_encoding(io.BytesIO(data).readline)
        except SyntaxError as error:
            line, column = _position(data, _first_undecodable(data, "utf-8"))
            raise SourceNotDecoded(line, column, f"cannot decode the source: {error.msg}") from None
    try:
        text = data.decode(encoding)
    except UnicodeDecodeError as error:
        line, column = _position(data, error.start)
        raise SourceNotDecoded(line, column,
                               f"cannot decode the source as {encoding}: byte "
                               f"0x{data[error.start]:02x}: {error.reason}") from None
    return text.replace("\r\n", "\n").replace("\r", "\n") if "\r" in text else text


def _two_lines(data):
    """The length of the first two lines of the data (ends included)."""
    first = data.find(b"\n")
    if first < 0:
        return len(data)
    second = data.find(b"\n", first + 1)
    return len(data) if second < 0 else second + 1


def read_source(full):
    """The text of a source file (decode_source); raises OSError or SourceNotDecoded."""
    descriptor = os.open(full, os.O_RDONLY)
    try:
        chunks = []
        while chunk := os.read(descriptor, 1 << 20):
            chunks.append(chunk)
    finally:
        os.close(descriptor)
    return decode_source(b"".join(chunks))


def read_sources(root, paths):
    """(text by path, SourceNotDecoded by path) of the project files; a file that cannot be
    read is among the second."""
    folder = os.path.join(root, "")
    texts, failures = {}, {}
    for path in paths:
        try:
            texts[path] = read_source(folder + path)
        except SourceNotDecoded as failure:
            failures[path] = failure
        except OSError as error:
            failures[path] = SourceNotDecoded(1, 0, f"cannot read the source: {error.strerror}",
                                              lasting=False)
    return texts, failures
