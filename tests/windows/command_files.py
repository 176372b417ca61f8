#!/usr/bin/env python3
"""Each command file of a release archive run as the host runs it: with
wine's `cmd /c` in a scratch folder that holds the archive's segchain.exe,
the command file and a sample selection as JWC_TEMP.TXT.

- The exchange file must come back exactly as segchain.exe, run directly
  in such a folder with the options of the file's entry in the table, gives
  it; changed, with nothing left in the folder but the three files, and no
  pause (the console shows the echo of the first line and nothing more).
- Where segchain fails, the file must pause, so that the console window
  stays open with the message: with status -1 (no exchange file, the
  message on standard error) and with status 1 (a selection over the line
  limit, refused without a word). The first and the last file are tried.

Usage: python3 -m tests.windows.command_files --launcher LOADER [--sample FILE]
           [-j JOBS] ARCHIVE
"""

from __future__ import annotations

import argparse
import os
import shlex
import sys
import tempfile
import time
import zipfile
from concurrent.futures import ThreadPoolExecutor

from tests.support import command_files, scratch
from tests.support.names import EXCHANGE, LINE_LIMIT

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
PROGRAM = "segchain.exe"
MISSING_EXCHANGE = b"Cannot open file: JWC_TEMP.TXT "


def run_in_folder(words: list[str], files: dict[str, bytes], env: dict) -> scratch.Outcome:
    """Runs the command in a new folder that holds the files; each word
    "./NAME" stands for that file's path in the folder."""
    with tempfile.TemporaryDirectory(prefix="segchain-cmd-") as folder:
        words = [os.path.join(folder, w[2:]) if w.startswith("./") else w for w in words]
        return scratch.run(folder, words, files, env)


def after_the_echo(stdout: bytes, description: bytes) -> bytes:
    """What the console shows besides cmd's echo of the first line (which
    comes before `@echo off` takes effect)."""
    lines = [line for line in stdout.replace(b"\r\n", b"\n").split(b"\n") if line.strip()]
    if lines and lines[0].rstrip().endswith(b"REM " + description):
        lines = lines[1:]
    return b"\n".join(lines)


def first_difference(got: bytes | None, want: bytes | None) -> str:
    """Where two exchange files part: the first line in which they differ."""
    if got is None or want is None:
        return f"{'no file' if got is None else 'a file'} against {'none' if want is None else 'one'}"
    a, b = got.split(b"\r\n"), want.split(b"\r\n")
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return (f"line {at + 1}: {a[at] if at < len(a) else b'(none)'!r} against "
            f"{b[at] if at < len(b) else b'(none)'!r}")


class Runs:
    def __init__(self, launcher: str, exe: bytes, selection: bytes, jobs: int):
        self.launcher = shlex.split(launcher)
        self.exe, self.selection, self.jobs = exe, selection, jobs
        self.env = dict(os.environ, WINEDEBUG="-all")

    def command_file(self, f: command_files.CommandFile, data: bytes,
                     exchange: bytes | None) -> scratch.Outcome:
        files = {PROGRAM: self.exe, f.name: data}
        if exchange is not None:
            files[EXCHANGE] = exchange
        return run_in_folder(self.launcher + ["cmd", "/c", f.name], files, self.env)

    def direct(self, f: command_files.CommandFile) -> scratch.Outcome:
        return run_in_folder(self.launcher + ["./" + PROGRAM] + list(f.options),
                             {PROGRAM: self.exe, EXCHANGE: self.selection}, self.env)


def check_file(runs: Runs, f: command_files.CommandFile, data: bytes) -> list[str]:
    by_file = runs.command_file(f, data, runs.selection)
    direct = runs.direct(f)
    want = direct.files.get(EXCHANGE)
    problems = []
    if direct.status != 0 or direct.stderr or want in (None, runs.selection):
        problems.append(f"{f.command_line} run directly: status {direct.status}, "
                        f"{direct.stderr!r}, the drawing "
                        f"{'unchanged' if want == runs.selection else 'changed'}")
    if by_file.files.get(EXCHANGE) != want:
        problems.append(f"{f.name} under cmd /c does not give what {f.command_line} run "
                        f"directly gives: "
                        f"{first_difference(by_file.files.get(EXCHANGE), want)}")
    if sorted(by_file.files) != sorted([PROGRAM, f.name, EXCHANGE]):
        problems.append(f"{f.name} leaves {sorted(by_file.files)}")
    shown = after_the_echo(by_file.stdout, f.description.encode("cp932"))
    if by_file.status != 0 or by_file.stderr or shown:
        problems.append(f"{f.name} after a run that went well: status {by_file.status}, the "
                        f"console shows {shown!r} {by_file.stderr!r} besides the first line")
    return problems


def check_pause(runs: Runs, f: command_files.CommandFile, data: bytes, what: str,
                exchange: bytes | None, message: bytes) -> list[str]:
    outcome = runs.command_file(f, data, exchange)
    shown = after_the_echo(outcome.stdout, f.description.encode("cp932"))
    if not shown or message not in outcome.stderr:
        return [f"{f.name} with {what}: no pause (the console shows {shown!r} "
                f"{outcome.stderr!r} besides the first line)"]
    return []


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--launcher", required=True, help="wine's loader for the archive's program")
    ap.add_argument("--sample", default=os.path.join(SOURCE, "samples", "room-shuffled.txt"),
                    help="the selection (default: %(default)s)")
    ap.add_argument("-j", "--jobs", type=int, default=4)
    ap.add_argument("archive")
    a = ap.parse_args(argv)
    started = time.monotonic()
    top = os.path.basename(a.archive)[:-len(".zip")] + "/"
    with zipfile.ZipFile(a.archive) as z, open(a.sample, "rb") as s:
        runs = Runs(a.launcher, z.read(top + PROGRAM), s.read(), a.jobs)
        table = command_files.table(SOURCE)
        shipped = {f.name: z.read(top + f.name) for f in table}
    over_limit = b" 0 0 1 1\r\n" * (LINE_LIMIT + 1)
    with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        done = [pool.submit(check_file, runs, f, shipped[f.name]) for f in table]
        done.append(pool.submit(check_pause, runs, table[0], shipped[table[0].name],
                                "no exchange file (status -1)", None, MISSING_EXCHANGE))
        done.append(pool.submit(check_pause, runs, table[-1], shipped[table[-1].name],
                                f"{LINE_LIMIT + 1} lines (status 1)", over_limit, b""))
        problems = [p for d in done for p in d.result()]
    for p in problems:
        print(f"FAIL {a.archive}: {p}")
    print(f"command files {a.archive}: {'FAILED' if problems else 'ok'} ({len(table)} files "
          f"run with cmd /c as segchain.exe runs directly, the pause on status -1 and 1; "
          f"{time.monotonic() - started:.1f} s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
