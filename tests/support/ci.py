"""A part of a test that cannot run on this machine: skipped with a line
that says why, or a failure under CI (CI=true), where everything must run."""

import os


def under_ci():
    return os.environ.get("CI") == "true"


def skip(part, why):
    """Says that `part` is skipped and why; gives the exit status for it:
    0, or 1 under CI."""
    if under_ci():
        print("%s: FAILED, %s (CI must run it; bash scripts/setup.sh installs what is missing)"
              % (part, why))
        return 1
    print("%s: SKIPPED, %s" % (part, why))
    return 0


def skip_test(case, why):
    """Skips a unittest case, saying why, or fails it under CI."""
    if under_ci():
        case.fail("%s (CI must run it; bash scripts/setup.sh installs what is missing)" % why)
    case.skipTest(why)
