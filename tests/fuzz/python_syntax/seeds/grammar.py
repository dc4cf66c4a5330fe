# A little of every construct, as a starting point for the fuzzer.
from __future__ import annotations
import os.path as p, sys
from .a import (b as c, d,)
from ... import *

@decorator(arg)
@other.attr[0]
async def function[T: int = str, *Ts, **P](a, /, b: int = 1, *args: *Ts, c, d=2, **kw) -> T:
    global g
    nonlocal n
    x = y = [i async for i in z if i] + {k: v for k, v in w} | {s for s in t}
    x += (yield from gen)
    del x[1:2, ::3], x.y
    assert x, "message"
    async with a as (b, c), d:
        await e
    async for i in j:
        break
    else:
        continue
    return lambda q, *r, s=1, **t: (q if r else s)

class C(Base, metaclass=M):
    attr: int = 0
    type Alias[K] = dict[K, list[K]]

    def method(self):
        try:
            raise E from cause
        except* (A, B) as group:
            pass
        try:
            pass
        except A, B:
            pass
        finally:
            pass
        while not x and y or z < w <= v is not u not in s:
            x = -~+x ** 2 @ m // 3 % 4 << 5 >> 6 & 7 ^ 8
        with (open(a) as f, open(b) as g):
            print(f"{x!r:>{width}.{precision}} {y=} {{}}", t"{z}", rb'\x00', '\N{BULLET}', 0x_1f, 1.5e-3j)
        match command.split():
            case [action, *rest] if rest:
                pass
            case {"key": value, **others} | Point(x=0, y=_) as point:
                pass
            case -1 | 1 + 2j | "a" "b" | None | (a, b) | C.D:
                pass
            case _:
                pass
        if a:
            pass
        elif b:
            pass
        else:
            pass
