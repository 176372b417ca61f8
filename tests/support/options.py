"""The command line as segchain reads it: the test level, the marker mode,
how the segments are joined and the tolerance that a list of its words
sets.

Every word that begins with "-" or "/" is an option: its next character is
the letter (either case) and the rest is the value, joined to the letter.
Each "t", "m" or "f" option sets its setting anew, so the last one counts;
"r", "j" and "k" switch theirs on, whatever their value; other letters
leave all alone. The words are taken as segchain sees them
after the expansion of wildcard arguments, which is not done here.
"""

SPACE = " \t\n\v\f\r"
DIGITS = "0123456789"

# Marker modes, as the chain's trace lines show them.
MARKER_NEGATIVE, MARKER_OFF, MARKER_ON = -1, 0, 1


def _options(words, letter):
    """The values of the options of `letter` (a small letter), in order."""
    for word in words:
        if len(word) >= 2 and word[0] in "-/" and word[1] in (letter, letter.upper()):
            yield word[2:]


def test_level(words):
    """The test level, 0 to 6: the first character of the last "t" option's
    value when that is a digit 1 to 6, else 0 (also without a "t" option)."""
    level = 0
    for value in _options(words, "t"):
        first = value[:1]
        level = int(first) if first and first in "123456" else 0
    return level


def marker_mode(words):
    """The marker mode of the last "m" option (off without one). Its value is
    read as a whole number of any length: white space, a sign, the digits
    up to the first other character. Odd and positive is on, odd and
    negative is negative, anything else (even, no digits) is off."""
    mode = MARKER_OFF
    for value in _options(words, "m"):
        value = value.lstrip(SPACE)
        negative = value[:1] == "-"
        if value[:1] in ("-", "+"):
            value = value[1:]
        digits = ""
        for c in value:
            if c not in DIGITS:
                break
            digits += c
        if not digits or int(digits[-1]) % 2 == 0:
            mode = MARKER_OFF
        else:
            mode = MARKER_NEGATIVE if negative else MARKER_ON
    return mode


def writes_marker_line(words):
    """Whether the chain is written behind a "pl" marker line."""
    return marker_mode(words) == MARKER_ON


def _given(words, letter):
    return any(True for _ in _options(words, letter))


def joins_by_route(words):
    """Whether the order comes from the geometry: "r" or "j"."""
    return _given(words, "r") or _given(words, "j")


def touching_only(words):
    """Whether only touching segments are joined, in several chains: "j"."""
    return _given(words, "j")


def closes_chains(words):
    """Whether each chain ends where it began: "k"."""
    return _given(words, "k")


def tolerance(words):
    """The distance within which ends meet: the last "f" option's value
    when it is a decimal number above 0 (the whole value), else 0."""
    distance = 0.0
    for value in _options(words, "f"):
        try:
            d = float(value)
        except ValueError:
            d = 0.0
        ok = d > 0 and d != float("inf") and value.strip() == value and not value.startswith("+")
        distance = d if ok else 0.0
    return distance
