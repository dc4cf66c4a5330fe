"""cache_encode_record and cache_decode_record against the independent model of the format."""

import hashlib
import random
import sys
import unittest
import zlib

import record_model as model
import tovra._native as native

NO_LIMIT = 2**64 - 1
NOT_CANONICAL = "Cache records require a nonempty kind and canonical payload."
TOO_LARGE = "Cache record exceeds the decoded size limit."

# One sample of every class of character the writer treats differently.
CHARACTER_CLASSES = [
    '"', "\\", "/", "\b", "\t", "\n", "\f", "\r", "\x00", "\x0b", "\x1f", " ", "~", "\x7f",
    "\x80", "\u00e9", "\u2028", "\ufeff", "\uffff", "\U0001f600", "\U00010000", "\U0010ffff",
]


def random_text(rng):
    return "".join(rng.choice(CHARACTER_CLASSES + ["a", "Z", "0"]) for _ in range(rng.randrange(12)))


def random_integer(rng):
    return rng.choice([
        0, 1, -1, rng.randrange(-1000, 1000), 2**63 - 1, -(2**63), 2**64 - 1,
        rng.randrange(-(2**63), 2**64),
    ])


def random_payload(rng, depth=0):
    kinds = ["none", "bool", "int", "str", "list", "dict"] if depth < 4 else ["int", "str"]
    kind = rng.choice(kinds)
    if kind == "none":
        return None
    if kind == "bool":
        return rng.random() < 0.5
    if kind == "int":
        return random_integer(rng)
    if kind == "str":
        return random_text(rng)
    if kind == "list":
        return [random_payload(rng, depth + 1) for _ in range(rng.randrange(6))]
    return {random_text(rng): random_payload(rng, depth + 1) for _ in range(rng.randrange(6))}


def encode(payload, validated=False, kind="k", limit=NO_LIMIT):
    return native.cache_encode_record(kind, payload, validated, limit)


def decode(data, kind="k", limit=NO_LIMIT):
    return native.cache_decode_record(data, kind, limit)


def payload_for_document_size(size):
    """A str payload whose document is `size` bytes long."""
    return "x" * (size - len(model.document("k", "")))


class EncodingMatchesTheModel(unittest.TestCase):
    def test_generated_payloads(self):
        rng = random.Random(8)
        for case in range(600):
            payload = random_payload(rng)
            if case % 3 == 0:  # push a third of them across the compression threshold
                payload = [payload, "p" * rng.randrange(300, 900)]
            for validated in (False, True):
                with self.subTest(case=case, validated=validated):
                    data = encode(payload, validated)
                    self.assertEqual(data, model.blob("k", payload, validated))
                    self.assertEqual(decode(data), model.decode(data, "k", NO_LIMIT))

    def test_every_character_class(self):
        for character in CHARACTER_CLASSES:
            with self.subTest(character=hex(ord(character))):
                payload = {character: character * 3}
                self.assertEqual(encode(payload), model.blob("k", payload))
                self.assertEqual(decode(encode(payload))[1], payload)
        self.assertIn(b'"\\u00e9"', encode("\u00e9"))
        self.assertIn(b'"\\ud83d\\ude00"', encode("\U0001f600"))
        self.assertIn(b'"/"', encode("/"))

    def test_compression_threshold(self):
        for size in (510, 511, 512, 513):
            with self.subTest(size=size):
                payload = payload_for_document_size(size)
                data = encode(payload)
                self.assertEqual(data, model.blob("k", payload))
                self.assertEqual(data.startswith(model.MARKER), size >= 512)
                self.assertEqual(decode(data), ("k", payload, hashlib.sha256(data).hexdigest()))
        # Plain bytes of 512 and a compressed document of 511 are no record.
        self.assertIsNone(decode(model.document("k", payload_for_document_size(512))))
        short = model.document("k", payload_for_document_size(511))
        self.assertIsNone(decode(model.MARKER + zlib.compress(short, 1)))

    def test_integers(self):
        for number in (0, -1, 2**63 - 1, -(2**63), 2**64 - 1):
            with self.subTest(number=number):
                self.assertEqual(decode(encode(number))[1], number)
        # Written as digits, but the reader takes them for floating-point numbers.
        for number in (2**64, -(2**63) - 1, 10**100):
            with self.subTest(number=number):
                data = encode(number)
                self.assertEqual(data, model.blob("k", number))
                self.assertIsNone(decode(data))
        self.assertEqual(encode(True), model.blob("k", True))
        self.assertIn(b'"payload":true', encode(True))

    def test_int_subclasses_are_written_with_their_own_digits(self):
        class Odd(int):
            def __str__(self):
                return '1,"z":2'

            __repr__ = __str__

        payload = {"a": Odd(5), "b": Odd(2**70)}
        data = encode(payload)
        self.assertEqual(data, model.document("k", {"a": 5, "b": 2**70}))
        self.assertEqual(decode(encode({"a": Odd(5)}))[1], {"a": 5})

    def test_key_order(self):
        payload = {"b": 1, "a": {"y": 2, "x": 3}}
        self.assertIn(b'{"a":{"x":3,"y":2},"b":1}', encode(payload, validated=False))
        unsorted = encode(payload, validated=True)
        self.assertIn(b'{"b":1,"a":{"y":2,"x":3}}', unsorted)
        decoded = decode(unsorted)[1]
        self.assertEqual(list(decoded), ["b", "a"])
        self.assertEqual(encode(decoded, validated=True), unsorted)

    def test_subclasses_of_containers_and_str(self):
        class Text(str):
            pass

        class Items(list):
            pass

        class Mapping(dict):
            pass

        payload = Mapping({Text("k"): Items([Text("v")])})
        self.assertEqual(encode(payload), model.blob("k", {"k": ["v"]}))


class EncodingErrors(unittest.TestCase):
    def test_payloads_without_canonical_form(self):
        nested = []
        for _ in range(100_000):
            nested = [nested]
        looped = []
        looped.append(looped)
        for payload in (1.5, (1,), {1}, b"x", {1: "a"}, {"a": [float("nan")]}, object(),
                        nested, looped):
            with self.subTest(payload=type(payload).__name__):
                with self.assertRaises(ValueError) as caught:
                    encode(payload)
                self.assertEqual(str(caught.exception), NOT_CANONICAL)
        with self.assertRaises(ValueError) as caught:
            encode(1, kind="")
        self.assertEqual(str(caught.exception), NOT_CANONICAL)

    def test_depth_bound(self):
        deepest = []
        for _ in range(model.MAXIMUM_DEPTH - 2):
            deepest = [deepest]
        self.assertEqual(decode(encode(deepest))[1], deepest)
        with self.assertRaises(ValueError):
            encode([deepest])

    def test_python_errors_pass_through(self):
        with self.assertRaises(UnicodeEncodeError):
            encode({"a": "\ud800"})
        with self.assertRaises(UnicodeEncodeError):
            encode("\udfff", kind="k")

    def test_size_limit(self):
        for size in (100, 600):
            payload = payload_for_document_size(size)
            with self.subTest(size=size):
                data = encode(payload, limit=size)
                self.assertIsNotNone(decode(data, limit=size))
                self.assertIsNone(decode(data, limit=size - 1))
                with self.assertRaises(ValueError) as caught:
                    encode(payload, limit=size - 1)
                self.assertEqual(str(caught.exception), TOO_LARGE)

    def test_argument_conversion(self):
        cases = [
            (lambda: native.cache_encode_record(1, None, False, 1), TypeError, "kind"),
            (lambda: native.cache_encode_record("k", None, 1, 1), TypeError,
             "payload_is_validated"),
            (lambda: native.cache_encode_record("k", None, False, -1), OverflowError,
             "maximum_decoded_bytes"),
            (lambda: native.cache_encode_record("k", None, False, 2**64), OverflowError,
             "maximum_decoded_bytes"),
            (lambda: native.cache_decode_record("text", "k", 1), TypeError, "data"),
            (lambda: native.cache_decode_record(b"", None, 1), TypeError, "expected_kind"),
            (lambda: native.cache_decode_record([256], "k", 1), OverflowError, "data"),
        ]
        for call, error, parameter in cases:
            with self.subTest(parameter=parameter, error=error.__name__):
                with self.assertRaises(error) as caught:
                    call()
                self.assertEqual(caught.exception.__notes__, [f"while processing '{parameter}'"])
        self.assertEqual(
            native.cache_encode_record(payload=None, kind="k", maximum_decoded_bytes=100,
                                       payload_is_validated=True),
            model.blob("k", None))


class DecodingMatchesTheModel(unittest.TestCase):
    def test_spelling_variants(self):
        cases = [
            b'{"kind":"k","payload":"\xc3\xa9","schema_version":4}',
            b'{"kind":"k","payload":"\\u00E9","schema_version":4}',
            b'{"kind":"k","payload":"\\/","schema_version":4}',
            b'{"kind":"k","payload":1,"schema_version":3}',
            b'{"kind":"k","payload":1,"schema_version":4.0}',
            b'{"kind":"k","payload":1,"schema_version":"4"}',
            b'{"kind":"k","payload":1,"schema_version":4,"x":1}',
            b'{"kind":"k","payload":{"a":1,"a":1},"schema_version":4}',
            b'{"kind":"k","payload":NaN,"schema_version":4}',
            b'{"kind":"k","payload":"\\ud800","schema_version":4}',
            b'{"kind":"k","payload":-0,"schema_version":4}',
            b'{"kind":"k","payload":{"b":1,"a":2},"schema_version":4}',
            b'{"kind":"k","payload":[1,2],"schema_version":4}',
        ]
        for data in cases:
            with self.subTest(data=data):
                self.assertEqual(decode(data), model.decode(data, "k", NO_LIMIT))
        self.assertIsNotNone(decode(cases[-1]))
        self.assertIsNotNone(decode(cases[-2]))
        self.assertIsNone(decode(cases[-1], kind="j"))
        self.assertIsNone(decode(b'{"kind":"","payload":1,"schema_version":4}', kind=""))

    def test_long_texts_come_back_whole(self):
        # Long texts are built in one str at the width of their widest character, decoded in
        # pieces of about a megabyte side by side: wide characters first, last, alone or
        # everywhere, megabytes that end among characters of several bytes, every width below the
        # widest, and texts that stay narrow.
        long = "x" * (1 << 20)
        cases = [long, long + "\u00e9", "\U000e0100" + long, long + "\x00\ud7ff\U0010ffff" + long,
                 ("ab\U0001f600" * 300_000), ("abc\u00e9" * 2000) + long, "\u20ac" * (1 << 19),
                 long + "\U0001f600", "\u0100" + long, long + "\u0100", "\u00ff" + long,
                 "x" * ((4 << 20) - 16) + "\u20ac" * 16 + long,
                 "x" * ((4 << 20) - 16) + "\U0001f600" * 12 + long,
                 "\U0010ffff" * (1 << 18) + "\x7f", "\u00e9\u0101\U00010000" * (1 << 18),
                 "x" * 1_000_000 + "\U0001f600\u00e9xx" * 130_000 + "x"]
        for text in cases:
            with self.subTest(length=len(text), widest=hex(max(map(ord, text)))):
                payload = {"t": text, "u": [text[:3], text]}
                # Written in pieces side by side and compressed by our own encoder, the blob is
                # still exactly Python's json and zlib.
                data = encode(payload)
                self.assertEqual(data, model.blob("k", payload))
                _, decoded, _ = decode(data)
                self.assertEqual(decoded, payload)
                self.assertIs(type(decoded["t"]), str)
                # The str holds each character in as few bytes as Python itself would (a new str,
                # without the UTF-8 form that encoding cached in `text`).
                self.assertEqual(sys.getsizeof(decoded["t"]),
                                 sys.getsizeof(text.encode("utf-8").decode("utf-8")))

    def test_damaged_blobs(self):
        rng = random.Random(80)
        seeds = [encode(random_payload(rng)) for _ in range(40)]
        seeds += [encode([random_payload(rng), "p" * 700]) for _ in range(20)]
        significant = b'{}[],:"\\ 0123456789-+.eEtrufalsn\x00\xc3\xff'
        disagreements = []
        for _ in range(20_000):
            data = bytearray(rng.choice(seeds))
            for _ in range(rng.randrange(1, 4)):
                where = rng.randrange(len(data))
                action = rng.randrange(4)
                if action == 0:
                    data[where] = rng.choice(significant)
                elif action == 1:
                    del data[where]
                elif action == 2:
                    data.insert(where, rng.choice(significant))
                else:
                    data[where] ^= 1 << rng.randrange(8)
            limit = rng.choice([NO_LIMIT, len(data), 600])
            if decode(bytes(data), limit=limit) != model.decode(bytes(data), "k", limit):
                disagreements.append(bytes(data))
        self.assertEqual(disagreements[:5], [])

    def test_hostile_blobs_are_misses(self):
        brackets = b'{"kind":"k","payload":' + b"[" * 1_000_000
        self.assertIsNone(decode(brackets))
        self.assertIsNone(decode(model.MARKER + zlib.compress(brackets, 1)))
        bomb = model.MARKER + zlib.compress(b" " * 50_000_000, 1)
        self.assertIsNone(decode(bomb, limit=1 << 20))
        data = encode(payload_for_document_size(3000))
        self.assertIsNone(decode(data + b"\x00"))
        self.assertIsNone(decode(data[:-1]))
        self.assertIsNone(decode(bytearray(data)[:20]))
        self.assertEqual(decode(bytearray(data)), decode(data))
        self.assertEqual(decode(memoryview(data)), decode(data))


if __name__ == "__main__":
    unittest.main()
