#!/usr/bin/env python3
"""Checks that the commands of README.md and docs/developers.md stay true.

Every indented block of both files carries a marker comment on the line
before it, which says what the block is and how it is checked:

  <!-- commands: setup; makes FILE ... -->
      the set-up commands for a fresh machine (README only). Together they
      are exactly `bash scripts/demo.sh` and `bash scripts/run-tests.sh`.
      The demo is run in a scratch copy of the repository and must end with
      status 0 and make the files named; the test command is what runs this
      check, so it is not run, but .ci/run must run it.
  <!-- commands: run; makes FILE ... -->
      run as written in the scratch copy, after the demo, in order; each
      must end with status 0, and the files named must be there.
  <!-- output: COMMAND -->
      what COMMAND prints, run in the scratch copy: the block must be it.
  <!-- commands: host -->
      command lines for the host, `segchain.exe OPTIONS`: exactly those of
      the command files (commands/command-files.txt), in their order. The
      program is run with those options on the sample as the host runs it,
      and must change the drawing: status 0, nothing on the console, the
      exchange file replaced by the result and no work file left (so no
      test level and no illegal option).
  <!-- commands: check -->
      not run here, since they need root, the cross compilers or wine, or
      measure for minutes: each command's scripts, modules, toolchain
      files, build options and packages must be there, and every --option
      it gives must be one that its script or module reads.
  <!-- text -->
      no command (a list of files, a record).

Besides: every link to a file of the repository points to a file that is
there, and to a heading that is there; the README's messages are the
English guide's; the README names every command file (`NAME.bat`) and no
other.

Usage: python3 -m tests.docs.check_readme --program PATH [--source DIR] [--keep DIR]
"""

from __future__ import annotations

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

from tests.support import command_files
from tests.support.names import FAILURE_MESSAGES, QUOTED_MESSAGE

FILES = ("README.md", "docs/developers.md")
SETUP = ["bash scripts/demo.sh", "bash scripts/run-tests.sh"]
SAMPLE = "samples/room.txt"
MARKER = re.compile(r"^<!-- (?:commands: (setup|run|host|check)(?:; makes ([^>]*))?"
                    r"|output: (.*?)|(text)) -->$")
TIMEOUT = 900
# Programs that a "check" command may name, as they are on a build machine.
BUILD_TOOLS = ("cmake", "ctest", "cpack")


class Block:
    def __init__(self, path, line, kind, makes, command, lines):
        self.path, self.line, self.kind = path, line, kind
        self.makes, self.command, self.lines = makes, command, lines

    @property
    def where(self):
        return "%s:%d" % (self.path, self.line)

    def commands(self):
        """The block's command lines, continued lines joined."""
        out, pending = [], ""
        for line in self.lines:
            if line.endswith("\\"):
                pending += line[:-1]
                continue
            out.append((pending + line).strip())
            pending = ""
        return [c for c in out if c]


def blocks_of(source, path):
    """The indented blocks of a Markdown file, each with its marker; an
    indented block without a marker is an error."""
    with open(os.path.join(source, path), encoding="utf-8") as f:
        lines = f.read().split("\n")
    found, errors = [], []
    i = 0
    while i < len(lines):
        if not lines[i].startswith("    ") or (i and lines[i - 1].strip()
                                                and not MARKER.match(lines[i - 1])):
            i += 1
            continue
        start = i
        while i < len(lines) and lines[i].startswith("    "):
            i += 1
        body = [line[4:] for line in lines[start:i]]
        marker = MARKER.match(lines[start - 1]) if start else None
        if not marker:
            errors.append("%s:%d: an indented block without a marker comment before it "
                          "(<!-- commands: ... -->, <!-- output: ... --> or <!-- text -->)"
                          % (path, start + 1))
            continue
        kind, makes, command, text = marker.groups()
        kind = kind or ("output" if command is not None else "text")
        found.append(Block(path, start + 1, kind, (makes or "").split(), command, body))
    return found, errors


# --------------------------------------------------------------- the copy

def copy_repository(source, target):
    """The repository's files (tracked, and new ones not ignored) copied to
    target; without git, every file but the build folders."""
    try:
        listed = subprocess.run(["git", "-C", source, "ls-files", "-co", "--exclude-standard",
                                 "-z"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                check=True).stdout.decode().split("\0")
        names = [n for n in listed if n and os.path.isfile(os.path.join(source, n))]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for folder, dirs, files in os.walk(source):
            dirs[:] = [d for d in dirs if d != ".git" and not d.startswith("build")]
            names += [os.path.relpath(os.path.join(folder, f), source) for f in files]
    for name in names:
        os.makedirs(os.path.dirname(os.path.join(target, name)) or target, exist_ok=True)
        shutil.copy2(os.path.join(source, name), os.path.join(target, name))


def shell(copy, command):
    """Runs a command line as written, with bash, in the copy."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("SEGCHAIN_BUILD_DIR", "SEGCHAIN_SAMPLE", "SEGCHAIN")}
    return subprocess.run(["bash", "-c", command], cwd=copy, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)


def run_block(copy, block, errors):
    for command in block.commands():
        proc = shell(copy, command)
        if proc.returncode != 0:
            errors.append("%s: `%s` ended with status %d:\n%s" % (
                block.where, command, proc.returncode,
                proc.stdout.decode("utf-8", "replace")[-3000:]))
            return
        print("ran: %s" % command)
    for name in block.makes:
        if not os.path.isfile(os.path.join(copy, name)):
            errors.append("%s: %s is not there after the commands" % (block.where, name))


def check_output(copy, block, errors):
    proc = shell(copy, block.command)
    expected = "\n".join(block.lines) + "\n"
    got = proc.stdout.decode("utf-8", "replace")
    if proc.returncode != 0 or got != expected:
        errors.append("%s: `%s` (status %d) prints\n%s\nand not what the block shows:\n%s"
                      % (block.where, block.command, proc.returncode, got, expected))
    else:
        print("output as shown: %s" % block.command)


def check_host(program, source, block, errors):
    with open(os.path.join(source, SAMPLE), "rb") as f:
        selection = f.read()
    held = [f.command_line for f in command_files.table(source)]
    if block.commands() != held:
        errors.append("%s: the command lines %s are not those of the command files, %s"
                      % (block.where, block.commands(), held))
    for command in block.commands():
        words = shlex.split(command)
        if words[0] != "segchain.exe":
            errors.append("%s: `%s` is no command line for the host" % (block.where, command))
            continue
        wrong = command_files.everyday_problem([program], words[1:], selection)
        if wrong:
            errors.append("%s: `%s` %s" % (block.where, command, wrong))
        else:
            print("host command line changes the drawing: %s" % command)


def check_command_file_names(source, errors):
    """The README names every command file, and no other."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        named = set(re.findall(r"`([\w-]+\.bat)`", f.read(), re.IGNORECASE))
    files = {f.name for f in command_files.table(source)}
    for name in sorted(files - named):
        errors.append("README.md does not name the command file %s" % name)
    for name in sorted(named - files):
        errors.append("README.md names %s, which is no command file" % name)


# --------------------------------------------------------------- commands not run

def script_texts(source, path, seen=None):
    """The text of a script and of the scripts and modules it runs."""
    seen = set() if seen is None else seen
    if path in seen or not os.path.isfile(os.path.join(source, path)):
        return ""
    seen.add(path)
    with open(os.path.join(source, path), encoding="utf-8") as f:
        text = f.read()
    parts = [text]
    for other in re.findall(r"(scripts/[\w-]+\.sh)", text):
        parts.append(script_texts(source, other, seen))
    for module in re.findall(r"python3 -m ([\w.]+)", text):
        parts.append(script_texts(source, module.replace(".", "/") + ".py", seen))
    return "\n".join(parts)


def simple_commands(line):
    """The simple commands of a command line: lists of words, without
    redirections and the parentheses of a subshell."""
    lexer = shlex.shlex(line, posix=True, punctuation_chars="&|;()")
    lexer.whitespace_split = True
    commands, words = [], []
    for word in lexer:
        if word in ("&&", "||", ";", "|", "(", ")"):
            if words:
                commands.append(words)
            words = []
        elif not re.match(r"^[0-9]*[<>]", word) and not word.startswith("&"):
            words.append(word)
    if words:
        commands.append(words)
    return commands


def options_of(words):
    return [w.split("=", 1)[0] for w in words if w.startswith("--") and len(w) > 2]


def check_command(source, words):
    """What is wrong with one command that is not run, or None."""
    program, args = words[0], words[1:]
    if program in ("export", "cd"):
        return None
    if program == "bash":
        script = args[0]
        text = script_texts(source, script)
        if not text:
            return "no script %s" % script
        missing = [o for o in options_of(args[1:]) if o not in text]
        return "%s reads no option %s" % (script, ", ".join(missing)) if missing else None
    if program == "python3" and args[:1] == ["-m"]:
        path = args[1].replace(".", "/") + ".py"
        text = script_texts(source, path)
        if not text:
            return "no module %s" % args[1]
        missing = [o for o in options_of(args[2:]) if '"%s"' % o not in text]
        return "%s reads no option %s" % (args[1], ", ".join(missing)) if missing else None
    if program in BUILD_TOOLS:
        if not shutil.which(program):
            return "%s is not installed" % program
        if program == "cmake":
            with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
                cmakelists = f.read()
            for arg in args:
                name, _, value = arg[2:].partition("=")
                if arg.startswith("-DCMAKE_TOOLCHAIN_FILE=") and \
                        not os.path.isfile(os.path.join(source, value)):
                    return "no toolchain file %s" % value
                if arg.startswith("-DSEGCHAIN_") and "option(%s " % name not in cmakelists:
                    return "no build option %s in CMakeLists.txt" % name
        return None
    if program == "apt-get":
        with open(os.path.join(source, "scripts", "setup.sh"), encoding="utf-8") as f:
            setup = f.read()
        missing = [p for p in args[1:] if not p.startswith("-") and p not in setup]
        return ("scripts/setup.sh installs no %s" % ", ".join(missing)) if missing else None
    if program.startswith("/"):
        named = any(program in script_texts(source, os.path.join("scripts", s))
                    for s in os.listdir(os.path.join(source, "scripts")))
        return None if named else "no script uses %s" % program
    return "no rule for the program %s: run it, or teach this check" % program


def check_block(source, block, errors):
    for line in block.commands():
        for words in simple_commands(line):
            wrong = check_command(source, words)
            if wrong:
                errors.append("%s: `%s`: %s" % (block.where, line, wrong))
        print("checked: %s" % line)


# --------------------------------------------------------------- links, messages

def slug(heading):
    """The anchor of a heading, as the Markdown renderer makes it."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = set()
    for i, line in enumerate(lines):
        if line.startswith("#"):
            found.add(slug(line.lstrip("#")))
        elif i + 1 < len(lines) and line.strip() and not line.startswith("|") \
                and re.fullmatch(r"(=+|-+)", lines[i + 1]):
            found.add(slug(line))
    return found


def check_links(source, path, errors):
    with open(os.path.join(source, path), encoding="utf-8") as f:
        text = f.read()
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        name, _, anchor = target.partition("#")
        file = os.path.normpath(os.path.join(source, os.path.dirname(path), name)) if name \
            else os.path.join(source, path)
        if not os.path.isfile(file):
            errors.append("%s: a link to %s, which is not there" % (path, target))
        elif anchor and file.endswith(".md") and anchor not in anchors(file):
            errors.append("%s: a link to %s, whose heading is not there" % (path, target))


def check_messages(source, errors):
    found = {}
    for path in ("README.md", "docs/guide.en.md"):
        with open(os.path.join(source, path), encoding="utf-8") as f:
            found[path] = set(QUOTED_MESSAGE.findall(f.read()))
    if found["README.md"] != found["docs/guide.en.md"] or not found["README.md"]:
        errors.append("README.md and docs/guide.en.md give different messages: %s and %s"
                      % tuple(sorted(v) for v in found.values()))
    for path, messages in found.items():
        for message in sorted(messages):
            if message.encode("ascii") + b"\n" not in FAILURE_MESSAGES:
                errors.append("%s gives %r, which is no message of a failed run" % (path, message))


def check_setup(source, blocks, errors):
    setup = [c for b in blocks if b.kind == "setup" for c in b.commands()]
    if setup != SETUP:
        errors.append("the set-up commands for a fresh machine are %s, not %s"
                      % (setup, SETUP))
    if any(b.kind == "setup" and b.path != "README.md" for b in blocks):
        errors.append("set-up commands stand in the README only")
    with open(os.path.join(source, ".ci", "run"), encoding="utf-8") as f:
        ci_lines = [line.split("#", 1)[0] for line in f.read().split("\n")]
    if not any(re.search(r"(^|\s)bash scripts/run-tests\.sh(\s|$)", line) for line in ci_lines):
        errors.append(".ci/run does not run bash scripts/run-tests.sh")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", required=True, help="segchain, for the host's command lines")
    ap.add_argument("--source", default=os.path.join(os.path.dirname(__file__), "..", ".."),
                    help="the repository (default: the one holding this script)")
    ap.add_argument("--keep", help="make the scratch copy here and keep it")
    args = ap.parse_args()
    source = os.path.abspath(args.source)
    program = os.path.abspath(args.program)

    errors, blocks = [], []
    for path in FILES:
        found, wrong = blocks_of(source, path)
        blocks += found
        errors += wrong
        check_links(source, path, errors)
    check_messages(source, errors)
    check_command_file_names(source, errors)
    check_setup(source, blocks, errors)
    for block in blocks:
        if block.kind == "host":
            check_host(program, source, block, errors)
        elif block.kind == "check":
            check_block(source, block, errors)

    with tempfile.TemporaryDirectory(prefix="segchain-readme-") as tmp:
        copy = os.path.abspath(args.keep) if args.keep else os.path.join(tmp, "repository")
        if os.path.exists(copy):
            shutil.rmtree(copy)
        copy_repository(source, copy)
        demo = next((b for b in blocks if b.kind == "setup" and b.commands() == SETUP[:1]), None)
        if demo is None:
            errors.append("README.md: no set-up block with `%s` alone" % SETUP[0])
        else:
            run_block(copy, demo, errors)
            for block in blocks:
                if block.kind == "run":
                    run_block(copy, block, errors)
                elif block.kind == "output":
                    check_output(copy, block, errors)

    for error in errors:
        print("FAILED: " + error)
    print("check_readme: %s (%d blocks in %s)" % ("FAILED" if errors else "all true",
                                                 len(blocks), ", ".join(FILES)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
