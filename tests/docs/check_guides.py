#!/usr/bin/env python3
"""Checks the users' guides docs/guide.en.md and docs/README.ja.md.

- The worked example: each guide holds the selection (the indented block
  that begins "lg0" and has no decimals) and the two results (the indented
  blocks that begin "lg0" and have decimals, one with the marker line "pl"
  and one without). The selection is written as JWC_TEMP.TXT with CR LF
  into a scratch folder, the program is run there with no option and with
  /m1, and the files must equal the results, byte for byte, with CR LF.
- Both guides give the same example, and the same message texts.
- The guides are for Windows users: no shell or build commands, and no
  line wider than 78 columns (a wide character counting two), so that
  Notepad shows them without word wrap.

Usage: python3 -m tests.docs.check_guides --program PATH [--launcher PATH] [--source DIR]
"""

from __future__ import annotations

import argparse
import os
import re
import sys
import unicodedata

from tests.support import scratch
from tests.support.names import EXCHANGE, QUOTED_MESSAGE

GUIDES = ("docs/guide.en.md", "docs/README.ja.md")
# Words of the developers' tools that a Windows user's guide has no use for.
DEVELOPER_WORDS = ("bash", "cmake", "cpack", "python", "scripts/", "build/")
WIDTH = 78


def columns(line: str) -> int:
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def indented_blocks(text: str) -> list[list[str]]:
    """The blocks of lines indented by four blanks, with the indent removed."""
    blocks, block = [], []
    for line in text.split("\n") + [""]:
        if line.startswith("    "):
            block.append(line[4:])
        else:
            if block:
                blocks.append(block)
            block = []
    return blocks


def example(text: str) -> tuple[list[str], list[str], list[str]]:
    """The selection, the plain result and the result with the marker line."""
    lg0 = [b for b in indented_blocks(text) if b[0] == "lg0"]
    selections = [b for b in lg0 if not any(".000" in line for line in b)]
    plain = [b for b in lg0 if b not in selections and "pl" not in b]
    marked = [b for b in lg0 if b not in selections and "pl" in b]
    if (len(selections), len(plain), len(marked)) != (1, 1, 1):
        raise ValueError(f"expected one selection and two results, found "
                         f"{len(selections)}, {len(plain)} and {len(marked)}")
    return selections[0], plain[0], marked[0]


def crlf(lines: list[str]) -> bytes:
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def run(program: list[str], selection: bytes, args: list[str]) -> tuple[int, bytes, list[str]]:
    env = dict(os.environ, WINEDEBUG="-all")
    outcome = scratch.run_scratch(program + args, {EXCHANGE: selection}, env=env)
    return outcome.status, outcome.files.get(EXCHANGE), sorted(outcome.files)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", required=True, help="segchain to run")
    ap.add_argument("--launcher", help="runs the program (e.g. wine)")
    ap.add_argument("--source", default=os.path.join(os.path.dirname(__file__), "..", ".."),
                    help="the repository (default: the one holding this script)")
    a = ap.parse_args()
    program = scratch.command(a.program, a.launcher or "")

    problems, examples, messages = [], {}, {}
    for guide in GUIDES:
        with open(os.path.join(a.source, guide), encoding="utf-8") as f:
            text = f.read()
        lower = text.lower()
        for word in DEVELOPER_WORDS:
            if word in lower:
                problems.append(f"{guide}: names {word!r}, a developers' tool")
        for number, line in enumerate(text.split("\n"), 1):
            if columns(line) > WIDTH:
                problems.append(f"{guide}:{number}: {columns(line)} columns wide, more than {WIDTH}")
        messages[guide] = sorted(set(QUOTED_MESSAGE.findall(text)))
        try:
            examples[guide] = selection, plain, marked = example(text)
        except ValueError as e:
            problems.append(f"{guide}: worked example: {e}")
            continue
        for args, want in (([], plain), (["/m1"], marked)):
            status, got, left = run(program, crlf(selection), args)
            shown = " ".join(["segchain.exe"] + args)
            if status != 0:
                problems.append(f"{guide}: {shown} on the example ends with {status}")
            if got != crlf(want):
                problems.append(f"{guide}: {shown} on the example gives {got!r}, "
                                f"the guide says {crlf(want)!r}")
            if left != ["JWC_TEMP.TXT"]:
                problems.append(f"{guide}: {shown} on the example leaves {left}")
    if len(examples) == len(GUIDES) and len(set(map(str, examples.values()))) != 1:
        problems.append("the guides give different worked examples")
    if len(set(map(str, messages.values()))) != 1:
        problems.append(f"the guides quote different messages: {messages}")
    if not messages[GUIDES[0]]:
        problems.append(f"{GUIDES[0]} quotes no message")

    for p in problems:
        print(f"FAIL {p}")
    print(f"guides: {'FAILED' if problems else 'ok'} ({len(GUIDES)} guides, "
          f"{len(messages[GUIDES[0]])} messages)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
