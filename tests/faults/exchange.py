"""The host's side of a run, for the fault, full-disk and kill tests.

Makes realistic selections, runs the program in a folder as the host runs
it, and checks what the host finds afterwards against the invariant that
the drawing is never lost:

- JWC_TEMP.TXT holds the host's content or the whole result, never a part;
- a run that exits 0 has written the whole result (at test level 0 the
  exchange file holds it and the work file is gone);
- a run that fails says so on standard error, with a non-zero status, and
  the exchange file keeps the host's content.
"""

import os
import random
import shutil
import subprocess
from dataclasses import dataclass, field

EXCHANGE = "JWC_TEMP.TXT"
WORK = "JWC_TEMP.$$$"

# The messages of a failed run, with the statuses (as the host sees them)
# that may go with each.
FAILURE_MESSAGES = {
    b"Cannot open file: JWC_TEMP.TXT \n": {1, 255},
    b"Cannot open file: JWC_TEMP.$$$ \n": {1, 255},
    b"Cannot read file: JWC_TEMP.TXT \n": {1},
    b"Cannot write file: JWC_TEMP.$$$ \n": {1},
    b"Cannot write file: JWC_TEMP.TXT \n": {255},
}


# --------------------------------------------------------------- selections

def _coord(rng):
    # Millimetre coordinates with up to three decimals, as drawings have.
    v = rng.randint(-200000, 200000) / rng.choice((1, 10, 100, 1000))
    return ("%.3f" % v).rstrip("0").rstrip(".") if rng.random() < 0.8 else repr(v)


def _segment(rng, start=None):
    x1, y1 = start if start else (_coord(rng), _coord(rng))
    x2, y2 = _coord(rng), _coord(rng)
    return (x1, y1, x2, y2), " %s %s %s %s" % (x1, y1, x2, y2)


def selection(rng, records, long_lines=True, odd=True):
    """Bytes of an exchange file with about `records` records of every kind.

    Loose segments in mixed directions (some continuing, some reversed,
    some with gaps), polyline blocks, zero-length segments, attribute
    records, header records, text and other records, long lines, Shift-JIS
    text, and, with `odd`, a NUL byte, a lone CR and a last line without a
    line end. Line ends are CR LF, as the host writes them.
    """
    lines = []
    last_end = None
    for a in ("lg%x" % rng.randint(0, 15), "ly%x" % rng.randint(0, 15),
              "lt%d" % rng.randint(1, 9), "lc%d" % rng.randint(1, 9)):
        lines.append(a)
    lines.append("hq")
    while len(lines) < records:
        kind = rng.random()
        if kind < 0.55:
            roll = rng.random()
            if last_end and roll < 0.4:
                (x1, y1, x2, y2), text = _segment(rng, last_end)
            elif last_end and roll < 0.55:
                # Drawn the other way: ends where the chain ends.
                (x1, y1, x2, y2), _ = _segment(rng)
                x2, y2 = last_end
                text = " %s %s %s %s" % (x1, y1, x2, y2)
            else:
                (x1, y1, x2, y2), text = _segment(rng)
            last_end = (x2, y2)
            lines.append(text)
        elif kind < 0.60:
            lines.append("pl")
            for _ in range(rng.randint(2, 8)):
                (_, _, x2, y2), text = _segment(rng, last_end)
                last_end = (x2, y2)
                lines.append(text)
            lines.append("#")
        elif kind < 0.63:
            p = (_coord(rng), _coord(rng))
            lines.append(" %s %s %s %s" % (p + p))  # zero length: dropped
        elif kind < 0.70:
            lines.append(rng.choice(("ly%x", "lg%x", "lt%d", "lc%d")) % rng.randint(0, 300))
        elif kind < 0.78:
            lines.append('ch %s %s 1 0 "%s' % (_coord(rng), _coord(rng),
                                               rng.choice(("A-1", "door", "wall 2", "x"))))
        elif kind < 0.82:
            lines.append("ci %s %s %s" % (_coord(rng), _coord(rng), abs(rng.randint(1, 500))))
        elif kind < 0.86:
            lines.append(rng.choice(("hs", "hc", "hcx", "hd", "hq 1", "zzz", "bz 1 2", "z")))
        elif kind < 0.89:
            lines.append("# note %d" % rng.randint(0, 99))
        elif kind < 0.92:
            lines.append("ch 0 0 1 0 \"" + "\x83\x65\x83\x4c\x83\x58\x83\x67")  # Shift-JIS
        elif kind < 0.94 and long_lines:
            lines.append(rng.choice(("ch 0 0 1 0 \"", "# ", "zz ")) + "w" * rng.randint(250, 700))
        elif kind < 0.95 and odd:
            lines.append("zz a\x00b")
        elif kind < 0.96 and odd:
            lines.append("zz a\rb")
        else:
            lines.append(" 1 2 3")  # too few numbers
    text = "\r\n".join(lines)
    data = text.encode("latin-1")
    return data if odd and rng.random() < 0.5 else data + b"\r\n"


def short_selection(rng, lines):
    """Exactly `lines` short CR LF lines (no line is cut into pieces)."""
    out = []
    for i in range(lines):
        roll = rng.random()
        if roll < 0.8:
            out.append(_segment(rng)[1])
        elif roll < 0.9:
            out.append("ly%x" % rng.randint(0, 255))
        else:
            out.append("ch 0 0 1 0 \"t%d" % i)
    return ("\r\n".join(out) + "\r\n").encode("latin-1")


# --------------------------------------------------------------- runs

@dataclass
class Outcome:
    status: int            # as the host sees it (0 to 255); negative for a signal
    stdout: bytes = b""
    stderr: bytes = b""
    files: dict = field(default_factory=dict)   # name -> bytes


def prepare(folder, host, name=EXCHANGE):
    """Empties `folder` and writes the host's exchange file into it."""
    if os.path.isdir(folder):
        for entry in os.listdir(folder):
            path = os.path.join(folder, entry)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
    else:
        os.makedirs(folder)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(host)


def files_of(folder):
    out = {}
    for entry in sorted(os.listdir(folder)):
        with open(os.path.join(folder, entry), "rb") as f:
            out[entry] = f.read()
    return out


def run(command, folder, env=None, timeout=120):
    """Runs `command` in `folder` and collects what the host finds."""
    p = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return Outcome(p.returncode, p.stdout, p.stderr, files_of(folder))


def exchange_of(files):
    """The exchange file as the host finds it: on the host's platform names
    are compared without regard to case, and the exact name comes first."""
    if EXCHANGE in files:
        return files[EXCHANGE]
    for name in sorted(files):
        if name.upper() == EXCHANGE:
            return files[name]
    return None


def folded(files):
    """The files by upper-case name."""
    return {name.upper(): data for name, data in files.items()}


def result_of(reference, level):
    """The whole result of a run, from its unfaulted reference outcome."""
    return reference.files.get(EXCHANGE if level == 0 else WORK)


def reference_run(command, folder, host, level, title, name=EXCHANGE):
    """Runs a selection unfaulted; gives its outcome and whole result, or
    (None, None) after saying why the reference run fails."""
    prepare(folder, host, name)
    reference = run(command, folder)
    result = result_of(reference, level)
    if reference.status != 0 or result is None:
        print("FAIL %s: the reference run fails (status %d, stderr %r)"
              % (title, reference.status, reference.stderr))
        return None, None
    return reference, result


# --------------------------------------------------------------- invariant

def check(outcome, host, reference, level):
    """Problems of a finished run with the invariant (empty when none).

    `reference` is the outcome of the same run without any fault.
    """
    problems = []
    result = result_of(reference, level)
    exchange = exchange_of(outcome.files)
    if outcome.status < 0 or outcome.status not in (0, 1, 255):
        problems.append("ended with status %d" % outcome.status)
    if b"Sanitizer" in outcome.stderr or b"runtime error" in outcome.stderr:
        problems.append("sanitizer report")
    if exchange is None:
        problems.append("%s is missing" % EXCHANGE)
    elif exchange != host and exchange != result:
        problems.append("%s holds neither the host's content nor the whole result (%d bytes)"
                        % (EXCHANGE, len(exchange)))
    stray = sorted(n for n in outcome.files if n.upper() not in (EXCHANGE, WORK))
    if stray:
        problems.append("stray files left: %s" % ", ".join(stray))

    # Names compared as the host's platform compares them: where the run
    # could not give the exchange file its upper-case name, it may work on
    # it (and put the result in place) under the name the host gave it.
    same = (outcome.status == reference.status
            and folded(outcome.files) == folded(reference.files)
            and outcome.stderr == reference.stderr)
    if outcome.status == 0:
        if not same:
            problems.append("exited 0 without the reference outcome"
                            + (" (stderr %r)" % outcome.stderr if outcome.stderr != reference.stderr else ""))
        return problems
    if same:
        return problems  # the reference run fails too (the line limit)

    # A failed run: the message comes after whatever the options printed.
    # (A Windows console ends its lines in CR LF.)
    stderr = outcome.stderr.replace(b"\r\n", b"\n")
    prefix = reference.stderr.replace(b"\r\n", b"\n") if reference.status == 0 else b""
    message = stderr[len(prefix):] if stderr.startswith(prefix) else stderr
    if not outcome.stderr:
        problems.append("failed with status %d and nothing on standard error" % outcome.status)
    elif message not in FAILURE_MESSAGES:
        problems.append("failed with an unexpected message %r" % message)
    elif outcome.status not in FAILURE_MESSAGES[message]:
        problems.append("status %d does not go with %r" % (outcome.status, message))
    if exchange is not None and exchange != host:
        problems.append("failed, yet %s no longer holds the host's content" % EXCHANGE)
    if message == b"Cannot write file: JWC_TEMP.TXT \n" and outcome.files.get(WORK) != result:
        problems.append("the replacement failed, but the work file does not hold the result")
    return problems


def check_killed(outcome_files, host, result):
    """Problems after a run that was killed at some moment."""
    exchange = exchange_of(outcome_files)
    if exchange is None:
        return ["%s is missing" % EXCHANGE]
    if exchange != host and exchange != result:
        return ["%s holds neither the host's content nor the whole result (%d of %d bytes)"
                % (EXCHANGE, len(exchange), len(result))]
    return []


def rng_for(seed):
    return random.Random(seed)
