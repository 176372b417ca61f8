"""The names of the files that segchain works on, and the messages and
statuses of a failed run as the host sees them."""

import os
import re

EXCHANGE = "JWC_TEMP.TXT"   # the exchange file the host writes and reads back
WORK = "JWC_TEMP.$$$"       # the work file that the result is written to

FAILURE_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "failure_messages.txt")


def _read_failure_table(path=FAILURE_TABLE):
    """The table's messages (LF line end added), each with its statuses,
    and the message after which the work file holds the whole result."""
    messages, kept = {}, None
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            match = re.fullmatch(r'([0-9]+(?:,[0-9]+)*) +"([^"]+)"( +result kept)?\s*', line)
            if not match:
                raise ValueError("%s:%d: not a line of the table" % (path, number))
            statuses, text, result_kept = match.groups()
            message = text.encode("ascii") + b"\n"
            messages[message] = {int(s) for s in statuses.split(",")}
            if result_kept:
                kept = message
    return messages, kept


# Each message of a failed run (standard error, LF line end), with the
# exit statuses (0 to 255, as the host sees them) that may go with it; and
# the message of a run whose result could not replace the exchange file,
# after which the work file holds the whole result.
FAILURE_MESSAGES, REPLACE_FAILED = _read_failure_table()

# Every status a run can end with.
STATUSES = {0}.union(*FAILURE_MESSAGES.values())

# A failure message as the documents quote it, between backticks; any
# message of that form is found, so that a misspelt one shows too.
QUOTED_MESSAGE = re.compile(r"`(Cannot (?:open|read|write) file: JWC_TEMP\.(?:TXT|\$\$\$) )`")

# With status 1, the messages of a run that made the counting copy and then
# could not open the work file again (which then holds the copy), or the
# exchange file again (the work file is then empty).
REOPEN_WORK_FAILED = b"Cannot open file: JWC_TEMP.$$$ \n"
REOPEN_EXCHANGE_FAILED = b"Cannot open file: JWC_TEMP.TXT \n"

# The most lines (record pieces) an exchange file may have.
LINE_LIMIT = 50000
