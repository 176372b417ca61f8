"""Host stand-in: runs segchain on a selection the way the CAD host does.

It copies the selection into a scratch folder as JWC_TEMP.TXT, runs
segchain there with the given options, waits for it, reads the result back
and prints a short summary.  Python 3 standard library only; run it from the
repository's top folder:

    python3 -m tools.host --program build/segchain samples/room.txt /m1
"""

import argparse
import os
import sys
import tempfile

from tests.support import records, scratch
from tests.support.names import EXCHANGE, WORK

DESCRIPTION = """\
Plays the host's part for segchain: copies SELECTION into a scratch folder
as JWC_TEMP.TXT, runs segchain there with OPTIONS (for example /m1 or -t1),
waits for it, reads the result back and prints a summary.

At test level 0 (no t option, or /t0) the result is the exchange file
JWC_TEMP.TXT as segchain left it; at test levels 1 to 6 segchain leaves the
exchange file alone and the result is the work file JWC_TEMP.$$$.  The test
level is read from the options as segchain reads it: the last t option
counts, and only a first digit 1 to 6 of its value.
"""

EPILOG = """\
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
  copied            lg, ci and every record not named here
  rewritten         hq (written back as hd)
  dropped           hs, hc, pl, # and zero-length segments
  absorbed          ly, lc, lt (segchain writes one of each ahead of the
                    chain and restores the first values in a trailer)

The exit status of the host stand-in is segchain's exit status.
"""


def test_level(options):
    """The test level that segchain takes from these arguments."""
    level = 0
    for arg in options:
        if len(arg) >= 2 and arg[0] in "-/" and arg[1].lower() == "t":
            value = arg[2:3]
            level = int(value) if value in ("1", "2", "3", "4", "5", "6") else 0
    return level


def run(selection, options, program, launcher, folder, timeout):
    """Runs one exchange in folder, which gets the selection (bytes) as
    JWC_TEMP.TXT.  Returns the outcome, the result read back (bytes or None)
    and the name of the file it is read from."""
    os.makedirs(folder, exist_ok=True)
    scratch.put(folder, {EXCHANGE: selection})
    outcome = scratch.run(folder, scratch.command(program, launcher) + list(options),
                          timeout=timeout)
    name = EXCHANGE if test_level(options) == 0 else WORK
    return outcome, outcome.files.get(name), name


def status_text(status):
    if status == 255:
        return "255 (exit(-1))"
    if status < 0:
        return "killed by signal %d" % -status
    return str(status)


def format_summary(selection_name, summary, status, result_name, result,
                   unchanged, files):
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


def main(argv=None):
    parser = argparse.ArgumentParser(
        description=DESCRIPTION, epilog=EPILOG,
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("selection", help="the selection, an exchange file")
    parser.add_argument("options", nargs=argparse.REMAINDER,
                        help="options passed to segchain, e.g. /m1 -t1")
    parser.add_argument("--program", default=os.environ.get("SEGCHAIN", "build/segchain"),
                        help="segchain program (default: $SEGCHAIN or build/segchain)")
    parser.add_argument("--launcher", default="",
                        help='command put before the program, e.g. "wine" for segchain.exe')
    parser.add_argument("--folder",
                        help="scratch folder to run in (kept); default: a new temporary "
                             "folder, removed afterwards")
    parser.add_argument("--save", metavar="FILE",
                        help="also copy the result read back to FILE")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="seconds to wait for segchain (default 60)")
    args = parser.parse_args(argv)

    with open(args.selection, "rb") as f:
        selection = f.read()

    if args.folder:
        folder, cleanup = args.folder, None
    else:
        cleanup = tempfile.TemporaryDirectory(prefix="segchain-host-")
        folder = cleanup.name
    try:
        outcome, result, name = run(selection, args.options, args.program,
                                    args.launcher, folder, args.timeout)
    finally:
        if cleanup:
            cleanup.cleanup()
    if outcome.timed_out:
        sys.exit("host: segchain did not end within %g s" % args.timeout)
    status, out, err, files = outcome.status, outcome.stdout, outcome.stderr, sorted(outcome.files)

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
    summary = records.summarize(selection, result if status == 0 else None)
    print(format_summary(args.selection, summary, status, name, result,
                         result == selection, files))
    if args.save and result is not None:
        with open(args.save, "wb") as f:
            f.write(result)
    sys.stdout.flush()
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
