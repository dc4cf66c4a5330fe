"""An independent model of the record format, built from Python's json, zlib and hashlib only.

The native codec must produce and accept exactly what this model produces and accepts.
"""

import hashlib
import json
import zlib

MARKER = b"tovra-zlib-v1\0"
THRESHOLD = 512
# The deepest nesting of lists and objects in a whole document that a record may hold.
MAXIMUM_DEPTH = 512
SIGNED_MIN = -(2**63)
UNSIGNED_MAX = 2**64 - 1


def dumps(value, sort_keys):
    return json.dumps(value, ensure_ascii=True, separators=(",", ":"), sort_keys=sort_keys)


def document(kind, payload, sort_keys=True):
    text = '{"kind":' + dumps(kind, False) + ',"payload":' + dumps(payload, sort_keys)
    return (text + ',"schema_version":4}').encode("ascii")


def frame(doc):
    return doc if len(doc) < THRESHOLD else MARKER + zlib.compress(doc, 1)


def blob(kind, payload, validated=False):
    return frame(document(kind, payload, sort_keys=not validated))


def fingerprint(data):
    return hashlib.sha256(data).hexdigest()


class _Refused(Exception):
    pass


def _refuse(*_):
    raise _Refused()


def _members(pairs):
    keys = [key for key, _ in pairs]
    if len(set(keys)) != len(keys):
        raise _Refused()
    return dict(pairs)


def _check(value, depth):
    """Refuses what the record reader does not keep: deep nesting, integers beyond 64 bits and
    strings that have no UTF-8 form."""
    if isinstance(value, (list, dict)):
        if depth > MAXIMUM_DEPTH:
            raise _Refused()
        children = value.values() if isinstance(value, dict) else value
        for key in value if isinstance(value, dict) else ():
            _check(key, depth)
        for child in children:
            _check(child, depth + 1)
    elif isinstance(value, bool) or value is None:
        pass
    elif isinstance(value, int):
        if not SIGNED_MIN <= value <= UNSIGNED_MAX:
            raise _Refused()
    elif isinstance(value, str):
        value.encode("utf-8")


def _stored_document(data, limit):
    if data[: len(MARKER)] == MARKER:
        inflater = zlib.decompressobj()
        try:
            # No bound for the largest limit; a bound of 0 means none to zlib as well.
            doc = inflater.decompress(data[len(MARKER):], 0 if limit >= 2**63 - 1 else limit + 1)
        except zlib.error:
            return None
        if len(doc) > limit or not inflater.eof or inflater.unused_data or inflater.unconsumed_tail:
            return None
        return doc
    return data if len(data) <= limit else None


def decode(data, expected_kind, limit):
    """None, or (kind, payload, fingerprint) as cache_decode_record answers."""
    data = bytes(data)
    doc = _stored_document(data, limit)
    if doc is None:
        return None
    try:
        top = json.loads(doc.decode("utf-8"), object_pairs_hook=_members,
                         parse_float=_refuse, parse_constant=_refuse)
        _check(top, 1)
    except (_Refused, ValueError, RecursionError):
        return None
    if not isinstance(top, dict) or sorted(top) != ["kind", "payload", "schema_version"]:
        return None
    kind, version = top["kind"], top["schema_version"]
    if not isinstance(kind, str) or kind == "" or kind != expected_kind:
        return None
    if type(version) is not int or version != 4:
        return None
    if blob(kind, top["payload"], validated=True) != data:
        return None
    return (kind, top["payload"], fingerprint(data))
