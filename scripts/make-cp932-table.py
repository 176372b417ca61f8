#!/usr/bin/env python3
"""Writes src/platform/cp932_table.cc: the UTF-16 code unit of every
character of two bytes in code page 932, from Python's codec of that code
page (which gives the same units as the Windows system and as the C
library's iconv "CP932"; src/platform/cp932_test.cc checks the table
against the latter).

    python3 scripts/make-cp932-table.py
"""

import os

LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "platform",
                   "cp932_table.cc")


def unit(lead: int, trail: int) -> int:
    try:
        text = bytes([lead, trail]).decode("cp932")
    except UnicodeDecodeError:
        return 0
    assert len(text) == 1 and ord(text) <= 0xFFFF
    return ord(text)


def main() -> None:
    lines = [
        "// Made by scripts/make-cp932-table.py; do not edit.",
        "//",
        "// The UTF-16 code unit of each character of two bytes in code page 932,",
        "// by lead byte (0x81-0x9F, 0xE0-0xFC) and second byte (0x40-0x7E,",
        "// 0x80-0xFC); 0 where the code page assigns none.",
        '#include "platform/cp932.h"',
        "",
        "namespace cp932 {",
        "",
        "extern const char16_t kDoubleByteUnits[kLeads][kTrails] = {",
    ]
    for lead in LEADS:
        units = [unit(lead, t) for t in TRAILS]
        lines.append("    {  // 0x%02X" % lead)
        for i in range(0, len(units), 12):
            lines.append("        " + " ".join("0x%04X," % u for u in units[i:i + 12]))
        lines.append("    },")
    lines += ["};", "", "}  // namespace cp932", ""]
    with open(OUT, "w", newline="\n") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
