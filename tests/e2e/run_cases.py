"""Runs the end-to-end cases of segchain, playing the host's part.

For each case (see FORMAT.md beside this file) the runner makes an empty
scratch folder, writes the case's files into it, runs the program there with
the case's arguments, and compares the exit status, standard output, standard
error and every file left in the folder with what the case expects.

Usage (from the repository's top folder):
  python3 -m tests.e2e.run_cases --program PATH [--launcher "PREFIX WORDS"]
               [--names CODE_SET] [--console-cp932] [--filter TEXT] [-j N] [-v]
               CASE_OR_FOLDER...

The launcher words (split as a shell would) are put before the program, so
that the same cases can run a Windows build under wine, e.g.
  --launcher /usr/lib/wine/wine64 --program build-win/segchain.exe --names utf-8 --console-cp932

File names and arguments are text; --names tells in which code set they
reach the program's side: cp932 (the default) for the Linux build, which
reads the bytes of its arguments and names in code page 932 as the host's
platform does on a Japanese Windows; utf-8 for wine, which takes the names
on the Linux disk and its own arguments in UTF-8 and hands them to the
program in its code page (932 with LC_ALL=ja_JP.UTF-8). In that locale
the program's console is in code page 932 too, which --console-cp932 tells
the runner: a case whose standard output depends on it (the help) holds
that output in a section of its own.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import difflib
import os
import sys
from dataclasses import dataclass

from tests.support import scratch
from tests.support.cases import Case, CaseError, find_cases, parse_case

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


def run_case(case: Case, command: list[str], env: dict[str, str],
             names: str = scratch.NATIVE_NAMES, console_cp932: bool = False) -> Result:
    problems: list[str] = []
    try:
        outcome = scratch.run_scratch(command + [scratch.on_disk(a, names) for a in case.args],
                                      case.files, env, prefix="segchain-e2e-",
                                      folders=case.folders, names=names)
    except OSError as e:
        return Result(case.path, [f"    cannot start {command!r}: {e}"])
    if outcome.timed_out:
        return Result(case.path, [f"    timed out after {scratch.TIMEOUT_SECONDS} s"])

    status = outcome.status
    if status != case.status:
        shown = f"killed by signal {-status}" if status < 0 else str(status)
        problems.append(f"    status: expected {case.status}, got {shown}")
    stdout = case.stdout
    if console_cp932 and case.stdout_cp932 is not None:
        stdout = case.stdout_cp932
    for label, expected, got in (("stdout", stdout, outcome.stdout),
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
    parser.add_argument("--names", choices=(scratch.NATIVE_NAMES, scratch.WINE_NAMES),
                        default=scratch.NATIVE_NAMES,
                        help="the code set of names and arguments on the program's side: "
                             "cp932 for the Linux build (the default), utf-8 for wine")
    parser.add_argument("--console-cp932", action="store_true",
                        help="the program's console is in code page 932 (wine in a Japanese "
                             "locale): a case's 'stdout cp932' section holds there")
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
        futures = [pool.submit(run_case, c, command, env, opts.names, opts.console_cp932)
                   for c in cases]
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
