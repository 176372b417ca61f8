#!/usr/bin/env python3
"""Checks the Windows release archives made by CPack.

An archive segchain-<version>-win64.zip (or -win32.zip), <version> being
the one of project() in the source tree's CMakeLists.txt, must hold one
folder of the archive's name (segchain-<version>-win64/), so that
unpacking it gives that folder and nothing beside it, and in that folder
exactly:

  segchain.exe         a PE executable for x86-64 (win64) or i386 (win32)
                       whose version resource carries that version, in the
                       fixed file information and in the FileVersion and
                       ProductVersion strings, with its description,
                       copyright and original file name; and whose
                       application manifest (the one the loader reads,
                       resource 1) names segchain at that version for that
                       processor, asks to run as the user who starts it
                       (asInvoker) and lists the supported Windows versions
  README-en.txt        docs/guide.en.md    } UTF-8 with a byte-order mark,
  README-ja.txt        docs/README.ja.md   } CR LF line ends
  CHANGES.txt          CHANGES             }
  LICENSE.txt          LICENSE             ASCII, CR LF line ends
  sample/JWC_TEMP.TXT  samples/room.txt, CR LF line ends
  segchain.bat, ...    the command files of the host's external-command
                       menu, one for each entry of commands/command-files.txt

(and the folder entries of the top folder and of sample/). Each text file must have CR LF line ends
only, no bare LF or CR, and must equal its source in the repository after
that conversion.

Each command file must be as the host and cmd.exe read it: code page 932
that decodes, CR LF line ends only, no byte-order mark; a first line `REM `
and a description in Japanese that names the file's options; `@echo off`
second; then the host's directives `REM #jww`, `REM #cd`, `REM #h1`,
`REM #hc` with a prompt in Japanese and `REM #e`, in that order, each with
its `#` within the first 10 bytes of its line; then one line that runs
segchain.exe with options that the program (--program, the native build of
the same source) takes for an everyday run, and after it
`if %errorlevel% neq 0 pause`, and nothing more. And it must be the file
that its entry of the table makes.

Usage: check_archive.py --program SEGCHAIN [--source DIR] ARCHIVE...
"""

from __future__ import annotations

import argparse
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile
from functools import lru_cache

from tests.support import command_files

BOM = b"\xef\xbb\xbf"
MACHINES = {"win64": (0x8664, 0x20B, "x86-64"), "win32": (0x014C, 0x10B, "i386")}
RT_VERSION = 16
RT_MANIFEST = 24
# The one manifest resource that the loader reads for a program.
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
MANIFEST_ARCH = {"win64": "amd64", "win32": "x86"}
# The Windows versions of the manifest's supportedOS entries.
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
FIXED_SIGNATURE = 0xFEEF04BD
VFT_APP = 1
VOS_NT_WINDOWS32 = 0x00040004
# Language and code page of the string table (US English, Unicode).
STRING_TABLE = "040904B0"

# Name in the archive: (source in the repository, byte-order mark, a word
# that the first line must hold to say what the file is).
TEXTS = {
    "README-en.txt": ("docs/guide.en.md", True, "English"),
    "README-ja.txt": ("docs/README.ja.md", True, "日本語"),
    "LICENSE.txt": ("LICENSE", False, "MIT"),
    "CHANGES.txt": ("CHANGES", True, "changes"),
    "sample/JWC_TEMP.TXT": ("samples/room.txt", False, None),
}
FOLDERS = {"", "sample/"}
# The host's directives, in the order in which it must find them, and how
# far into its line it looks for a directive's "#".
DIRECTIVES = ("#jww", "#cd", "#h1", "#hc", "#e")
DIRECTIVE_REACH = 10
PAUSE_ON_FAILURE = "if %errorlevel% neq 0 pause"


def expected_files(source: str) -> set[str]:
    return {"segchain.exe", *TEXTS, *(f.name for f in command_files.table(source))}


def project_version(source: str) -> tuple[int, int, int]:
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"project\(\s*segchain\s+VERSION\s+(\d+)\.(\d+)\.(\d+)\b", f.read())
    if not m:
        raise SystemExit("check_archive: no project(segchain VERSION x.y.z) in CMakeLists.txt")
    return int(m[1]), int(m[2]), int(m[3])


def windows_text(source: bytes, bom: bool) -> bytes:
    """The source as the archive must hold it: every line ending in CR LF."""
    lines = source.replace(b"\r\n", b"\n").rstrip(b"\n").split(b"\n")
    return (BOM if bom else b"") + b"".join(line + b"\r\n" for line in lines)


# ---- the PE file and its version resource ---------------------------------

class PEError(Exception):
    pass


def unpack(fmt: str, data: bytes, at: int) -> tuple:
    if at < 0 or at + struct.calcsize(fmt) > len(data):
        raise PEError(f"truncated at {at:#x}")
    return struct.unpack_from(fmt, data, at)


def pe_headers(data: bytes) -> tuple[int, int, list[tuple[int, int, int, int]], dict[int, tuple[int, int]]]:
    """Machine, optional header magic, sections (rva, virtual size, file
    offset, raw size) and data directories (index: (rva, size))."""
    if data[:2] != b"MZ":
        raise PEError("no MZ header")
    (pe_at,) = unpack("<I", data, 0x3C)
    if data[pe_at:pe_at + 4] != b"PE\0\0":
        raise PEError("no PE header")
    machine, nsections, _, _, _, opt_size, _ = unpack("<HHIIIHH", data, pe_at + 4)
    opt_at = pe_at + 24
    (magic,) = unpack("<H", data, opt_at)
    if magic == 0x10B:
        count_at, dirs_at = opt_at + 92, opt_at + 96
    elif magic == 0x20B:
        count_at, dirs_at = opt_at + 108, opt_at + 112
    else:
        raise PEError(f"unknown optional header magic {magic:#x}")
    (ndirs,) = unpack("<I", data, count_at)
    dirs = {i: unpack("<II", data, dirs_at + 8 * i) for i in range(min(ndirs, 16))}
    sections = []
    table_at = opt_at + opt_size
    for i in range(nsections):
        vsize, rva, raw_size, raw_at = unpack("<IIII", data, table_at + 40 * i + 8)
        sections.append((rva, vsize, raw_at, raw_size))
    return machine, magic, sections, dirs


def rva_offset(sections: list[tuple[int, int, int, int]], rva: int) -> int:
    for start, vsize, raw_at, raw_size in sections:
        if start <= rva < start + max(vsize, raw_size):
            return raw_at + rva - start
    raise PEError(f"address {rva:#x} lies in no section")


def resources(data: bytes, type_id: int) -> list[tuple[int, bytes]]:
    """The name (a number; -1 for a name given as text) and data of every
    resource of that type, in any language."""
    _, _, sections, dirs = pe_headers(data)
    rva, size = dirs.get(2, (0, 0))
    if not rva or not size:
        raise PEError("no resource section")
    root = rva_offset(sections, rva)

    def entries(directory: int) -> list[tuple[int, int]]:
        named, ids = unpack("<HH", data, root + directory + 12)
        return [unpack("<II", data, root + directory + 16 + 8 * i) for i in range(named + ids)]

    found = []
    for kind, type_at in entries(0):
        if kind != type_id or not type_at & 0x80000000:
            continue
        for name, name_at in entries(type_at & 0x7FFFFFFF):
            if not name_at & 0x80000000:
                continue
            for _, lang_at in entries(name_at & 0x7FFFFFFF):
                if lang_at & 0x80000000:
                    continue
                data_rva, data_size, _, _ = unpack("<IIII", data, root + lang_at)
                at = rva_offset(sections, data_rva)
                found.append((-1 if name & 0x80000000 else name, data[at:at + data_size]))
    return found


def version_block(res: bytes, at: int = 0) -> tuple[str, int, object, list]:
    """One block of a VS_VERSIONINFO tree: key, type (1 text, 0 binary),
    value (str or bytes) and the child blocks."""
    length, value_length, kind = unpack("<HHH", res, at)
    if length < 6 or at + length > len(res):
        raise PEError(f"version block at {at:#x} of length {length} overruns the resource")
    key_at = at + 6
    key_end = key_at
    while res[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= at + length:
            raise PEError(f"version block at {at:#x} has an unterminated key")
    key = res[key_at:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if kind == 1 else value_length
    raw = res[value_at:value_at + value_size]
    value: object = raw.decode("utf-16-le").rstrip("\0") if kind == 1 else raw
    children = []
    child = (value_at + value_size + 3) & ~3
    while child < at + length:
        block = version_block(res, child)
        children.append(block)
        (child_length,) = unpack("<H", res, child)
        child = (child + child_length + 3) & ~3
    return key, kind, value, children


def version_problems(exe: bytes, version: tuple[int, int, int]) -> list[str]:
    text = "%d.%d.%d" % version
    ms, ls = version[0] << 16 | version[1], version[2] << 16
    try:
        found = resources(exe, RT_VERSION)
        if len(found) != 1:
            return [f"segchain.exe has {len(found)} version resources, not one"]
        key, _, fixed, children = version_block(found[0][1])
    except PEError as e:
        return [f"segchain.exe: version resource unreadable: {e}"]
    problems = []
    if key != "VS_VERSION_INFO":
        problems.append(f"version resource begins with {key!r}, not VS_VERSION_INFO")
    if not isinstance(fixed, bytes) or len(fixed) != 52:
        return problems + ["version resource has no fixed file information"]
    (sig, _, file_ms, file_ls, prod_ms, prod_ls, _, flags, os_, ftype, _, _, _) = \
        struct.unpack("<13I", fixed)
    if sig != FIXED_SIGNATURE:
        problems.append(f"fixed file information signature {sig:#x}")
    for what, got in (("file version", (file_ms, file_ls)), ("product version", (prod_ms, prod_ls))):
        if got != (ms, ls):
            shown = "%d.%d.%d.%d" % (got[0] >> 16, got[0] & 0xFFFF, got[1] >> 16, got[1] & 0xFFFF)
            problems.append(f"fixed {what} is {shown}, not {text}.0")
    if (flags, os_, ftype) != (0, VOS_NT_WINDOWS32, VFT_APP):
        problems.append(f"fixed file flags, OS and type are {flags:#x}, {os_:#x}, {ftype:#x}")

    blocks = {k: c for k, _, _, c in children}
    tables = blocks.get("StringFileInfo", [])
    if [t[0].upper() for t in tables] != [STRING_TABLE]:
        problems.append(f"string tables {[t[0] for t in tables]}, not [{STRING_TABLE!r}]")
    strings = {k: v for t in tables for k, _, v, _ in t[3]}
    wanted = {
        "FileVersion": lambda v: v == text,
        "ProductVersion": lambda v: v == text,
        "OriginalFilename": lambda v: v == "segchain.exe",
        "ProductName": lambda v: v == "segchain",
        "FileDescription": lambda v: "segchain" in v and len(v) > len("segchain"),
        "LegalCopyright": lambda v: "2026 segchain developers" in v,
    }
    for name, good in wanted.items():
        if name not in strings:
            problems.append(f"version resource lacks {name}")
        elif not good(strings[name]):
            problems.append(f"version resource's {name} is {strings[name]!r}")
    translations = [v for k, _, v, _ in blocks.get("VarFileInfo", []) if k == "Translation"]
    if translations != [struct.pack("<HH", 0x0409, 1200)]:
        problems.append(f"version resource's translation is {translations}, not US English, Unicode")
    return problems


def manifest_problems(exe: bytes, arch: str, version: tuple[int, int, int]) -> list[str]:
    try:
        found = resources(exe, RT_MANIFEST)
    except PEError as e:
        return [f"segchain.exe: manifest unreadable: {e}"]
    if [name for name, _ in found] != [CREATEPROCESS_MANIFEST_RESOURCE_ID]:
        return [f"segchain.exe has the manifest resources {[name for name, _ in found]}, "
                f"not the one the loader reads ({CREATEPROCESS_MANIFEST_RESOURCE_ID})"]
    try:
        root = ET.fromstring(found[0][1])
    except ET.ParseError as e:
        return [f"segchain.exe: the manifest is not well-formed XML: {e}"]
    problems = []
    if root.tag != f"{{{ASM_V1}}}assembly" or root.get("manifestVersion") != "1.0":
        problems.append(f"the manifest is {root.tag!r} version {root.get('manifestVersion')!r}, "
                        f"not an assembly manifest 1.0")
    identity = root.find(f"{{{ASM_V1}}}assemblyIdentity")
    wanted = {"type": "win32", "name": "segchain", "version": "%d.%d.%d.0" % version,
              "processorArchitecture": MANIFEST_ARCH[arch]}
    got = {} if identity is None else {k: identity.get(k) for k in wanted}
    if got != wanted:
        problems.append(f"the manifest's assembly identity is {got}, not {wanted}")
    levels = root.findall(f"{{{ASM_V3}}}trustInfo/{{{ASM_V3}}}security/"
                          f"{{{ASM_V3}}}requestedPrivileges/{{{ASM_V3}}}requestedExecutionLevel")
    shown = [(e.get("level"), e.get("uiAccess")) for e in levels]
    if shown != [("asInvoker", "false")]:
        problems.append(f"the manifest's requested execution levels are {shown}, "
                        f"not asInvoker without UI access")
    ids = [e.get("Id") for e in root.findall(f"{{{COMPATIBILITY}}}compatibility/"
                                             f"{{{COMPATIBILITY}}}application/"
                                             f"{{{COMPATIBILITY}}}supportedOS")]
    missing = [name for guid, name in SUPPORTED_OS.items() if guid not in ids]
    if missing:
        problems.append(f"the manifest's supported OS entries lack {missing}")
    unknown = [guid for guid in ids if guid not in SUPPORTED_OS]
    if unknown:
        problems.append(f"the manifest's supported OS entries hold the unknown {unknown}")
    if len(ids) != len(set(ids)):
        problems.append("the manifest names a supported OS twice")
    return problems


def exe_problems(exe: bytes, arch: str, version: tuple[int, int, int]) -> list[str]:
    machine, magic, name = MACHINES[arch]
    try:
        got_machine, got_magic, _, _ = pe_headers(exe)
    except PEError as e:
        return [f"segchain.exe: {e}"]
    if (got_machine, got_magic) != (machine, magic):
        return [f"segchain.exe is for machine {got_machine:#06x} (optional header "
                f"{got_magic:#x}), not {name}"]
    return version_problems(exe, version) + manifest_problems(exe, arch, version)


# ---- the text files -------------------------------------------------------

def line_end_problems(name: str, body: bytes) -> list[str]:
    """A text file of the archive has CR LF line ends only, the last line
    ended too."""
    problems = []
    bare_lf = body.count(b"\n") - body.count(b"\r\n")
    bare_cr = body.count(b"\r") - body.count(b"\r\n")
    if bare_lf or bare_cr:
        problems.append(f"{name} has {bare_lf} bare LF and {bare_cr} bare CR line ends")
    if not body.endswith(b"\r\n"):
        problems.append(f"{name} does not end with CR LF")
    return problems


def text_problems(name: str, data: bytes, source: str) -> list[str]:
    src_name, bom, first_word = TEXTS[name]
    problems = []
    body = data[len(BOM):] if bom and data.startswith(BOM) else data
    if bom and not data.startswith(BOM):
        problems.append(f"{name} does not start with the UTF-8 byte-order mark")
    if not bom and data.startswith(BOM):
        problems.append(f"{name} starts with a byte-order mark")
    problems += line_end_problems(name, body)
    try:
        text = body.decode("utf-8" if bom else "ascii")
    except UnicodeDecodeError as e:
        problems.append(f"{name} is not {'UTF-8' if bom else 'ASCII'}: {e}")
        text = ""
    if BOM.decode("utf-8") in text:
        problems.append(f"{name} holds a second byte-order mark")
    if first_word and first_word not in text.split("\r\n")[0]:
        problems.append(f"{name}: the first line does not say {first_word!r}")
    with open(os.path.join(source, src_name), "rb") as f:
        if data != windows_text(f.read(), bom):
            problems.append(f"{name} differs from {src_name} with CR LF line ends"
                            f"{' and a byte-order mark' if bom else ''}")
    return problems


# ---- the command files ----------------------------------------------------

@lru_cache(maxsize=None)
def everyday_problem(program: str, options: tuple, source: str) -> str | None:
    with open(os.path.join(source, command_files.SAMPLE), "rb") as f:
        selection = f.read()
    return command_files.everyday_problem([program], options, selection)


def is_japanese(text: str) -> bool:
    return any(ord(c) > 0x7F for c in text)


def command_file_problems(name: str, data: bytes, wanted: command_files.CommandFile,
                          program: str, source: str) -> list[str]:
    problems = []
    if data.startswith(BOM) or data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        problems.append(f"{name} starts with a byte-order mark")
    problems += line_end_problems(name, data)
    try:
        data.decode("cp932")
    except UnicodeDecodeError as e:
        problems.append(f"{name} is not code page 932: {e}")
    lines = data.split(b"\r\n")[:-1] if data.endswith(b"\r\n") else data.split(b"\r\n")
    text = [line.decode("cp932", "replace") for line in lines]
    if len(text) < 2:
        return problems + [f"{name} has {len(text)} lines"]
    description = text[0][len("REM "):] if text[0].startswith("REM ") else None
    if not description or not is_japanese(description):
        problems.append(f"{name}: the first line {text[0]!r} is no `REM` and a description "
                        f"in Japanese")
    if text[1] != "@echo off":
        problems.append(f"{name}: the second line is {text[1]!r}, not '@echo off'")
    at, found = 2, []
    while at < len(lines) and lines[at].startswith(b"REM") and b"#" in lines[at]:
        line = lines[at]
        hash_at = line.index(b"#")
        if hash_at >= DIRECTIVE_REACH:
            problems.append(f"{name}:{at + 1}: the directive's '#' is byte {hash_at + 1} of "
                            f"its line, beyond the host's reach ({DIRECTIVE_REACH})")
        if hash_at <= 3 or line[3:hash_at].strip(b" "):
            problems.append(f"{name}:{at + 1}: {text[at]!r} is no `REM #` directive")
        directive, _, rest = text[at][text[at].index("#"):].partition(" ")
        found.append(directive)
        if directive == "#hc" and not is_japanese(rest):
            problems.append(f"{name}:{at + 1}: `#hc` without a prompt in Japanese")
        if directive != "#hc" and rest.strip():
            problems.append(f"{name}:{at + 1}: {text[at]!r} has more after its directive")
        at += 1
    if tuple(found) != DIRECTIVES:
        problems.append(f"{name}: the directives are {found}, not {list(DIRECTIVES)} in that "
                        f"order")
    rest = text[at:]
    words = rest[0].split(" ") if rest else []
    if len(rest) != 2 or words[0] != "segchain.exe" or rest[1] != PAUSE_ON_FAILURE:
        problems.append(f"{name}: after the directives {rest}, not one line that runs "
                        f"segchain.exe and then {PAUSE_ON_FAILURE!r}")
    else:
        options = tuple(words[1:])
        unnamed = [w for w in options if description and w not in description]
        if unnamed:
            problems.append(f"{name}: the description does not name the options {unnamed}")
        wrong = everyday_problem(program, options, source)
        if wrong:
            problems.append(f"{name}: {rest[0]!r} {wrong}")
    if data != wanted.data():
        problems.append(f"{name} is not the file that its entry of {command_files.TABLE} "
                        f"makes")
    return problems


def check_archive(archive: str, source: str, program: str) -> list[str]:
    version = project_version(source)
    m = re.fullmatch(r"segchain-(.+)-(win64|win32)\.zip", os.path.basename(archive))
    if not m:
        return [f"the name is not segchain-<version>-win64.zip or -win32.zip"]
    if m[1] != "%d.%d.%d" % version:
        return [f"the name carries version {m[1]}, CMakeLists.txt {'%d.%d.%d' % version}"]
    top = os.path.basename(archive)[:-len(".zip")] + "/"
    problems = []
    with zipfile.ZipFile(archive) as z:
        names = z.namelist()
        if len(names) != len(set(names)):
            problems.append("holds a name twice")
        outside = sorted(n for n in names if not n.startswith(top))
        if outside:
            problems.append(f"holds {outside} outside the folder {top}")
        inside = [n[len(top):] for n in names if n.startswith(top)]
        files = {n for n in inside if not n.endswith("/") and n}
        folders = {n for n in inside if n.endswith("/") or not n}
        expected = expected_files(source)
        if files != expected:
            problems.append(f"holds {sorted(files)} in {top}, expected {sorted(expected)}")
        if not folders <= FOLDERS:
            problems.append(f"holds the folders {sorted(folders - FOLDERS)} in {top}")
        if "segchain.exe" in files:
            problems += exe_problems(z.read(top + "segchain.exe"), m[2], version)
        for name in sorted(files & set(TEXTS)):
            problems += text_problems(name, z.read(top + name), source)
        for wanted in command_files.table(source):
            if wanted.name in files:
                problems += command_file_problems(wanted.name, z.read(top + wanted.name),
                                                  wanted, program, source)
    return problems


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--source", default=os.path.join(os.path.dirname(__file__), "..", ".."),
                    help="the repository (default: the one holding this script)")
    ap.add_argument("--program", required=True,
                    help="segchain built natively from the same source, to run the command "
                         "files' options")
    ap.add_argument("archives", nargs="+", metavar="ARCHIVE")
    a = ap.parse_args(argv)
    program = os.path.abspath(a.program)
    failed = 0
    for archive in a.archives:
        problems = check_archive(archive, a.source, program)
        for p in problems:
            print(f"FAIL {archive}: {p}")
        if problems:
            failed += 1
        else:
            print(f"ok   {archive}: {', '.join(sorted(expected_files(a.source)))} in one "
                  f"folder; version {'%d.%d.%d' % project_version(a.source)} in the resource, "
                  f"manifest asInvoker; the command files as the host reads them")
    print(f"archive: {len(a.archives) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
