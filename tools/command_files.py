"""The command files of the host's external-command menu, written from
their table, commands/command-files.txt, which is their one source.

The host runs an external command from a batch file that the user picks in
its external-command file dialog. It reads the file's first lines before it
writes the exchange file: the first line is the description it shows, and
the lines `REM #...` are its directives. cmd.exe then runs the rest. So
each file is, in code page 932 with CR LF line ends and no byte-order mark
(cmd.exe would take one for part of the first command):

    REM <description>
    @echo off
    REM #jww        an external command of the host's current format
    REM #cd         the exchange file made in the command file's own folder,
                    and the command run there: segchain.exe beside it is
                    found wherever the folder is
    REM #h1         the user selects by a range; what lies inside it is
                    written to the exchange file
    REM #hc <prompt>
                    what the host shows while the user selects
    REM #e          the end of the directives: the host writes JWC_TEMP.TXT,
                    runs the rest of the file, and reads the file back
    segchain.exe <options>
    if %errorlevel% neq 0 pause

The pause keeps the console window open with segchain's message whatever
status other than 0 it ends with (-1 among them, which `if errorlevel 1`
would miss).

    python3 -m tools.command_files --out DIR   writes every file into DIR
    python3 -m tools.command_files --names     prints their names, one a line
"""

import os
import re
import sys
from dataclasses import dataclass

from tools.cli import ArgumentParser, ToolError, describe, main_guard

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "commands",
                     "command-files.txt")
PROGRAM = "segchain.exe"
DESCRIPTION_LEAD = "REM "
ECHO_OFF = "@echo off"
# The host's directives, in the order it reads them; "#hc" carries the prompt.
DIRECTIVES = ("#jww", "#cd", "#h1", "#hc", "#e")
PROMPT_DIRECTIVE = "#hc"
# The host looks for a directive's "#" only this far into its line.
DIRECTIVE_REACH = 10
PAUSE_ON_FAILURE = "if %errorlevel% neq 0 pause"
CODE_PAGE = "cp932"
LINE_END = "\r\n"
FIELD_SEPARATOR = " | "
NAME = re.compile(r"[a-z0-9][a-z0-9-]{0,30}\.bat")


@dataclass(frozen=True)
class CommandFile:
    name: str                 # the file's name in the archive
    options: tuple            # segchain's option words, in order
    description: str          # the first line's text after "REM "
    prompt: str               # the text of "#hc" after its blank

    @property
    def command_line(self):
        """The line that runs segchain: "segchain.exe" and the options."""
        return " ".join((PROGRAM,) + self.options)

    def lines(self):
        directives = [DESCRIPTION_LEAD + d + (" " + self.prompt if d == PROMPT_DIRECTIVE else "")
                      for d in DIRECTIVES]
        return ([DESCRIPTION_LEAD + self.description, ECHO_OFF] + directives
                + [self.command_line, PAUSE_ON_FAILURE])

    def data(self):
        """The file's bytes, as the archive holds it."""
        return "".join(line + LINE_END for line in self.lines()).encode(CODE_PAGE)


def read_table(path=TABLE):
    """The table's command files, in its order. A line that is not an entry
    (four fields, a short .bat name, a description and a prompt that code
    page 932 holds, options that are option words) raises a ToolError."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise ToolError("command_files: cannot read the table %s" % describe(e))
    files, names = [], set()
    for number, line in enumerate(text.split("\n"), 1):
        if not line.strip() or line.startswith("#"):
            continue
        where = "%s:%d" % (path, number)
        fields = line.split(FIELD_SEPARATOR)
        if len(fields) != 4:
            raise ToolError("command_files: %s: not four fields apart by %r"
                            % (where, FIELD_SEPARATOR))
        name, options, description, prompt = (f.strip() for f in fields)
        words = tuple(options.split())
        if not NAME.fullmatch(name) or name in names:
            raise ToolError("command_files: %s: %r is no short .bat name of its own"
                            % (where, name))
        if any(w[:1] not in ("/", "-") or len(w) < 2 for w in words):
            raise ToolError("command_files: %s: %r are not option words" % (where, options))
        for what, value in (("description", description), ("prompt", prompt)):
            if not value:
                raise ToolError("command_files: %s: no %s" % (where, what))
            try:
                value.encode(CODE_PAGE)
            except UnicodeEncodeError:
                raise ToolError("command_files: %s: the %s is not all in code page 932"
                                % (where, what))
        names.add(name)
        files.append(CommandFile(name, words, description, prompt))
    if not files:
        raise ToolError("command_files: %s holds no command file" % path)
    return files


def main(argv=None):
    ap = ArgumentParser(prog="python3 -m tools.command_files",
                        description="Writes the command files of the host's external-command "
                                    "menu from commands/command-files.txt.")
    what = ap.add_mutually_exclusive_group(required=True)
    what.add_argument("--out", metavar="DIR", help="write every command file into DIR")
    what.add_argument("--names", action="store_true", help="print their names, one a line")
    ap.add_argument("--table", default=TABLE, help="the table (default: %(default)s)")
    a = ap.parse_args(argv)
    files = read_table(a.table)
    if a.names:
        for f in files:
            print(f.name)
        return 0
    os.makedirs(a.out, exist_ok=True)
    for f in files:
        with open(os.path.join(a.out, f.name), "wb") as out:
            out.write(f.data())
    return 0


if __name__ == "__main__":
    sys.exit(main_guard("command_files", main))
