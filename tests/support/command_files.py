"""The command files of the host's external-command menu as the tests see
them: the table they are written from (commands/command-files.txt, read by
tools/command_files.py), whether a command line is one for everyday use,
and the command lines that a text shows.
"""

import os
import re

from tests.support import scratch
from tests.support.names import EXCHANGE
from tools import command_files
from tools.command_files import CommandFile, PROGRAM  # noqa: F401 (for the tests)

TABLE = os.path.join("commands", "command-files.txt")
# The selection that an everyday command line must change.
SAMPLE = os.path.join("samples", "room.txt")


def table(source):
    """The command files of the source tree's table, in its order."""
    return command_files.read_table(os.path.join(source, TABLE))


def everyday_problem(command, options, selection):
    """What keeps `options` from being a command line for everyday use, or
    None: run with them (command: the words that start segchain) on the
    selection as the host runs it, segchain must end with status 0, print
    nothing (no illegal option, no test level's lines), put its result in
    place of the exchange file, changed, and leave no work file."""
    outcome = scratch.run_scratch(list(command) + list(options), {EXCHANGE: selection})
    result = outcome.files.get(EXCHANGE)
    if (outcome.status, outcome.stdout, outcome.stderr) == (0, b"", b"") \
            and sorted(outcome.files) == [EXCHANGE] and result not in (None, selection):
        return None
    return ("does not change the drawing as an everyday command line does: status %s, "
            "console %r %r, files left %s, the drawing %s"
            % (outcome.status, outcome.stdout, outcome.stderr, sorted(outcome.files),
               "unchanged" if result == selection else "changed"))


# A command line as a text shows it: "segchain.exe" and the option words
# that follow it. A word ends at a blank, a backtick or a Japanese
# punctuation mark, and a full stop, comma, colon or closing parenthesis at
# its end is the sentence's; "segchain.exe" alone is the command line
# without options.
_COMMAND_LINE = re.compile(r"segchain\.exe((?:[ \t]+[/-][^\s`、。，．：（）「」』]*)*)")


def command_lines_in(text):
    """Every command line that the text shows, as "segchain.exe" and its
    option words apart by one blank, in the order they stand."""
    return [" ".join([PROGRAM] + [w.rstrip(".,;:)") for w in m.group(1).split()])
            for m in _COMMAND_LINE.finditer(text)]
