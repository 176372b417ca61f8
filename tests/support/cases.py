"""The end-to-end cases' files: what a case holds, read from its file (the
form is in tests/e2e/FORMAT.md). Read by the cases' runner and by the fuzz
target's seed corpus.
"""

from __future__ import annotations

import os
from dataclasses import dataclass, field

ENCODINGS = ("crlf", "lf", "bytes", "python")


class CaseError(Exception):
    """A case file that does not follow FORMAT.md."""


@dataclass
class Case:
    path: str
    args: list[str] = field(default_factory=list)
    files: list[tuple[str, bytes]] = field(default_factory=list)
    status: int = 0
    stdout: bytes = b""
    # The standard output where the program's console is in code page 932,
    # for a case whose output depends on it (the help); None where
    # `stdout` holds on every console.
    stdout_cp932: bytes | None = None
    stderr: bytes = b""
    expect_files: dict[str, bytes] = field(default_factory=dict)
    folders: list[str] = field(default_factory=list)


SIMPLE_ESCAPES = {"\\": b"\\", "r": b"\r", "n": b"\n", "t": b"\t"}


def read_escapes(line: str, where: str, code_set: str = "utf-8") -> tuple[bytes, bool]:
    """Turns one section line into bytes, its characters other than the
    escapes in `code_set`; the flag tells whether the line keeps its line
    end (a backslash at the very end removes it)."""
    out = bytearray()
    i = 0
    n = len(line)
    while i < n:
        ch = line[i]
        if ch != "\\":
            try:
                out += ch.encode(code_set)
            except UnicodeEncodeError as e:
                raise CaseError(f"{where}: {ch!r} has no bytes in {code_set}") from e
            i += 1
            continue
        if i + 1 == n:
            return bytes(out), False
        nxt = line[i + 1]
        if nxt in SIMPLE_ESCAPES:
            out += SIMPLE_ESCAPES[nxt]
            i += 2
        elif nxt == "x":
            digits = line[i + 2:i + 4]
            if len(digits) != 2 or any(c not in "0123456789abcdefABCDEF" for c in digits):
                raise CaseError(f"{where}: bad \\x escape in {line!r}")
            out.append(int(digits, 16))
            i += 4
        else:
            raise CaseError(f"{where}: unknown escape \\{nxt} in {line!r}")
    return bytes(out), True


def encode_section(lines: list[str], encoding: str, where: str, code_set: str = "utf-8") -> bytes:
    if encoding == "python":
        text = "\n".join(lines).strip()
        if not text:
            raise CaseError(f"{where}: empty python section")
        try:
            value = eval(compile(text, where, "eval"), {"__builtins__": __builtins__})
        except Exception as e:  # the case is broken, not the program
            raise CaseError(f"{where}: python section fails: {e!r}") from e
        if not isinstance(value, (bytes, bytearray)):
            raise CaseError(f"{where}: python section gives {type(value).__name__}, not bytes")
        return bytes(value)
    out = bytearray()
    for index, line in enumerate(lines):
        data, keeps_end = read_escapes(line, where, code_set)
        out += data
        if not keeps_end:
            continue
        if encoding == "crlf":
            out += b"\r\n"
        elif encoding == "lf":
            out += b"\n"
        elif encoding == "bytes":
            if index + 1 < len(lines):
                out += b"\n"
        else:
            raise CaseError(f"{where}: unknown encoding {encoding!r}")
    return bytes(out)


def split_name(rest: str, where: str) -> tuple[str, str]:
    words = rest.split()
    if not words:
        raise CaseError(f"{where}: file section without a name")
    if len(words) >= 2 and words[-1] in ENCODINGS:
        return " ".join(words[:-1]), words[-1]
    if len(words) >= 2:
        raise CaseError(f"{where}: unknown encoding {words[-1]!r}")
    return words[0], "crlf"


def parse_case(path: str) -> Case:
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()  # the case file's own last line end
    lines = [l[:-1] if l.endswith("\r") else l for l in lines]

    case = Case(path=path)
    sections: list[tuple[str, int, list[str]]] = []
    for number, line in enumerate(lines, start=1):
        if line.startswith("=== "):
            sections.append((line[4:].strip(), number, []))
        elif sections:
            sections[-1][2].append(line)
        elif line.strip():
            raise CaseError(f"{path}:{number}: text before the first section")

    seen: set[str] = set()
    for header, number, body in sections:
        where = f"{path}:{number}"
        kind, _, rest = header.partition(" ")
        if kind == "stdout" and rest == "cp932":
            kind, rest = "stdout cp932", ""
        if kind in ("about", "args", "status", "stdout", "stdout cp932", "stderr"):
            if rest:
                raise CaseError(f"{where}: unexpected text after '=== {kind}'")
            if kind in seen:
                raise CaseError(f"{where}: second '{kind}' section")
            seen.add(kind)
        if kind == "about":
            continue
        if kind == "args":
            case.args = list(body)
        elif kind == "status":
            words = " ".join(body).split()
            if len(words) != 1:
                raise CaseError(f"{where}: status section needs one number")
            try:
                case.status = int(words[0])
            except ValueError as e:
                raise CaseError(f"{where}: status {words[0]!r} is not a number") from e
        elif kind == "stdout":
            case.stdout = encode_section(body, "lf", where)
        elif kind == "stdout cp932":
            case.stdout_cp932 = encode_section(body, "lf", where, "cp932")
        elif kind == "stderr":
            case.stderr = encode_section(body, "lf", where)
        elif kind == "file":
            name, encoding = split_name(rest, where)
            case.files.append((name, encode_section(body, encoding, where)))
        elif kind == "folder":
            if len(rest.split()) != 1 or any(l.strip() for l in body):
                raise CaseError(f"{where}: a folder section is one name and no content")
            case.folders.append(rest.strip())
        elif kind == "expect" and rest.startswith("file "):
            name, encoding = split_name(rest[5:], where)
            if name in case.expect_files:
                raise CaseError(f"{where}: file {name!r} expected twice")
            case.expect_files[name] = encode_section(body, encoding, where)
        else:
            raise CaseError(f"{where}: unknown section '=== {header}'")
    return case


def find_cases(paths: list[str]) -> list[str]:
    found: list[str] = []
    for p in paths:
        if os.path.isdir(p):
            for root, dirs, files in os.walk(p):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith(".case"):
                        found.append(os.path.join(root, name))
        elif os.path.isfile(p):
            found.append(p)
        else:
            raise CaseError(f"{p}: no such case file or folder")
    return found
