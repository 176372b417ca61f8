#!/usr/bin/env python3
"""Checks the users' guides docs/guide.en.md and docs/README.ja.md.

- The claims: every fact that the guides tell about what segchain does is
  listed in CLAIMS with the words that each guide tells it in and a run of
  the program that shows it. Each guide must hold those words (blanks and
  line ends aside), and each run must show the fact; a claim that a guide
  drops or words anew fails here until its entry follows.
- The failures: each message that a guide names with an exit code must go
  with that status in the table of failure messages, and each guide names
  every message with every status that can go with it. The refusal record
  that the guides quote is the one the program writes.
- The worked example: each guide holds the selection (the indented block
  that begins "lg0" and has no decimals) and the two results (the indented
  blocks that begin "lg0" and have decimals, one with the marker line "pl"
  and one without). The selection is written as JWC_TEMP.TXT with CR LF
  into a scratch folder, the program is run there with no option and with
  /m1, and the files must equal the results, byte for byte, with CR LF.
  Both guides give the same example, and the same message texts.
- The command files: each guide names every command file of the table
  (commands/command-files.txt, the files the archives hold), shows no
  command line ("segchain.exe" and its options) that no command file
  holds, and shows a command file's lines (the indented block that begins
  "REM ") exactly as that file has them. Neither speaks of a command line
  to type in (no "command line" outside `code`, no コマンドライン).
- The guides are for Windows users: no shell or build commands; no line
  wider than 78 columns (a wide character counting two), so that Notepad
  shows them without word wrap; no `code` cut across two lines. In the
  Japanese guide no line begins with a character that may not begin one
  (a small kana, the long-vowel mark, 、 。 and closing brackets), none ends
  with an opening bracket, and no word of katakana is cut across two lines.
  It speaks as the CAD program's users do: 外部変形, 線, つなぎ線, 曲線,
  「戻る」, and never ホスト, チェーン, レコード, マーカーモード,
  外部コマンド, 線分, ポリライン or 「元に戻す」; the English guide never
  says "host".

Usage: python3 -m tests.docs.check_guides --program PATH [--launcher PATH] [--source DIR]
"""

from __future__ import annotations

import argparse
import os
import re
import sys
import unicodedata
from dataclasses import dataclass
from typing import Callable

from tests.support import alignment, command_files, invariant, records, route, scratch
from tests.support.names import EXCHANGE, FAILURE_MESSAGES, QUOTED_MESSAGE, WORK

ENGLISH, JAPANESE = "docs/guide.en.md", "docs/README.ja.md"
GUIDES = (ENGLISH, JAPANESE)
# Words of the developers' tools that a Windows user's guide has no use for.
DEVELOPER_WORDS = ("bash", "cmake", "cpack", "python", "scripts/", "build/")
WIDTH = 78
# Characters that Japanese line breaking keeps from the start of a line,
# and those it keeps from the end of one.
NO_LINE_START = set("ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
                    "ー、。，．・：；？！）」』】〕〉》ゝゞヽヾ々")
NO_LINE_END = set("（「『【〔〈《")
# A failure as a guide names it: the message, then its exit code.
NAMED_FAILURE = {
    ENGLISH: re.compile(r"`(Cannot [^`]+)` and exit code (-?[0-9]+)"),
    JAPANESE: re.compile(r"`(Cannot [^`]+)` と終了コード (-?[0-9]+)"),
}
QUOTED_REFUSAL = re.compile(r"`(he  [^`]+)`")
# Words that the CAD program's users do not use, in each guide.
UNUSED_WORDS = {
    ENGLISH: (re.compile(r"\bhosts?\b", re.IGNORECASE),),
    JAPANESE: tuple(re.compile(re.escape(w)) for w in (
        "ホスト", "チェーン", "レコード", "マーカーモード", "外部コマンド", "線分", "ポリライン",
        "「元に戻す」", "コマンドライン")),
}
COMMAND_LINE_WORDS = re.compile(r"command[ -]line", re.IGNORECASE)
CODE = re.compile(r"`[^`\n]*`")


def columns(line: str) -> int:
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def squeezed(text: str) -> str:
    """The text without blanks and line ends, so that words are found
    however the lines are wrapped."""
    return re.sub(r"\s+", "", text)


# --------------------------------------------------------------- running

class Program:
    """segchain run in a scratch folder as the host runs it."""

    def __init__(self, command: list[str]):
        self.command = command
        self.env = dict(os.environ, WINEDEBUG="-all")

    def run(self, selection: bytes, args=()) -> scratch.Outcome:
        return scratch.run_scratch(self.command + list(args), {EXCHANGE: selection}, env=self.env)

    def result(self, selection: bytes, args=()) -> bytes:
        """What the host reads back after a run that must go well."""
        outcome = self.run(selection, args)
        if outcome.status != 0 or outcome.stderr:
            raise AssertionError(f"{' '.join(args) or 'no option'} ended with {outcome.status}, "
                                 f"{outcome.stderr!r}")
        return outcome.files[EXCHANGE]


def crlf(lines) -> bytes:
    """Lines (text) as an exchange file."""
    return "".join(line + "\r\n" for line in lines).encode("cp932")


def segments(result: bytes) -> list[tuple]:
    return [r.segment for r in records.segment_records(result)]


def lines(result: bytes) -> list[bytes]:
    return result.split(b"\r\n")


def before_closing(result: bytes) -> list[bytes]:
    """The result's records up to the closing "#" (the last one, which the
    trailer follows)."""
    out = lines(result)
    return out[:len(out) - 1 - out[::-1].index(b"#")]


def sample(source: str, name: str) -> bytes:
    with open(os.path.join(source, "samples", name), "rb") as f:
        return f.read()


def expect(condition: bool, problem: str) -> list[str]:
    return [] if condition else [problem]


# A selection with texts and circles on layers and colours of their own
# before, among and after its lines.
OTHERS_ON_THEIR_OWN = ["ly4", "lc6", 'tx 5 5 "before"', "ly2", "lc3", " 0 0 10 0",
                       "ly7", "lc8", "ci 20 20 2", 'tx 6 6 "among"', "ly2", "lc3",
                       " 10 0 10 10", "lt3", 'tx 7 7 "after"']
ROUTE_MODES = (["/r"], ["/j", "/m1"], ["/r", "/k"])


def others_keep_their_own(p: Program, _source: str) -> list[str]:
    selection = crlf(OTHERS_ON_THEIR_OWN)
    problems = []
    for args in ROUTE_MODES:
        result = p.result(selection, args)
        problems += [f"with {args}: {problem}"
                     for problem in invariant.route_attributes(selection, result)]
    return problems


def attributes_only_where_they_differ(p: Program, _source: str) -> list[str]:
    # The text after the chain is on the chain's layer and colour already:
    # only its line type is written before it.
    selection = crlf(["ly2", "lc3", " 0 0 10 0", " 10 0 10 10", "lt3", 'tx 7 7 "after"'])
    head = before_closing(p.result(selection, ["/r"]))
    text = head.index(b'tx 7 7 "after"')
    return expect(head[text - 1] == b"lt3 " and head[text - 2].startswith(b" "),
                  f"with /r the records before the text are {head[:text]}")


def no_lines_as_they_were(p: Program, _source: str) -> list[str]:
    selection = crlf(["ly5", "lc7", "lt2", 'tx 0 0 "a"', "ly3", "ci 1 1 1"])
    problems = []
    for args in (["/r"], ["/j"]):
        head = before_closing(p.result(selection, args))
        problems += expect(head == [b"ly5 ", b"lc7 ", b"lt2 ", b'tx 0 0 "a"', b"ly3 ",
                                    b"ci 1 1 1"],
                           f"with {args} a selection without lines comes back as {head}")
    return problems


# A plate of 100 by 60 with four fillets of radius 10, its records shuffled
# as a host may write them.
FILLETED_PLATE = [" 10 0 90 0", "ci 10 50 10 90 180 1 0", " 100 10 100 50",
                  "ci 90 10 10 270 360 1 0", " 90 60 10 60", "ci 90 50 10 0 90 1 0",
                  " 0 50 0 10", "ci 10 10 10 180 270 1 0"]


def arcs_walked(p: Program, _source: str) -> list[str]:
    selection = crlf(FILLETED_PLATE)
    problems = []
    for args in (["/r"], ["/r", "/k"], ["/r", "/m1"]):
        result = p.result(selection, args)
        found = records.bridges_of(selection, result)
        problems += expect(found == set() or found == [],
                           f"the filleted plate with {args}: bridging segments {found}")
        problems += [f"the filleted plate with {args}: {problem}"
                     for problem in route.arc_chain_problems(selection, args, result)]
    return problems


def arcs_touching_nothing_stay(p: Program, _source: str) -> list[str]:
    lone, circle = "ci 50 50 5 0 90 1 0", "ci 80 80 5"
    selection = crlf([lone, " 0 0 10 0", circle, " 10 0 10 10"])
    head = before_closing(p.result(selection, ["/r"]))
    shown = [r for r in head if r.startswith(b"ci")]
    first_line = next(k for k, r in enumerate(head) if r.startswith(b" "))
    return expect(shown == [lone.encode(), circle.encode()]
                  and head.index(lone.encode()) < first_line
                  and all(r.startswith(b" ") for r in head[first_line:first_line + 2]),
                  f"with /r the arc and the circle that touch no line come back as {head}")


def curve_broken_at_arcs(p: Program, _source: str) -> list[str]:
    result = p.result(crlf(FILLETED_PLATE), ["/r", "/m1"])
    head = before_closing(result)
    problems = []
    inside = False
    for r in head + [b"#"]:
        if r == b"pl":
            problems += expect(not inside, "a curve opened inside another")
            inside = True
        elif r == b"#":
            inside = False
        elif r.startswith(b"ci"):
            problems += expect(not inside, f"an arc inside a curve: {head}")
    empty = any(a == b"pl" and b == b"#" for a, b in zip(head, head[1:] + [b"#"]))
    return problems + expect(not empty, f"an empty curve: {head}")


def tolerance_moves_lines_only(p: Program, _source: str) -> list[str]:
    # The line's end lies 0.5 from the arc's end (10, 0): with /f1 the line
    # comes to the arc's end, and the arc is written as it was.
    arc = "ci 10 10 10 270 360 1 0"
    selection = crlf([" 0 0 9.5 0", arc, " 20 10 20 20"])
    result = p.result(selection, ["/r", "/f1"])
    written = segments(result)
    return (expect(arc.encode() in lines(result), f"with /r /f1 the arc is not as read: {result}")
            + expect(any(s[2:] == (10.0, 0.0) or s[:2] == (10.0, 0.0) for s in written),
                     f"with /r /f1 the line's end does not move onto the arc's end: {written}"))


# --------------------------------------------------------------- the claims

@dataclass
class Claim:
    fact: str                              # for the report
    words: dict[str, str]                  # each guide's words for it
    check: Callable[[Program, str], list[str]]   # (program, source) -> problems


def numbers_meet_as_numbers(p: Program, _source: str) -> list[str]:
    problems = []
    for selection in ([" 0 0 10 0", " 10.0 0 10 10"], [" 0 0 10 0", " -0 0 -5 0"]):
        got = segments(p.result(crlf(selection)))
        problems += expect(len(got) == 2, f"{selection}: {len(got)} segment records, not 2 "
                                          f"(a bridging segment where the ends meet)")
    return problems


def near_ends_apart_without_tolerance(p: Program, _source: str) -> list[str]:
    selection = crlf([" 0 0 10 0", " 10.001 0 20 0"])
    plain = segments(p.result(selection))
    tolerant = segments(p.result(selection, ["/f0.002"]))
    return (expect(len(plain) == 3 and plain[1] == (10.0, 0.0, 10.001, 0.0),
                   f"ends 0.001 apart give {plain}, not a short bridging segment")
            + expect(len(tolerant) == 2, f"with /f0.002 they give {tolerant}"))


def route_meets_written_alike(p: Program, _source: str) -> list[str]:
    # In a polyline block, where the chain turns no segment to reach its
    # nearer end: ends that do not meet take a bridge to the far one.
    selection = crlf(["pl", " 0 0 10 0", " 10 10 10.0000000000001 0", "#"])
    return (expect(len(segments(p.result(selection))) == 3,
                   "ends that differ past the 12th decimal meet without /r")
            + expect(len(segments(p.result(selection, ["/r"]))) == 2,
                     "ends that agree to 12 decimals do not meet with /r"))


def bridges(p: Program, selection: bytes, args=()) -> set | None:
    return records.bridges_of(selection, p.result(selection, args))


def route_fewest_bridges(p: Program, source: str) -> list[str]:
    problems = []
    for name in ("room.txt", "room-shuffled.txt"):
        selection = sample(source, name)
        want = route.arc_bridges_needed(route.arc_graph(selection), False)
        got = bridges(p, selection, ["/r"])
        problems += expect(got is not None and len(got) == want,
                           f"{name} with /r: {got} bridging segments, not the fewest ({want})")
    shuffled = bridges(p, sample(source, "room-shuffled.txt"))
    problems += expect(shuffled is not None and len(shuffled) > 3,
                       f"room-shuffled.txt without /r: {shuffled} bridging segments, "
                       f"not more than with /r")
    return problems


def sample_room(p: Program, source: str) -> list[str]:
    selection = sample(source, "room.txt")
    # Straight across the door's swing and the rounded corner, across the
    # window; the rectangle and the shelf are reached by bridges in both.
    swing, corner = {(1500.0, 900.0), (2400.0, 0.0)}, {(3600.0, 2400.0), (3300.0, 2700.0)}
    window = {(1200.0, 2700.0), (2000.0, 2700.0)}
    problems = []
    for args, count, across in (([], 5, [swing, corner, window]), (["/r"], 2, [])):
        result = p.result(selection, args)
        found = records.bridges_of(selection, result)
        written = segments(result)
        gaps = [{s[:2], s[2:]} for k, s in enumerate(written) if found and k in found]
        problems += expect(found is not None and len(found) == count,
                           f"the sample with {args}: {found} bridging segments, not {count}")
        problems += expect([g for g in (swing, corner, window) if g in gaps] == across,
                           f"the sample with {args}: the gaps bridged are {gaps}, "
                           f"not as the guides tell")
    return problems


def everything_on_first_layer(p: Program, _source: str) -> list[str]:
    selection = crlf(["ly2", "lc3", " 0 0 10 0", "ly5", "lc7", "ci 1 1 1", 'tx 1 1 "a"',
                      " 10 0 10 10"])
    head = before_closing(p.result(selection))
    attributes = [r for r in head if r[:2] in (b"ly", b"lc")]
    return expect(attributes == [b"ly2 ", b"lc3 "] and b"ci 1 1 1" in head
                  and b'tx 1 1 "a"' in head,
                  f"without options the records before the end are {head}")


def before_first_line_unset(p: Program, _source: str) -> list[str]:
    selection = crlf(["ly5", "lc7", 'tx 0 0 "a"', "ly2", " 0 0 10 0", " 10 0 10 10"])
    head = before_closing(p.result(selection))
    text = head.index(b'tx 0 0 "a"')
    return expect(not any(r[:2] in (b"ly", b"lc", b"lt") for r in head[:text])
                  and head[text + 1:text + 4] == [b"ly2 ", b"lc7 ", b"lt1 "],
                  f"without options the text before the first line comes back as {head}")


def no_lines_lose_attributes(p: Program, _source: str) -> list[str]:
    selection = crlf(["ly5", "lc7", "lt2", 'tx 0 0 "a"', "ly3", "ci 1 1 1"])
    head = before_closing(p.result(selection))
    return expect(head == [b'tx 0 0 "a"', b"ci 1 1 1"],
                  f"without options a selection without lines comes back as {head}")


def arcs_stay_in_file_order(p: Program, _source: str) -> list[str]:
    arc = "ci 10 10 10 270 360 1 0"   # a quarter from (10, 0) to (20, 10)
    selection = crlf([" 0 0 10 0", arc, " 20 10 20 20", "ci 50 50 5"])
    head = before_closing(p.result(selection))
    shown = [r if not r.startswith(b" ") else b"segment" for r in head if r[:2] not in
             (b"ly", b"lc", b"lt")]
    written = segments(p.result(selection))
    return (expect(shown == [arc.encode(), b"segment", b"segment", b"segment", b"ci 50 50 5"],
                   f"without options the arc and the circle come back as {head}")
            + expect(written[1] == (10.0, 0.0, 20.0, 10.0),
                     f"without options the lines beside the arc are joined by {written}, "
                     f"not a bridging line across it"))


def zero_length_removed(p: Program, _source: str) -> list[str]:
    selection = crlf([" 0 0 10 0", " 5 5 5 5", " 10 0 10 10"])
    return [f"with {args} a zero-length segment stays"
            for args in ([], ["/r"]) if len(segments(p.result(selection, args))) != 2]


def default_in_file_order(p: Program, _source: str) -> list[str]:
    selection = crlf([" 0 0 10 0", " 20 0 30 0", " 10 0 20 0"])
    chained = records.chained_segments(selection)
    plain = alignment.find_bridges(chained, segments(p.result(selection)))
    routed = bridges(p, selection, ["/r"])
    return (expect(plain is not None and len(plain) == 2,
                   f"without /r the segments are not taken in file order ({plain})")
            + expect(routed == set(), f"with /r the same segments need {routed} bridges"))


def outlines_apart(p: Program, _source: str) -> list[str]:
    selection = crlf([" 0 0 10 0", " 10 10 10 0", " 20 0 30 0", " 0 10 0 0", " 10 10 0 10",
                      " 30 0 30 10", " 50 50 60 60"])
    result = p.result(selection, ["/j", "/m1"])
    body = before_closing(result)
    blocks = body.count(b"pl")
    written = segments(result)
    return (expect(blocks == 3 and body.count(b"#") == 2,
                   f"/j /m1: {blocks} polyline blocks, not one for each of the 3 outlines")
            + expect(len(written) == 7, f"/j /m1: {len(written)} segment records for 7 segments"))


def closed(p: Program, _source: str) -> list[str]:
    problems = []
    open_path = crlf([" 0 0 10 0", " 10 0 10 10", " 20 20 30 30"])
    for args in (["/k"], ["/r", "/k"]):
        written = segments(p.result(open_path, args))
        problems += expect(written[-1][2:] == written[0][:2],
                           f"{args}: the chain ends at {written[-1][2:]}, not at its start")
    square = crlf([" 0 0 10 0", " 10 0 10 10", " 10 10 0 10", " 0 10 0 0"])
    for args in (["/k"], ["/r", "/k"]):
        problems += expect(len(segments(p.result(square, args))) == 4,
                           f"{args}: a closing bridge where the ends meet already")
    return problems


def tolerance_moves_ends(p: Program, _source: str) -> list[str]:
    selection = crlf([" 0 0 10 0", " 10.0005 0 20 0", " 20 0 20.0004 0"])
    problems = []
    for args in (["/f0.001"], ["/r", "/f0.001"]):
        written = segments(p.result(selection, args))
        problems += expect(len(written) == 2 and written[1][:2] == (10.0, 0.0),
                           f"{args}: {written}, not the end moved onto (10, 0) and the "
                           f"short segment removed")
    return problems


def bad_tolerance(p: Program, _source: str) -> list[str]:
    selection = crlf([" 0 0 10 0", " 10.0005 0 20 0"])
    exact = p.result(selection)
    problems = []
    for word in ("/f", "/f0", "/f-0.5", "/fx"):
        outcome = p.run(selection, [word])
        problems += expect((outcome.status, outcome.stderr.replace(b"\r\n", b"\n"),
                            outcome.files.get(EXCHANGE)) == (0, b"\n illegal Option.\n", exact),
                           f"{word}: status {outcome.status}, {outcome.stderr!r}, and a result "
                           f"{'as without it' if outcome.files.get(EXCHANGE) == exact else 'of its own'}")
    return problems


def test_levels(p: Program, _source: str) -> list[str]:
    selection = crlf([" 0 0 10 0", " 10 0 10 10"])
    problems = []
    for level in range(1, 7):
        outcome = p.run(selection, [f"/t{level}"])
        problems += expect(outcome.files.get(EXCHANGE) == selection and WORK in outcome.files,
                           f"/t{level} changed the drawing or left no work file")
        problems += expect(bool(outcome.stdout) == (level >= 2),
                           f"/t{level}: {len(outcome.stdout)} bytes on the console")
    return problems


def filler(lines_before: int) -> bytes:
    return b" 0 0 1 1\r\n" * lines_before


def long_lines(p: Program, _source: str) -> list[str]:
    problems = []
    cases = [(b"x" * 253, 0), (b"x" * 254, 1),
             (("表" * 126 + "x").encode("cp932"), 0), (("表" * 127).encode("cp932"), 1)]
    for last, status in cases:
        outcome = p.run(filler(49999) + last + b"\r\n")
        problems += expect(outcome.status == status,
                           f"49999 lines and one of {len(last)} bytes: status {outcome.status}")
    return problems


def silent_refusal(p: Program, _source: str) -> list[str]:
    selection = filler(50001)
    outcome = p.run(selection)
    return expect((outcome.status, outcome.stdout, outcome.stderr, outcome.files.get(EXCHANGE))
                  == (1, b"", b"", selection),
                  f"over 50000 lines: status {outcome.status}, console {outcome.stdout!r} "
                  f"{outcome.stderr!r}, the drawing {'kept' if outcome.files.get(EXCHANGE) == selection else 'changed'}")


def single_segment_unchanged(p: Program, _source: str) -> list[str]:
    written = segments(p.result(crlf([" 20 10 12 10"])))
    return expect(written == [(20.0, 10.0, 12.0, 10.0)], f"a single segment comes back as {written}")


def repeated_segment_turned(p: Program, _source: str) -> list[str]:
    written = segments(p.result(crlf([" 0 0 10 0", " 10 0 20 0", " 10 0 20 0"])))
    return expect(written[1:] == [(10.0, 0.0, 20.0, 0.0), (20.0, 0.0, 10.0, 0.0)],
                  f"a repeated segment comes back as {written}")


def help_touches_nothing(p: Program, _source: str) -> list[str]:
    selection = crlf([" 0 0 10 0"])
    outcome = p.run(selection, ["/t3", "/?", "/m1"])
    return expect(outcome.status == 0 and not outcome.stderr and outcome.files == {EXCHANGE: selection}
                  and outcome.stdout.startswith(b"segchain "),
                  f"/? beside other options: status {outcome.status}, files {sorted(outcome.files)}")


def other_records_by_route(p: Program, _source: str) -> list[str]:
    selection = crlf(['tx 0 0 "a"', " 0 0 10 0", "ci 1 1 1", " 10 0 10 10", 'tx 0 0 "b"'])
    body = [r for r in before_closing(p.result(selection, ["/r"])) if not r.startswith(b"l")]
    shown = [r if not r.startswith(b" ") else b"segment" for r in body]
    return expect(shown == [b'tx 0 0 "a"', b"segment", b"segment", b"ci 1 1 1", b'tx 0 0 "b"'],
                  f"with /r the records come back as {body}")


def other_records_in_file_order(p: Program, _source: str) -> list[str]:
    selection = crlf([" 0 0 10 0", "ci 1 1 1", " 10 0 10 10", 'tx 0 0 "b"', " 10 10 0 10"])
    body = [r for r in before_closing(p.result(selection)) if not r.startswith(b"l")]
    shown = [r if not r.startswith(b" ") else b"segment" for r in body]
    return expect(shown == [b"ci 1 1 1", b"segment", b"segment", b'tx 0 0 "b"', b"segment"],
                  f"without /r the records come back as {body}")


CLAIMS = [
    Claim("ends meet as numbers",
          {ENGLISH: "10 and 10.0 meet, and so do 0 and -0",
           JAPANESE: "10 と 10.0 は等しく、0 と -0 も等しい値です"}, numbers_meet_as_numbers),
    Claim("ends 0.001 apart do not meet without /f",
          {ENGLISH: "Ends that lie only 0.001 apart do not meet",
           JAPANESE: "0.001 だけ離れた端点は接していない"}, near_ends_apart_without_tolerance),
    Claim("route mode: ends that agree to 12 decimals meet",
          {ENGLISH: "With /r, ends also meet when they agree to 12 decimal places",
           JAPANESE: "/r では、小数点以下 12 桁まで同じ端点も接しているとみなします"},
          route_meets_written_alike),
    Claim("route mode: the fewest bridging segments in any order",
          {ENGLISH: "joined by as few bridging lines as any route can do with",
           JAPANESE: "できるだけ少なく、できるだけ短いつなぎ線で結びます"}, route_fewest_bridges),
    Claim("route modes: every other element keeps its own layer, colour and line type",
          {ENGLISH: "comes back on its own layer, in its own colour and line type",
           JAPANESE: "ほかの図形は、それぞれ元のレイヤ・線色・線種のまま戻ります"},
          others_keep_their_own),
    Claim("route modes: the attribute records written only where they differ",
          {ENGLISH: "records (only those that differ) just before it",
           JAPANESE: "（違うものだけ）"},
          attributes_only_where_they_differ),
    Claim("route modes: a selection without lines comes back as it was",
          {ENGLISH: "With /r or /j they keep their layers, colours and line types too",
           JAPANESE: "/r か /j を付けたときは、レイヤ・線色・線種も元のままです"},
          no_lines_as_they_were),
    Claim("route modes: an arc that meets the lines is walked, never bridged across",
          {ENGLISH: "is followed as part of the outline, never bridged across",
           JAPANESE: "輪郭の一部としてたどります。円弧の両端をつなぎ線で結ぶことはありません"},
          arcs_walked),
    Claim("route modes: circles and arcs that touch no line stay where they stand",
          {ENGLISH: "Circles, full ellipses and arcs that touch no line stay where they stand, "
                    "and no bridging line is drawn to them",
           JAPANESE: "円、楕円、どの線にもつながっていない円弧は、元の位置にそのまま残ります"},
          arcs_touching_nothing_stay),
    Claim("route modes with /m1: the curve is broken at each arc",
          {ENGLISH: "the curve is closed before the arc and a new one begins after it",
           JAPANESE: "曲線は円弧の前で終わり、円弧の後ろで新しい曲線が始まります"},
          curve_broken_at_arcs),
    Claim("/f moves line ends onto arc ends, never arc ends",
          {ENGLISH: "/f moves ends of lines onto the ends of arcs, never the ends of arcs",
           JAPANESE: "/f で動かすのは線の端点だけで、円弧の端点は動かしません"},
          tolerance_moves_lines_only),
    Claim("the sample: five bridges in the order of the file, across the door's swing, "
          "the rounded corner and the window; with /r two, the window open",
          {ENGLISH: "With /r it takes two bridging lines, on to the rectangle and the shelf: "
                    "the line runs along the door's leaf and its swing and round the rounded "
                    "corner, and the window stays open",
           JAPANESE: "/r を付けると、つなぎ線は長方形と棚へ続く 2 本だけです。線はドアの扉と"
                     "開きの円弧、丸めた角をたどり、窓のすき間は開いたまま残ります"},
          sample_room),
    Claim("without /r the segments in the order of the file",
          {ENGLISH: "Without /r and /j (segchain-order.bat), segchain takes the lines in the "
                    "order in which the CAD program hands them over",
           JAPANESE: "/r も /j も付けないと（segchain-order.bat）、segchain は線を CAD が渡した順番"},
          default_in_file_order),
    Claim("without /r and /j every record after the first segment on its layer and colour",
          {ENGLISH: "This holds for texts, circles and every other element after the first "
                    "line too",
           JAPANESE: "最初の線より後ろにあるものは、つないだ線だけでなく、文字や円などの図形も、"
                     "すべて最初の線のレイヤ・線色・線種に移ります"},
          everything_on_first_layer),
    Claim("without /r and /j the records before the first segment ahead of its layer and "
          "colour",
          {ENGLISH: "Elements before the first line come back on whatever layer, colour and "
                    "line type the CAD program draws with at that moment",
           JAPANESE: "最初の線より前にある図形は、CAD がそのときに書き込みに使うレイヤ・線色・線種で"
                     "戻ります"},
          before_first_line_unset),
    Claim("without /r and /j a selection without lines loses its layers and colours",
          {ENGLISH: "Without /r and /j (segchain-order.bat) the layer, colour and line type "
                    "settings of the selection are dropped, and the elements come back on "
                    "whatever layer",
           JAPANESE: "/r も /j も付けないとき（segchain-order.bat）は、選択した中のレイヤ・線色・"
                     "線種の指定がなくなり、図形は CAD がそのときに書き込みに使う"},
          no_lines_lose_attributes),
    Claim("without /r and /j circles and arcs stay where they stand, bridged across",
          {ENGLISH: "Without /r and /j, circles and arcs all stay where they stand and are not "
                    "joined: the lines on either side of an arc get a bridging line straight "
                    "across it",
           JAPANESE: "/r も /j も付けないときは、円も円弧もすべて元の位置にそのまま残り、つなぐ対象"
                     "になりません。円弧の両側の線は、円弧を通らずにつなぎ線で結ばれます"},
          arcs_stay_in_file_order),
    Claim("zero-length segments removed",
          {ENGLISH: "Lines of zero length (start point equal to end point) are removed",
           JAPANESE: "長さゼロの線（始点と終点が同じもの）は削除されます"}, zero_length_removed),
    Claim("/j /m1: a polyline block for each outline, no bridging segment",
          {ENGLISH: "each given back as a curve of its own, and nothing added",
           JAPANESE: "輪郭ごとに別々の曲線にします。つなぎ線は一本も入れません"}, outlines_apart),
    Claim("/k: the chain ends where it began",
          {ENGLISH: "a closed line that ends where it began",
           JAPANESE: "始点に戻って閉じた線にします"}, closed),
    Claim("/f: ends moved by at most the distance, shorter segments removed",
          {ENGLISH: "such an end is moved onto the other one, by at most the distance, and "
                    "lines shorter than the distance are removed",
           JAPANESE: "その端点はもう一方の端点に移り、移る距離は指定した距離以内です。"
                     "指定した距離より短い線は削除されます"}, tolerance_moves_ends),
    Claim("/f without a distance is not allowed",
          {ENGLISH: "`/f` without a number, `/f0`, a negative value or text that is no number "
                    "is not allowed",
           JAPANESE: "数値のない `/f`、`/f0`、負の値、数値でない文字は不正なオプションです"},
          bad_tolerance),
    Claim("test levels leave the drawing and print from level 2 on",
          {ENGLISH: "from level 2 on segchain prints lines in the console window",
           JAPANESE: "レベル 2 以上では、コンソールウィンドウに何行か表示されます"}, test_levels),
    Claim("a line over 253 bytes counts as two, a Japanese character as two bytes",
          {ENGLISH: "a line longer than 253 bytes counts as two or more, and a Japanese "
                    "character takes two bytes",
           JAPANESE: "253 バイトより長い行は 2 行以上と数えます。日本語の文字は 1 文字で 2 バイトです"},
          long_lines),
    Claim("a selection over the line limit is refused without a word",
          {ENGLISH: "With a larger selection segchain changes nothing and shows no message",
           JAPANESE: "segchain はメッセージを出さずに終わり、図面は変わりません"}, silent_refusal),
    Claim("a single segment comes back unchanged",
          {ENGLISH: "A selection with a single line gets that line back unchanged",
           JAPANESE: "線が 1 本だけの選択では、その線がそのまま戻ります"},
          single_segment_unchanged),
    Claim("a repeated segment comes back turned, without a bridge",
          {ENGLISH: "A line equal to the one before it comes back turned, without a bridge",
           JAPANESE: "直前と同じ線は、つなぎ線なしで向きを反転して書きます"}, repeated_segment_turned),
    Claim("/? touches no file, whatever stands beside it",
          {ENGLISH: "Nothing else is done and no file is touched, whatever other options "
                    "stand beside it",
           JAPANESE: "ほかのオプションがあっても、ほかには何もせず、ファイルにも触れません"},
          help_touches_nothing),
    Claim("route mode: the other records before and after the chain",
          {ENGLISH: "those before the first line stay before the joined line, those after it "
                    "come after the joined line",
           JAPANESE: "最初の線より前のものはつないだ線の前に、後ろのものはつないだ線の後ろに来ます"},
          other_records_by_route),
    Claim("without /r the other records among the segment records",
          {ENGLISH: "The other records keep their places among the line records",
           JAPANESE: "ほかの行は、線の行の間の元の位置に残ります"},
          other_records_in_file_order),
]


def check_claims(program: Program, source: str, texts: dict[str, str]) -> list[str]:
    problems = []
    for claim in CLAIMS:
        for guide, words in claim.words.items():
            if squeezed(words) not in squeezed(texts[guide]):
                problems.append(f"{guide}: does not tell that {claim.fact} "
                                f"(in the words {words!r}), or tells it in other words")
        try:
            problems += [f"{claim.fact}: {p}" for p in claim.check(program, source)]
        except (AssertionError, ValueError, IndexError, KeyError, StopIteration) as e:
            problems.append(f"{claim.fact}: {e!r}")
    return problems


def check_failures(program: Program, texts: dict[str, str]) -> list[str]:
    """The failures that the guides name against the table, and the
    refusal record that they quote against the program's."""
    every = {(m.decode("ascii").rstrip("\n"), s) for m, statuses in FAILURE_MESSAGES.items()
             for s in statuses}
    problems = []
    for guide, text in texts.items():
        named = {(m, int(s) & 0xFF) for m, s in NAMED_FAILURE[guide].findall(text)}
        for message, status in sorted(named - every):
            problems.append(f"{guide}: names {message!r} with exit code {status}, which do "
                            f"not go together")
        for message, status in sorted(every - named):
            problems.append(f"{guide}: does not tell of {message!r} with exit code "
                            f"{status - 256 if status > 127 else status}")
    outcome = program.run(filler(50001))
    record = outcome.files.get(WORK, b"").decode("cp932", "replace").rstrip("\r\n")
    for guide, text in texts.items():
        quoted = set(QUOTED_REFUSAL.findall(text))
        if quoted != {record}:
            problems.append(f"{guide}: quotes the refusal record as {sorted(quoted)}, "
                            f"the program writes {record!r}")
    return problems


# --------------------------------------------------------------- the command files

def check_command_files(source: str, texts: dict[str, str]) -> list[str]:
    """Each guide names every command file, shows no command line that none
    of them holds, and shows a command file's lines as the file has them."""
    files = command_files.table(source)
    held = {f.command_line for f in files}
    shown_files = {tuple(f.lines()): f.name for f in files}
    problems = []
    for guide, text in texts.items():
        for f in files:
            if f.name not in text:
                problems.append(f"{guide}: does not name the command file {f.name}")
        for line in sorted(set(command_files.command_lines_in(text)) - held):
            problems.append(f"{guide}: shows the command line {line!r}, which no command "
                            f"file holds")
        blocks = [b for b in indented_blocks(text) if b[0].startswith("REM ")]
        if not blocks:
            problems.append(f"{guide}: shows no command file's lines")
        for block in blocks:
            if tuple(block) not in shown_files:
                problems.append(f"{guide}: shows the lines {block}, which are no command "
                                f"file's")
    return problems


# --------------------------------------------------------------- the example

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


def check_example(program: Program, guide: str, text: str) -> tuple[list[str], tuple | None]:
    try:
        found = selection, plain, marked = example(text)
    except ValueError as e:
        return [f"{guide}: worked example: {e}"], None
    problems = []
    for args, want in (([], plain), (["/m1"], marked)):
        outcome = program.run(crlf(selection), args)
        shown = " ".join(["segchain.exe"] + args)
        if outcome.status != 0:
            problems.append(f"{guide}: {shown} on the example ends with {outcome.status}")
        if outcome.files.get(EXCHANGE) != crlf(want):
            problems.append(f"{guide}: {shown} on the example gives "
                            f"{outcome.files.get(EXCHANGE)!r}, the guide says {crlf(want)!r}")
        if sorted(outcome.files) != [EXCHANGE]:
            problems.append(f"{guide}: {shown} on the example leaves {sorted(outcome.files)}")
    return problems, found


# --------------------------------------------------------------- the text

def paragraph_lines(text: str) -> list[tuple[int, str, bool]]:
    """Each line outside the indented blocks: its number, its text without
    a list item's mark or indent, and whether it carries on the line
    before it."""
    out, before = [], ""
    for number, line in enumerate(text.split("\n"), 1):
        if line.startswith("    ") or not line.strip() or set(line) <= set("=-"):
            out.append((number, "", False))
            before = ""
            continue
        item = re.match(r"(- |[0-9]+\. )", line)
        body = line[item.end():] if item else line.lstrip(" ")
        out.append((number, body, bool(before) and not item))
        before = body
    return out


def is_katakana(c: str) -> bool:
    return "\u30a1" <= c <= "\u30fa" or c == "ー"


def check_text(guide: str, text: str) -> list[str]:
    problems = []
    lower = text.lower()
    for word in DEVELOPER_WORDS:
        if word in lower:
            problems.append(f"{guide}: names {word!r}, a developers' tool")
    for word in UNUSED_WORDS[guide]:
        for m in word.finditer(text):
            problems.append(f"{guide}:{text.count(chr(10), 0, m.start()) + 1}: says "
                            f"{m.group(0)!r}, a word that the CAD program's users do not use")
    for m in COMMAND_LINE_WORDS.finditer(CODE.sub(lambda c: " " * len(c.group(0)), text)):
        problems.append(f"{guide}:{text.count(chr(10), 0, m.start()) + 1}: speaks of a "
                        f"command line: the options stand in a command file")
    for number, line in enumerate(text.split("\n"), 1):
        if columns(line) > WIDTH:
            problems.append(f"{guide}:{number}: {columns(line)} columns wide, more than {WIDTH}")
        if line.count("`") % 2:
            problems.append(f"{guide}:{number}: `code` cut across lines")
    if guide != JAPANESE:
        return problems
    lines = paragraph_lines(text)
    for (_, before, _), (number, line, carries) in zip([(0, "", False)] + lines, lines):
        if not line:
            continue
        if line[0] in NO_LINE_START:
            problems.append(f"{guide}:{number}: begins with {line[0]!r}, which may not begin "
                            f"a line")
        if line[-1] in NO_LINE_END:
            problems.append(f"{guide}:{number}: ends with {line[-1]!r}, which may not end a line")
        if carries and is_katakana(before[-1]) and is_katakana(line[0]):
            problems.append(f"{guide}:{number}: a katakana word cut across lines "
                            f"({before[-4:]}|{line[:4]})")
    return problems


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", required=True, help="segchain to run")
    ap.add_argument("--launcher", help="runs the program (e.g. wine)")
    ap.add_argument("--source", default=os.path.join(os.path.dirname(__file__), "..", ".."),
                    help="the repository (default: the one holding this script)")
    a = ap.parse_args()
    program = Program(scratch.command(a.program, a.launcher or ""))

    texts = {}
    for guide in GUIDES:
        with open(os.path.join(a.source, guide), encoding="utf-8") as f:
            texts[guide] = f.read()
    problems, examples, messages = [], {}, {}
    for guide, text in texts.items():
        problems += check_text(guide, text)
        found, examples[guide] = check_example(program, guide, text)
        problems += found
        messages[guide] = sorted(set(QUOTED_MESSAGE.findall(text)))
    if None not in examples.values() and len(set(map(str, examples.values()))) != 1:
        problems.append("the guides give different worked examples")
    if len(set(map(str, messages.values()))) != 1:
        problems.append(f"the guides quote different messages: {messages}")
    problems += check_failures(program, texts)
    problems += check_command_files(a.source, texts)
    problems += check_claims(program, a.source, texts)

    for p in problems:
        print(f"FAIL {p}")
    print(f"guides: {'FAILED' if problems else 'ok'} ({len(GUIDES)} guides, {len(CLAIMS)} "
          f"claims run, {len(messages[ENGLISH])} messages, "
          f"{len(command_files.table(a.source))} command files)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
