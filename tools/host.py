"""Host stand-in: runs segchain on a selection the way the CAD host does.

It copies the selection into a scratch folder as JWC_TEMP.TXT, runs
segchain there with the given options, waits for it, reads the result back
and prints a short summary.  Python 3 standard library only; run it from the
repository's top folder:

    python3 -m tools.host --program build/segchain samples/room.txt /m1

python3 -m tools.host --help tells which words of its command line are its
own and which go to segchain.
"""

import os
import shutil
import sys
import tempfile

from tests.support import arcs, options, records, scratch
from tests.support.names import EXCHANGE, WORK
from tools import cli

USAGE = """\
usage: python3 -m tools.host [--program PATH] [--launcher WORDS] [--folder DIR]
                             [--save FILE] [--timeout SECONDS]
                             SELECTION [SEGCHAIN OPTIONS ...] [-- SEGCHAIN WORDS ...]
"""

HELP = USAGE + """
Plays the host's part for segchain: copies SELECTION into a scratch folder
as JWC_TEMP.TXT, runs segchain there with the SEGCHAIN OPTIONS, waits for
it, reads the result back and prints a summary.

  SELECTION          the selection, an exchange file (required)
  SEGCHAIN OPTIONS   passed to segchain, for example /m1 or -t1 (none for
                     the everyday run)
  --program PATH     segchain to run (default: $SEGCHAIN, else build/segchain)
  --launcher WORDS   command put before the program, for example
                     /usr/lib/wine/wine64 for segchain.exe
  --folder DIR       run in DIR and keep it (default: a new temporary
                     folder, removed afterwards)
  --save FILE        copy the result read back to FILE
  --timeout SECONDS  how long to wait for segchain (default 60)
  --help             this text

Which word is whose: the stand-in's own options are the long ones above
(--save FILE or --save=FILE), and they may stand anywhere on the line,
before or after the selection and segchain's options. The first other word
is SELECTION; every word after it goes to segchain, in order. segchain's
options begin with a single - or / (-m1, /t3, -h): none of them is ever
taken for one of the stand-in's. A word that begins with -- and is not one
of the options above is refused as a misspelling; to hand such a word to
segchain, put it after --: every word after -- goes to segchain as it
stands.

At test level 0 (no t option, or /t0) the result is the exchange file
JWC_TEMP.TXT as segchain left it; at test levels 1 to 6 segchain leaves the
exchange file alone and the result is the work file JWC_TEMP.$$$.  The test
level is read from the options as segchain reads it: the last t option
counts, and only a first digit 1 to 6 of its value.

How the summary counts (each line of the selection counts once; a line
longer than 254 bytes shares the fate of its first 254 bytes):
  segments in       lines that begin with a blank; those whose start point
                    equals their end point have zero length and are dropped
  segment records out
                    lines of the result that begin with a blank
  bridging segments added
                    segment records of the result that are not input
                    segments: segchain writes every input segment once, in
                    input order, in one of its two directions, with at most
                    one bridging segment before each but the first; the
                    result is lined up with the input that way, and every
                    record left over is a bridging segment (a bridging
                    segment may look like an input segment, for example when
                    a segment is repeated inside a "pl" block, which is why
                    records are not judged one by one)
  arcs in           ci records that are arcs with two ends (ci x y r a1 a2
                    ...; a circle, a full ellipse has none)
  arcs in the chain arc records of the result that stand in the chain (in
                    a route mode: /r or /j), among its segment records and
                    meeting the ends next to them; never bridging segments
  copied            lg, ci and every record not named here (an arc in the
                    chain among them: segchain writes it as it was read)
  rewritten         hq (written back as hd)
  dropped           hs, hc, pl, # and zero-length segments
  absorbed          ly, lc, lt (segchain writes one of each ahead of the
                    chain and restores the first values in a trailer; in a
                    route mode it also writes those that differ ahead of
                    each record it copies, so that the record keeps the
                    attributes it had in the selection)

Exit status: segchain's own (0, 1, or 255 for exit(-1)); 128 + N when a
signal N ended it; 2, with one line on standard error, when the stand-in
could not do its part: a command line it cannot follow, a selection it
cannot read, a program it cannot start, segchain not ending in time, a
result it cannot save, or standard output closed (| head) before the
summary was written.
"""

NAME = "tools.host"

# The stand-in's options that take a value, and where args keeps them.
VALUE_OPTIONS = {"--program": "program", "--launcher": "launcher", "--folder": "folder",
                 "--save": "save", "--timeout": "timeout"}


class Arguments:
    def __init__(self):
        self.program = os.environ.get("SEGCHAIN", "build/segchain")
        self.launcher = ""
        self.folder = None
        self.save = None
        self.timeout = "60"
        self.selection = None
        self.options = []
        self.help = False


def usage_error(message):
    return cli.ToolError("%s: %s (see python3 -m %s --help)" % (NAME, message, NAME))


def parse(argv):
    """Sorts the words of the command line into the stand-in's options, the
    selection and segchain's words."""
    args = Arguments()
    words = list(argv)
    while words:
        word = words.pop(0)
        if word == "--":
            args.options += words
            break
        name, has_value, value = word.partition("=")
        if name in VALUE_OPTIONS:
            if not has_value:
                if not words:
                    raise usage_error("%s needs a value" % name)
                value = words.pop(0)
            setattr(args, VALUE_OPTIONS[name], value)
        elif word == "--help":
            args.help = True
        elif word.startswith("--"):
            raise usage_error("no option %s; a word for segchain that begins with -- "
                              "goes after --" % name)
        elif args.selection is None:
            args.selection = word
        else:
            args.options.append(word)
    if args.help:
        return args
    if args.selection is None:
        raise usage_error("no SELECTION given (an exchange file, such as samples/room.txt)")
    try:
        args.timeout = float(args.timeout)
    except ValueError:
        raise usage_error("--timeout takes a number of seconds, not %r" % args.timeout)
    if not args.timeout > 0:
        raise usage_error("--timeout takes a number of seconds above 0")
    return args


def run(selection, words, program, launcher, folder, timeout):
    """Runs one exchange in folder, which gets the selection (bytes) as
    JWC_TEMP.TXT, with segchain given the words.  Returns the outcome, the
    result read back (bytes or None) and the name of the file it is read
    from: the work file at a test level, else the exchange file."""
    os.makedirs(folder, exist_ok=True)
    scratch.put(folder, {EXCHANGE: selection})
    outcome = scratch.run(folder, scratch.command(program, launcher) + list(words),
                          timeout=timeout)
    name = EXCHANGE if options.test_level(words) == 0 else WORK
    return outcome, outcome.files.get(name), name


def status_text(status):
    if status == 255:
        return "255 (exit(-1))"
    if status < 0:
        return "killed by signal %d" % -status
    return str(status)


def arc_counts(selection, result, words):
    """(arcs in the selection, arcs in the result's chain or None where
    there is no result); in the order of the file no arc is in the
    chain."""
    arcs_in = sum(1 for r in records.read_records(selection)
                  if r.kind == records.COPIED and arcs.arc_of(r.line) is not None)
    if result is None:
        return arcs_in, None
    if not options.joins_by_route(words):
        return arcs_in, 0
    items = arcs.chain_items(records.read_records(result))
    return arcs_in, sum(1 for item in items if item.arc is not None)


def format_summary(selection_name, summary, status, result_name, result,
                   unchanged, files, arc_count=(0, None)):
    def num(value):
        return "-" if value is None else str(value)

    lines = [
        "selection: %s (%d records)" % (selection_name, summary["records"]),
        "  segments in:             %d (%d of zero length)" % (
            summary["segments_in"], summary["zero_length"]),
        "  segment records out:     %s" % num(summary["segments_out"]),
        "  bridging segments added: %s" % (
            num(summary["bridges"]) if summary["segments_out"] is None or summary["bridges"] is not None
            else "? (the result is not a chain of this selection)"),
        "  arcs in:                 %d" % arc_count[0],
        "  arcs in the chain:       %s" % num(arc_count[1]),
        "  records copied:          %d" % summary["copied"],
        "  records rewritten:       %d (hq to hd)" % summary["rewritten"],
        "  records dropped:         %d (%d zero-length segment%s among them)" % (
            summary["dropped"], summary["zero_length"],
            "" if summary["zero_length"] == 1 else "s"),
        "  records absorbed:        %d (ly, lc, lt)" % summary["absorbed"],
        "  exit status:             %s" % status_text(status),
    ]
    if result is None:
        lines.append("  read back:               %s is missing" % result_name)
    else:
        note = " (unchanged: the host's content)" if unchanged else ""
        lines.append("  read back:               %s, %d bytes%s" % (result_name, len(result), note))
    lines.append("  files left:              %s" % (", ".join(files) or "none"))
    return "\n".join(lines)


def check_program(program, launcher):
    """A program named by a path must be there; a bare name must be on the
    PATH, unless a launcher starts it."""
    if os.sep in program:
        missing = not os.path.exists(program)
    else:
        missing = not launcher and not os.path.exists(program) and not shutil.which(program)
    if missing:
        hint = " (build it: cmake -S . -B build && cmake --build build)" \
            if program == "build/segchain" else ""
        raise cli.ToolError("%s: segchain not found: %s%s" % (NAME, program, hint))


def save(path, result, name):
    if result is None:
        raise cli.ToolError("%s: nothing saved to %s: %s is missing" % (NAME, path, name))
    try:
        with open(path, "wb") as f:
            f.write(result)
    except OSError as error:
        raise cli.ToolError("%s: cannot save the result to %s" % (NAME, cli.describe(error)))


def main(argv=None):
    args = parse(sys.argv[1:] if argv is None else argv)
    if args.help:
        sys.stdout.write(HELP)
        return 0
    selection = cli.read_file(NAME, args.selection, "the selection")
    check_program(args.program, args.launcher)

    cleanup = None
    try:
        if args.folder:
            folder = args.folder
        else:
            cleanup = tempfile.TemporaryDirectory(prefix="segchain-host-")
            folder = cleanup.name
        try:
            outcome, result, name = run(selection, args.options, args.program,
                                        args.launcher, folder, args.timeout)
        except OSError as error:
            raise cli.ToolError("%s: cannot start segchain: %s" % (NAME, cli.describe(error)))
    finally:
        if cleanup:
            cleanup.cleanup()
    if outcome.timed_out:
        raise cli.ToolError("%s: segchain did not end within %g s and was killed"
                            % (NAME, args.timeout))
    status, out, err, files = outcome.status, outcome.stdout, outcome.stderr, sorted(outcome.files)
    status = status if status >= 0 else 128 - status
    # Saved first, so that a closed standard output cannot lose the result;
    # a failure to save is told after the summary.
    save_error = None
    if args.save:
        try:
            save(args.save, result, name)
        except cli.ToolError as error:
            save_error = error

    if out:
        sys.stdout.write("--- segchain standard output ---\n")
        sys.stdout.flush()
        sys.stdout.buffer.write(out)
        sys.stdout.write("--- end of standard output ---\n")
    if err:
        sys.stdout.write("--- segchain standard error ---\n")
        sys.stdout.flush()
        sys.stdout.buffer.write(err)
        sys.stdout.write("--- end of standard error ---\n")

    # A refused or failed run leaves no chain to count.
    chained = result if outcome.status == 0 else None
    summary = records.summarize(selection, chained, arcs.near)
    print(format_summary(args.selection, summary, outcome.status, name, result,
                         result == selection, files,
                         arc_counts(selection, chained, args.options)))
    if save_error:
        if status:
            # segchain's own failure says more than the missing result.
            sys.stdout.flush()
            sys.stderr.write(str(save_error) + "\n")
            return status
        raise save_error
    return status


if __name__ == "__main__":
    sys.exit(cli.main_guard(NAME, main))
