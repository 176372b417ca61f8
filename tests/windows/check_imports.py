#!/usr/bin/env python3
"""Checks that Windows programs are self-contained.

Reads each program's import table with the cross objdump (-p) and fails
when the program imports a DLL that is not part of every Windows install:
a program linked against the compiler's runtime DLLs (libstdc++-6.dll,
libgcc_s_*.dll, libwinpthread-1.dll) would not start on a user's machine
that lacks them. Also checks the file format, so that a 32-bit program
is not shipped as the 64-bit one.

Usage: check_imports.py [--objdump TOOL] FORMAT=PROGRAM...
  e.g. check_imports.py pei-x86-64=build-win/segchain.exe pei-i386=build-win32/segchain.exe
"""

from __future__ import annotations

import argparse
import re
import subprocess
import sys

# DLLs that ship with every Windows release the program supports.
SYSTEM_DLLS = {
    "kernel32.dll",
    "msvcrt.dll",
    "ntdll.dll",
    "user32.dll",
    "advapi32.dll",
    "shell32.dll",
}


def imports_of(objdump: str, program: str) -> tuple[str, list[str]]:
    """Returns the file format and the imported DLL names."""
    out = subprocess.run([objdump, "-p", program], check=True, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True).stdout
    fmt = re.search(r"file format (\S+)", out)
    dlls = re.findall(r"^\s*DLL Name:\s*(\S+)\s*$", out, flags=re.MULTILINE)
    return (fmt.group(1) if fmt else ""), dlls


def problems_of(want_format: str, fmt: str, dlls: list[str]) -> list[str]:
    problems = []
    if fmt != want_format:
        problems.append(f"file format {fmt or '(none)'}, expected {want_format}")
    if not dlls:
        problems.append("no import table found")
    for dll in dlls:
        if dll.lower() not in SYSTEM_DLLS:
            problems.append(f"imports {dll}, which not every Windows has")
    return problems


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    parser.add_argument("programs", nargs="+", metavar="FORMAT=PROGRAM")
    opts = parser.parse_args(argv)
    passed = failed = 0
    for item in opts.programs:
        want_format, _, program = item.partition("=")
        fmt, dlls = imports_of(opts.objdump, program)
        problems = problems_of(want_format, fmt, dlls)
        if problems:
            failed += 1
            print(f"FAIL {program}:")
            for p in problems:
                print(f"    {p}")
        else:
            passed += 1
            print(f"ok   {program}: {fmt}, imports {', '.join(dlls)}")
    print(f"imports: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
