"""What the tools' command lines share: one line on standard error for
every failure, with a non-zero status, and never a traceback.

  ToolError     raised with the line to print and the status to end with
  read_file     a file's bytes, or a ToolError that names the file
  ArgumentParser
                argparse's parser, whose errors are one line that points to
                --help
  main_guard    runs a tool's main(): a ToolError, an error of the file
                system, a closed standard output (| head) or Ctrl-C ends it
                with one line and a non-zero status
"""

import argparse
import os
import sys

# The tool could not do its part: a command line it cannot follow, a file
# it cannot read or write, a program it cannot start, standard output
# closed before everything was written.
FAILED_STATUS = 2


class ToolError(Exception):
    def __init__(self, message, status=FAILED_STATUS):
        super().__init__(message)
        self.status = status


def describe(error):
    """An OSError in words: its text and the file it concerns."""
    name = error.filename
    return "%s: %s" % (name, error.strerror) if name else (error.strerror or str(error))


def read_file(name, path, what):
    """The bytes of a file the tool `name` was given, or a ToolError that
    names it as `what` ("the selection")."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as error:
        raise ToolError("%s: cannot read %s %s" % (name, what, describe(error)))


class ArgumentParser(argparse.ArgumentParser):
    """Errors as one line: "PROG: MESSAGE (see PROG --help)"."""

    def error(self, message):
        raise ToolError("%s: %s (see %s --help)" % (self.prog, message, self.prog),
                        FAILED_STATUS)


def main_guard(name, main, argv=None):
    """Runs main(argv) and gives the status to exit with."""
    try:
        status = main(argv)
        sys.stdout.flush()
        return status
    except ToolError as error:
        message, status = str(error), error.status
    except BrokenPipeError:
        message, status = ("%s: standard output was closed before everything was written"
                           % name, FAILED_STATUS)
    except OSError as error:
        message, status = "%s: %s" % (name, describe(error)), FAILED_STATUS
    except KeyboardInterrupt:
        message, status = "%s: interrupted" % name, 130
    # Standard output may be a closed pipe: let nothing more go to it, not
    # even the flush when Python ends.
    try:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
    except (OSError, ValueError):
        pass
    sys.stderr.write(message + "\n")
    return status
