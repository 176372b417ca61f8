"""Runs the end-to-end cases of segchain, playing the host's part.

For each case (see FORMAT.md beside this file) the runner makes an empty
scratch folder, writes the case's files into it, runs the program there with
the case's arguments, and compares the exit status, standard output, standard
error and every file left in the folder with what the case expects.

Usage (from the repository's top folder):
  python3 -m tests.e2e.run_cases --program PATH [--launcher "PREFIX WORDS"] [--filter TEXT]
               [-j N] [-v] CASE_OR_FOLDER...

The launcher words (split as a shell would) are put before the program, so
that the same cases can run a Windows build under wine, e.g.
  --launcher /usr/lib/wine/wine64 --program build-win/segchain.exe
"""

from __future__ import annotations

import argparse
import concurrent.futures
import difflib
import os
import sys
from dataclasses import dataclass, field

from tests.support import scratch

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
    stderr: bytes = b""
    expect_files: dict[str, bytes] = field(default_factory=dict)
    folders: list[str] = field(default_factory=list)


# ---------------------------------------------------------------- parsing

SIMPLE_ESCAPES = {"\\": b"\\", "r": b"\r", "n": b"\n", "t": b"\t"}


def read_escapes(line: str, where: str) -> tuple[bytes, bool]:
    """Turns one section line into bytes; the flag tells whether the line
    keeps its line end (a backslash at the very end removes it)."""
    out = bytearray()
    i = 0
    n = len(line)
    while i < n:
        ch = line[i]
        if ch != "\\":
            out += ch.encode("utf-8")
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


def encode_section(lines: list[str], encoding: str, where: str) -> bytes:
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
        data, keeps_end = read_escapes(line, where)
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
        if kind in ("about", "args", "status", "stdout", "stderr"):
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


# ---------------------------------------------------------------- showing

def show_bytes(data: bytes) -> str:
    """Bytes as the case format writes them."""
    out = []
    for b in data:
        if b == 0x5C:
            out.append("\\\\")
        elif b == 0x0D:
            out.append("\\r")
        elif b == 0x0A:
            out.append("\\n")
        elif b == 0x09:
            out.append("\\t")
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append(f"\\x{b:02x}")
    return "".join(out)


def first_difference(expected: bytes, got: bytes) -> str:
    """The first line that differs, shown with escapes."""
    # Lines are cut after each LF only, so a lone CR stays inside its line.
    exp_lines = split_lf(expected)
    got_lines = split_lf(got)
    for i in range(max(len(exp_lines), len(got_lines))):
        e = exp_lines[i] if i < len(exp_lines) else None
        g = got_lines[i] if i < len(got_lines) else None
        if e != g:
            text = [f"      first difference at line {i + 1}"
                    f" (expected {len(expected)} bytes, got {len(got)} bytes):"]
            text.append("      expected: " + ("(end of file)" if e is None else show_bytes(e)))
            text.append("      got:      " + ("(end of file)" if g is None else show_bytes(g)))
            return "\n".join(text)
    return "      (no difference)"


def console_diff(label: str, expected: bytes, got: bytes) -> str:
    exp = [show_bytes(l) for l in split_lf(expected)]
    gotl = [show_bytes(l) for l in split_lf(got)]
    diff = difflib.unified_diff(exp, gotl, f"expected {label}", f"got {label}", lineterm="", n=2)
    lines = list(diff)
    if len(lines) > 60:
        lines = lines[:60] + [f"... ({len(lines) - 60} more diff lines)"]
    return "\n".join("      " + l for l in lines)


def split_lf(data: bytes) -> list[bytes]:
    if not data:
        return []
    parts = [l + b"\n" for l in data.split(b"\n")]
    parts[-1] = parts[-1][:-1]
    if not parts[-1]:
        parts.pop()
    return parts


# ---------------------------------------------------------------- running

@dataclass
class Result:
    path: str
    problems: list[str]


def fold_crlf(data: bytes) -> bytes:
    return data.replace(b"\r\n", b"\n")


def run_case(case: Case, command: list[str], env: dict[str, str]) -> Result:
    problems: list[str] = []
    try:
        outcome = scratch.run_scratch(command + case.args, case.files, env, prefix="segchain-e2e-",
                                      folders=case.folders)
    except OSError as e:
        return Result(case.path, [f"    cannot start {command!r}: {e}"])
    if outcome.timed_out:
        return Result(case.path, [f"    timed out after {scratch.TIMEOUT_SECONDS} s"])

    status = outcome.status
    if status != case.status:
        shown = f"killed by signal {-status}" if status < 0 else str(status)
        problems.append(f"    status: expected {case.status}, got {shown}")
    for label, expected, got in (("stdout", case.stdout, outcome.stdout),
                                 ("stderr", case.stderr, outcome.stderr)):
        expected, got = fold_crlf(expected), fold_crlf(got)
        if expected != got:
            problems.append(f"    {label} differs:\n" + console_diff(label, expected, got))

    left = outcome.files
    for name, expected in case.expect_files.items():
        if name not in left:
            problems.append(f"    file {name!r}: expected, but not in the folder")
        elif left[name] is None:
            problems.append(f"    file {name!r}: expected a file, found a folder or other entry")
        elif left[name] != expected:
            problems.append(f"    file {name!r} differs:\n"
                            + first_difference(expected, left[name]))
    for name in case.folders:
        if left.pop(name, b"") is not None:
            problems.append(f"    folder {name!r}: made before the run, but no folder afterwards")
    for name, data in left.items():
        if name not in case.expect_files:
            what = "an entry" if data is None else f"{len(data)} bytes"
            problems.append(f"    file {name!r}: left in the folder ({what}) but not expected")
    return Result(case.path, problems)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description="Run segchain's end-to-end cases.")
    parser.add_argument("--program", required=True, help="the program to run")
    parser.add_argument("--launcher", default="",
                        help='words put before the program, e.g. "/usr/lib/wine/wine64"')
    parser.add_argument("--filter", default="", help="run only cases whose path holds this text")
    parser.add_argument("-j", type=int, default=os.cpu_count() or 1, help="cases run at once")
    parser.add_argument("-v", "--verbose", action="store_true", help="name every case that passes")
    parser.add_argument("cases", nargs="+", help="case files or folders of them")
    opts = parser.parse_args(argv)

    program = os.path.abspath(opts.program)
    if not os.path.isfile(program):
        print(f"run_cases: no program at {program}", file=sys.stderr)
        return 2
    command = scratch.command(program, opts.launcher)
    env = dict(os.environ)
    env["WINEDEBUG"] = "-all"
    # Wine takes the Windows code pages from the locale: the cases expect
    # those of an English Windows (the help in English), whatever the
    # locale of the machine that runs them.
    env["LC_ALL"] = "C"

    try:
        paths = [p for p in find_cases(opts.cases) if opts.filter in p]
        cases = [parse_case(p) for p in paths]
    except CaseError as e:
        print(f"run_cases: {e}", file=sys.stderr)
        return 2
    if not cases:
        print("run_cases: no case to run", file=sys.stderr)
        print("0 passed, 0 failed")
        return 1

    passed = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.j)) as pool:
        futures = [pool.submit(run_case, c, command, env) for c in cases]
        for future in futures:
            result = future.result()
            if result.problems:
                failed += 1
                print(f"FAIL {result.path}")
                print("\n".join(result.problems))
            else:
                passed += 1
                if opts.verbose:
                    print(f"ok   {result.path}")
            sys.stdout.flush()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
