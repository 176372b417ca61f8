"""The promise that the host never loses the drawing, checked on what a
run leaves:

- JWC_TEMP.TXT holds the host's content or the whole result, never a part;
- a run that exits 0 has written the whole result (at test level 0 the
  exchange file holds it and the work file is gone);
- a run that fails says so on standard error, with a non-zero status, and
  the exchange file keeps the host's content.

check() holds a finished run to it clause by clause, against the same run
without a fault. The fault, full-disk and kill tests use it; the fuzz
target (tests/fuzz/fuzz_run.cc) checks the same clauses in the same order,
in C++, since it checks every run in its own process, thousands a second.
The two read their one table of failure messages and statuses, which
tests/support/names.py reads for this side; a clause changed here is
changed there.

route_attributes() holds a result joined by route to what it promises for
the attributes: only the chain takes those of its first segment, every
other record keeps the ones in effect at it. The route property test and
the real drawings' test use it.
"""

import math

from tests.support import records, route, scratch
from tests.support.names import (EXCHANGE, FAILURE_MESSAGES, LINE_LIMIT, REOPEN_EXCHANGE_FAILED,
                                 REOPEN_WORK_FAILED, REPLACE_FAILED, STATUSES, WORK)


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


def counting_copy(host):
    """The work file after the counting copy: the exchange file's pieces,
    up to the one past the line limit, each LF written as CR LF."""
    pieces = [p for line in records.lines_of(host) for p in records.pieces_of(line)]
    return b"".join(pieces[:LINE_LIMIT + 1]).replace(b"\n", b"\r\n")


def result_of(reference, level):
    """The whole result of a run, from its unfaulted reference outcome,
    where the test level puts it; None where it is not there."""
    return reference.files.get(EXCHANGE if level == 0 else WORK)


def whole_result(reference):
    """The whole result of a run, from its unfaulted reference outcome: the
    work file where that run left one (at a test level), else the exchange
    file."""
    if WORK in reference.files:
        return reference.files[WORK]
    return exchange_of(reference.files)


def reference_run(words, folder, host, level, title, name=EXCHANGE):
    """Runs a selection unfaulted; gives its outcome and whole result, or
    (None, None) after saying why the reference run fails. The host's file
    may be under another case of its name (`name`): the run gives it its
    upper-case one."""
    reference = scratch.run(folder, words, {name: host})
    result = result_of(reference, level)
    if reference.status != 0 or result is None:
        print("FAIL %s: the reference run fails (status %s, stderr %r)"
              % (title, reference.status, reference.stderr))
        return None, None
    if EXCHANGE not in reference.files:
        print("FAIL %s: the reference run leaves no file named %s" % (title, EXCHANGE))
        return None, None
    return reference, result


def check(outcome, host, reference):
    """Problems of a finished run with the promise (empty when none).

    `reference` is the outcome of the same run without any fault.
    """
    if outcome.timed_out:
        return ["timed out"]
    problems = []
    result = whole_result(reference)
    exchange = exchange_of(outcome.files)
    if outcome.status not in STATUSES:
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
    if exchange is not None and exchange != host:
        problems.append("failed, yet %s no longer holds the host's content" % EXCHANGE)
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
    work = folded(outcome.files).get(WORK)
    if message == REPLACE_FAILED and work != result:
        problems.append("the replacement failed, but the work file does not hold the result")
    if outcome.status == 1 and message == REOPEN_WORK_FAILED and work != counting_copy(host):
        problems.append("the work file could not be opened again, but does not hold the copy")
    if outcome.status == 1 and message == REOPEN_EXCHANGE_FAILED and work != b"":
        problems.append("the exchange file could not be opened again, but the work file "
                        "is not empty")
    return problems


def check_killed(files, host, result):
    """Problems after a run that was killed at some moment."""
    exchange = exchange_of(files)
    if exchange is None:
        return ["%s is missing" % EXCHANGE]
    if exchange != host and exchange != result:
        return ["%s holds neither the host's content nor the whole result (%d of %d bytes)"
                % (EXCHANGE, len(exchange), len(result))]
    return []


# --- What is not chained keeps its attributes (joined by route) ----------------

# The attributes that the "ly", "lc" and "lt" records set, in the order of
# records.Attributes, by code.
_ATTRIBUTE_CODES = (b"ly", b"lc", b"lt")


def attributes_in_effect(data):
    """Each record of an exchange file with the layer, colour and line
    type in effect at it as the host reads the file: a tuple in the order
    of records.Attributes, each None where no record of its kind has come
    yet (the host's own)."""
    seen = set()
    out = []
    for r in records.read_records(data):
        first = records.pieces_of(r.line)[0]
        # A record without a readable number sets nothing.
        if r.kind == records.ABSORBED and records.scan_integer(
                first[2:], 16 if first[:2] == b"ly" else 10) is not None:
            seen.add(first[:2])
        out.append((r, tuple(value if kind in seen else None
                             for kind, value in zip(_ATTRIBUTE_CODES, r.attributes))))
    return out


def first_chained(selection, tolerance=0.0):
    """The first segment record that a chain by route keeps: one whose ends
    are not finite, or are not written alike and lie further apart than
    the tolerance."""
    for r in records.read_records(selection):
        if r.kind != records.SEGMENT:
            continue
        x1, y1, x2, y2 = r.segment
        if not all(math.isfinite(v) for v in r.segment):
            return r
        if route.point(x1, y1, None) != route.point(x2, y2, None) and (
                tolerance == 0 or math.hypot(x2 - x1, y2 - y1) > tolerance):
            return r
    return None


def route_attributes(selection, result, tolerance=0.0):
    """Problems with the attributes of a result joined by route (/r, /j):
    the chain, and only the chain, is on the layer, colour and line type of
    its first segment; every other record comes back in its order with
    those in effect at it in the selection, read as the host reads each
    file. An attribute still the host's own at a record may only come back
    as the one the chain was written with (0, 1, 1 then), after the chain."""
    problems = []
    chain_first = first_chained(selection, tolerance)
    written = attributes_in_effect(result)[:-4]   # the trailer aside
    chain = [(k, a) for k, (r, a) in enumerate(written) if r.kind in (records.SEGMENT,
                                                                       records.ZERO)]
    if chain_first is not None:
        want = tuple(chain_first.attributes)
        if any(a != want for _, a in chain):
            problems.append("a segment record of the chain is not on %s" % (want,))
    elif chain:
        problems.append("segment records without a segment to chain")
    after_chain = chain[0][0] if chain else len(written)

    def unchained(pairs):
        return [(k, r, a) for k, (r, a) in enumerate(pairs)
                if r.kind in (records.COPIED, records.REWRITTEN)]

    read = unchained(attributes_in_effect(selection))
    back = unchained(written)
    if [r.line if r.kind == records.COPIED else b"hd\n" for _, r, _ in read] != \
            [r.line for _, r, _ in back]:
        return problems + ["the records that are not chained do not come back in their order"]
    default = tuple(records.Attributes())
    for (_, r, had), (k, _, got) in zip(read, back):
        for name, h, g, d in zip(records.Attributes._fields, had, got, default):
            if h is None and (g is None or (k > after_chain and g == d)):
                continue
            if h != g:
                problems.append("line %d (%r): %s %s, want %s"
                                % (r.number, r.line[:20], name, g, h))
                break
    return problems
