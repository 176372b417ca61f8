#!/usr/bin/env python3
"""Checks the Windows release archive made by CPack.

The archive must hold exactly segchain.exe and README.md at its top level:
the README as it stands in the source tree, and the program as a 64-bit
Windows executable (an MZ header leading to a PE header for x86-64).

Usage: check_archive.py ARCHIVE README
"""

from __future__ import annotations

import struct
import sys
import zipfile

WANTED = {"segchain.exe", "README.md"}
PE_MACHINE_X86_64 = 0x8664


def exe_problem(data: bytes) -> str | None:
    if data[:2] != b"MZ" or len(data) < 0x40:
        return "segchain.exe has no MZ header"
    (pe_at,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe_at:pe_at + 4] != b"PE\0\0":
        return "segchain.exe has no PE header"
    (machine,) = struct.unpack_from("<H", data, pe_at + 4)
    if machine != PE_MACHINE_X86_64:
        return f"segchain.exe is for machine {machine:#06x}, not x86-64"
    return None


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    archive, readme = argv
    problems = []
    with zipfile.ZipFile(archive) as z:
        names = set(z.namelist())
        if names != WANTED:
            problems.append(f"holds {sorted(names)}, expected {sorted(WANTED)}")
        if "README.md" in names:
            with open(readme, "rb") as f:
                if z.read("README.md") != f.read():
                    problems.append("README.md differs from the source tree's")
        if "segchain.exe" in names:
            p = exe_problem(z.read("segchain.exe"))
            if p:
                problems.append(p)
    for p in problems:
        print(f"FAIL {archive}: {p}")
    if not problems:
        print(f"ok   {archive}: {', '.join(sorted(WANTED))}")
    print(f"archive: {0 if problems else 1} passed, {1 if problems else 0} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
