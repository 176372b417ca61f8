"""The names of the files that segchain works on, and the messages and
statuses of a failed run as the host sees them."""

EXCHANGE = "JWC_TEMP.TXT"   # the exchange file the host writes and reads back
WORK = "JWC_TEMP.$$$"       # the work file that the result is written to

# Each message of a failed run (standard error, LF line end), with the
# exit statuses (0 to 255, as the host sees them) that may go with it.
FAILURE_MESSAGES = {
    b"Cannot open file: JWC_TEMP.TXT \n": {1, 255},
    b"Cannot open file: JWC_TEMP.$$$ \n": {1, 255},
    b"Cannot read file: JWC_TEMP.TXT \n": {1},
    b"Cannot write file: JWC_TEMP.$$$ \n": {1},
    b"Cannot write file: JWC_TEMP.TXT \n": {255},
}

# The message of a run whose result could not replace the exchange file:
# the work file then holds the whole result.
REPLACE_FAILED = b"Cannot write file: JWC_TEMP.TXT \n"

# With status 1, the messages of a run that made the counting copy and then
# could not open the work file again (which then holds the copy), or the
# exchange file again (the work file is then empty).
REOPEN_WORK_FAILED = b"Cannot open file: JWC_TEMP.$$$ \n"
REOPEN_EXCHANGE_FAILED = b"Cannot open file: JWC_TEMP.TXT \n"

# The most lines (record pieces) an exchange file may have.
LINE_LIMIT = 50000
