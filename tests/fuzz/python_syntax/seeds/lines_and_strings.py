x = "a" 'b' r"\d" b"\x00" """
triple
""" f"{x!r:>{w}.{p}}" f"{x=}" f'{"nested"}' t"{y}"
if x:
	pass
elif y:  # comment
    z = (1 +
         2) \
        + 3
