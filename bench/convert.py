"""The same conversion in Python, as a peer: it reads all of its input."""
import sys

words = sys.stdin.buffer.read().split(maxsplit=2)
numeral = words[1] if len(words) > 1 else b"0"
# int() refuses more than 4300 digits and takes quadratic time on them; the
# leading zeros carry no value.
m = int(numeral.lstrip(b"+-").lstrip(b"0") or b"0")
r = m // 10**6
for d in (10**5, 10**4, 10**3, 10**2, 10, 1):
    r = 2 * r + m % (10 * d) // d
print(-r if numeral.startswith(b"-") else r, end="")
