"""Running the repository's own tools and scripts as a user runs them: from
the repository's top folder, with nothing on standard input, the console
streams collected as text. And a small program that takes segchain's place
where only the words it is given and the file it leaves matter.
"""

import os
import subprocess
import sys

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

TIMEOUT_SECONDS = 120


def run(words, stdout=subprocess.PIPE, env=None, timeout=TIMEOUT_SECONDS):
    """Runs the command in the top folder and gives (status, standard
    output, standard error), each stream decoded as UTF-8 with any other
    byte replaced; standard output is "" where `stdout` sends it elsewhere
    than to a pipe."""
    proc = subprocess.run(words, cwd=TOP, stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, env=env, timeout=timeout)
    out = proc.stdout.decode("utf-8", "replace") if proc.stdout is not None else ""
    return proc.returncode, out, proc.stderr.decode("utf-8", "replace")


def run_module(module, *args, **kwargs):
    """run() for a Python module of the repository (tools.host, tools.svg)."""
    return run([sys.executable, "-m", module] + list(args), **kwargs)


# A program to run in segchain's place (with the Python interpreter as its
# launcher). It notes in seen.txt the folder it runs in, its words joined by
# "|" and the size of the exchange file it finds; then it writes three
# segment records into the exchange file (for the selection " 0 0 10 0",
# " 20 0 12 0", a chain with one bridging segment), says "to the console"
# and exits with $STAND_IN_STATUS (0 without it).
STAND_IN = r'''
import os, sys
with open("JWC_TEMP.TXT", "rb") as f:
    got = f.read()
with open("seen.txt", "w") as f:
    f.write("%s\n%s\n%d\n" % (os.getcwd(), "|".join(sys.argv[1:]), len(got)))
with open("JWC_TEMP.TXT", "wb") as f:
    f.write(b" 0 0 10 0 \r\n 10 0 12 0 \r\n 12 0 20 0 \r\n")
sys.stdout.write("to the console\n")
sys.exit(int(os.environ.get("STAND_IN_STATUS", "0")))
'''


def write_stand_in(path):
    """Writes the stand-in program to `path`."""
    with open(path, "w") as f:
        f.write(STAND_IN)
