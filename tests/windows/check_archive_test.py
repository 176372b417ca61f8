#!/usr/bin/env python3
"""Tests the archive check itself: a release archive made by CPack passes,
and each of a table of spoilt copies of it (a bare LF, a missing
byte-order mark, a changed version in the resource, a manifest that asks
for more rights, a file too many, a file beside the top folder, a command
file in UTF-8 or with its directives out of order, ...) fails with the
problem it was spoilt with.

Usage: check_archive_test.py --program SEGCHAIN ARCHIVE...
       (archives that check_archive.py passes with that program)
"""

from __future__ import annotations

import os
import struct
import sys
import tempfile
import zipfile

from tests.windows import check_archive

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
UTF16 = "utf-16-le"


def replace_once(data: bytes, old: bytes, new: bytes) -> bytes:
    assert len(old) == len(new) and data.count(old) >= 1, (old, new)
    return data.replace(old, new, 1)


def patch_string(exe: bytes, key: str, new: str) -> bytes:
    """Gives the version resource's string KEY the value NEW (of the same length)."""
    at = exe.index((key + "\0").encode(UTF16))
    value_at = exe.index(b"\0\0", at + 2 * len(key)) + 2
    value_at = (value_at + 3) & ~3
    old = exe[value_at:value_at + 2 * len(new)]
    assert len(old.decode(UTF16)) == len(new)
    return exe[:value_at] + new.encode(UTF16) + exe[value_at + 2 * len(new):]


def patch_fixed_version(exe: bytes) -> bytes:
    at = exe.index(struct.pack("<I", check_archive.FIXED_SIGNATURE))
    (ms,) = struct.unpack_from("<I", exe, at + 8)
    return exe[:at + 8] + struct.pack("<I", ms + 1) + exe[at + 12:]


def patch_manifest(old: bytes, new: bytes):
    """Changes a text of the manifest resource for one of the same length."""
    def change(exe: bytes) -> bytes:
        at = exe.index(b"<assembly ")
        end = exe.index(b"</assembly>", at)
        assert exe.count(old, at, end) >= 1, old
        return exe[:at] + exe[at:end].replace(old, new, 1) + exe[end:]
    return change


def renumber_manifest(exe: bytes) -> bytes:
    """Gives the manifest resource the number 2, which the loader does not
    read for a program."""
    _, _, sections, dirs = check_archive.pe_headers(exe)
    root = check_archive.rva_offset(sections, dirs[2][0])
    named, ids = struct.unpack_from("<HH", exe, root + 12)
    for i in range(named + ids):
        kind, at = struct.unpack_from("<II", exe, root + 16 + 8 * i)
        if kind == check_archive.RT_MANIFEST:
            name_entry = root + (at & 0x7FFFFFFF) + 16
            (name,) = struct.unpack_from("<I", exe, name_entry)
            assert name == check_archive.CREATEPROCESS_MANIFEST_RESOURCE_ID
            return exe[:name_entry] + struct.pack("<I", 2) + exe[name_entry + 4:]
    raise AssertionError("no manifest resource")


# Each spoiler changes the archive's files, a dict of names in the top
# folder (top is that folder's name, with its "/").
def with_file(name, change):
    def spoil(files, top):
        files[top + name] = change(files[top + name])
    return spoil


def added(name, data=b"x\r\n"):
    def spoil(files, top):
        files[top + name] = data
    return spoil


def removed(name):
    def spoil(files, top):
        del files[top + name]
    return spoil


def beside_top(name, data=b"x\r\n"):
    def spoil(files, top):
        files[name] = data
    return spoil


def command_lines(name, change):
    """A command file's lines (text, without their line ends) changed."""
    def spoil_data(data: bytes) -> bytes:
        lines = data.decode("cp932").split("\r\n")[:-1]
        return "".join(line + "\r\n" for line in change(lines)).encode("cp932")
    return with_file(name, spoil_data)


def swapped(i, j):
    def change(lines):
        lines[i], lines[j] = lines[j], lines[i]
        return lines
    return change


def line_replaced(i, old, new):
    def change(lines):
        assert old in lines[i], (lines[i], old)
        lines[i] = lines[i].replace(old, new, 1)
        return lines
    return change


def under_top(other):
    """Every file moved into another top folder."""
    def spoil(files, top):
        for name in list(files):
            files[other + name[len(top):]] = files.pop(name)
    return spoil


# (what is spoilt, how, name of the spoilt archive or None to keep it, a
# phrase that the check must report)
SPOILT = [
    ("a bare LF in the English guide", with_file("README-en.txt", lambda d: d.replace(b"\r\n", b"\n", 1)),
     None, "bare LF"),
    ("a bare CR in the list of changes", with_file("CHANGES.txt", lambda d: d.replace(b"\r\n", b"\r", 1)),
     None, "bare CR"),
    ("the Japanese guide without its byte-order mark", with_file("README-ja.txt", lambda d: d[3:]),
     None, "does not start with the UTF-8 byte-order mark"),
    ("a byte-order mark on the licence", with_file("LICENSE.txt", lambda d: check_archive.BOM + d),
     None, "starts with a byte-order mark"),
    ("the sample with LF line ends", with_file("sample/JWC_TEMP.TXT", lambda d: d.replace(b"\r\n", b"\n")),
     None, "bare LF"),
    ("the Japanese guide not UTF-8", with_file("README-ja.txt", lambda d: d[:40] + b"\xff" + d[41:]),
     None, "is not UTF-8"),
    ("the licence not ASCII", with_file("LICENSE.txt", lambda d: d.replace(b"(c)", b"\xc2\xa9 ", 1)),
     None, "is not ASCII"),
    ("a word of the English guide changed",
     with_file("README-en.txt", lambda d: replace_once(d, b"bridging", b"brigding")),
     None, "differs from docs/guide.en.md"),
    ("the list of changes without its last line end", with_file("CHANGES.txt", lambda d: d[:-2]),
     None, "does not end with CR LF"),
    ("a file too many", added("README.md"), None, "expected"),
    ("the sample missing", removed("sample/JWC_TEMP.TXT"), None, "expected"),
    ("a folder too many", added("docs/", b""), None, "folders"),
    ("the fixed file version changed", with_file("segchain.exe", patch_fixed_version),
     None, "fixed file version"),
    ("the FileVersion string changed", with_file("segchain.exe", lambda d: patch_string(d, "FileVersion", "1.0.9")),
     None, "FileVersion is '1.0.9'"),
    ("the ProductVersion string changed",
     with_file("segchain.exe", lambda d: patch_string(d, "ProductVersion", "9.0.0")),
     None, "ProductVersion is '9.0.0'"),
    ("the original file name changed",
     with_file("segchain.exe", lambda d: patch_string(d, "OriginalFilename", "segchain.dll")),
     None, "OriginalFilename is 'segchain.dll'"),
    ("the version resource's key spoilt",
     with_file("segchain.exe", lambda d: replace_once(d, "VS_VERSION_INFO".encode(UTF16),
                                                      "VS_VERSION_INFX".encode(UTF16))),
     None, "not VS_VERSION_INFO"),
    ("no PE header", with_file("segchain.exe", lambda d: d[:0x3C] + b"\0\0\0\0" + d[0x40:]),
     None, "no PE header"),
    ("a manifest that asks for the administrator's rights",
     with_file("segchain.exe", patch_manifest(b'level="asInvoker" uiAccess="false"',
                                              b'level="requireAdministrator"      ')),
     None, "not asInvoker"),
    ("the manifest's version changed",
     with_file("segchain.exe", patch_manifest(b'version="1.', b'version="7.')),
     None, "assembly identity"),
    ("a supported OS entry spoilt",
     with_file("segchain.exe", patch_manifest(b"{8e0f7a12-", b"{8e0f7a13-")),
     None, "lack ['Windows 10 and 11']"),
    ("the manifest not well-formed",
     with_file("segchain.exe", patch_manifest(b"</trustInfo>", b"</trustInfx>")),
     None, "not well-formed"),
    ("the manifest under a number the loader does not read",
     with_file("segchain.exe", renumber_manifest), None, "the manifest resources [2]"),
    ("a file beside the top folder", beside_top("README.txt"), None, "outside the folder"),
    ("a command file with a byte-order mark",
     with_file("segchain.bat", lambda d: check_archive.BOM + d), None, "starts with a byte-order mark"),
    ("a command file with LF line ends",
     with_file("segchain-pl.bat", lambda d: d.replace(b"\r\n", b"\n")), None, "bare LF"),
    ("a command file in UTF-8",
     with_file("segchain.bat", lambda d: d.decode("cp932").encode("utf-8")), None,
     "is not code page 932"),
    ("a command file missing", removed("segchain-join.bat"), None, "expected"),
    ("@echo off before the description", command_lines("segchain.bat", swapped(0, 1)), None,
     "not '@echo off'"),
    ("a description in English",
     command_lines("segchain-closed.bat", lambda lines: ["REM join the lines, closed (/r /k)"]
                   + lines[1:]),
     None, "no `REM` and a description in Japanese"),
    ("the description that names other options",
     command_lines("segchain-pl.bat", line_replaced(0, "/m1", "/m3")), None,
     "does not name the options ['/m1']"),
    ("#cd before #jww", command_lines("segchain.bat", swapped(2, 3)), None,
     "not ['#jww', '#cd', '#h1', '#hc', '#e'] in that order"),
    ("#e missing", command_lines("segchain-order.bat", lambda lines: lines[:6] + lines[7:]),
     None, "in that order"),
    ("a directive's # beyond the 10th byte",
     command_lines("segchain.bat", line_replaced(4, "REM #h1", "REM       #h1")), None,
     "beyond the host's reach"),
    ("#hc without its prompt",
     command_lines("segchain-join.bat", lambda lines: lines[:5] + ["REM #hc"] + lines[6:]),
     None, "`#hc` without a prompt"),
    ("the pause as `if errorlevel 1`, which misses -1",
     command_lines("segchain.bat", line_replaced(8, "if %errorlevel% neq 0 pause",
                                                 "if errorlevel 1 pause")),
     None, "not one line that runs segchain.exe"),
    ("no pause", command_lines("segchain-closed.bat", lambda lines: lines[:8]), None,
     "not one line that runs segchain.exe"),
    ("a command line with an option the program does not take",
     command_lines("segchain-join.bat", lambda lines: [lines[0] + " /x"] + lines[1:7]
                   + [lines[7] + " /x"] + lines[8:]),
     None, "does not change the drawing as an everyday command line does"),
    ("a command line at a test level",
     command_lines("segchain-order.bat", lambda lines: [lines[0] + " /t1"] + lines[1:7]
                   + ["segchain.exe /t1"] + lines[8:]),
     None, "does not change the drawing as an everyday command line does"),
    ("a command file edited by hand",
     command_lines("segchain.bat", line_replaced(5, "範囲選択", "選択")), None,
     "is not the file that its entry of commands/command-files.txt makes"),
    ("the files in another top folder", under_top("segchain/"), None, "outside the folder"),
]


def other_arch(name: str) -> str:
    return name.replace("-win64.", "-winXX.").replace("-win32.", "-win64.").replace("-winXX.", "-win32.")


def write_zip(path: str, files: dict[str, bytes]) -> None:
    """An archive of the files (folders end with "/")."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files.items():
            z.writestr(name, data)


def test_archive(archive: str, program: str) -> list[str]:
    failures = []
    base = os.path.basename(archive)
    with zipfile.ZipFile(archive) as z:
        good = {n: z.read(n) for n in z.namelist()}
    version = "%d.%d.%d" % check_archive.project_version(SOURCE)
    top = base[:-len(".zip")] + "/"
    cases = SPOILT + [
        ("the program of the other machine", under_top(other_arch(base)[:-len(".zip")] + "/"),
         other_arch(base),
         "not i386" if "-win64." in base else "not x86-64"),
        ("another version in the name", lambda files, top: None, base.replace(version, "9.9.9"),
         "carries version 9.9.9"),
        ("nothing", lambda files, top: None, None, None),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        for what, spoil, name, phrase in cases:
            files = dict(good)
            spoil(files, top)
            path = os.path.join(tmp, name or base)
            write_zip(path, files)
            problems = check_archive.check_archive(path, SOURCE, program)
            os.remove(path)
            if os.environ.get("CHECK_ARCHIVE_TEST_VERBOSE"):
                print(f"  {what}: {problems}")
            if phrase is None:
                ok = problems == []
            else:
                ok = any(phrase in p for p in problems)
            if not ok:
                failures.append(f"{base} with {what}: expected "
                                f"{'no problem' if phrase is None else repr(phrase)}, got {problems}")
    print(f"check_archive_test {base}: {len(cases) - len(failures)} passed, {len(failures)} failed")
    return failures


def main(argv: list[str]) -> int:
    if len(argv) < 3 or argv[0] != "--program":
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(argv[1])
    failures = [f for archive in argv[2:] for f in test_archive(archive, program)]
    for f in failures:
        print(f"FAIL {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
