"""Running a program in a scratch folder, as the host runs segchain.

The files are written into an empty folder, the command is started there
(with standard input from /dev/null), and the exit status, both console
streams and every entry left in the folder are collected.
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

TIMEOUT_SECONDS = 60


@dataclass
class Outcome:
    """What the host finds after a run."""
    status: int | None      # 0 to 255 as the host sees it; negative for a
                            # signal; None when the run timed out
    stdout: bytes = b""
    stderr: bytes = b""
    files: dict = field(default_factory=dict)   # name -> bytes, None for an
                                                # entry that is not a plain file

    @property
    def timed_out(self):
        return self.status is None


def command(program, launcher=""):
    """The words that start `program`, after the launcher's words split as
    a shell would (e.g. "/usr/lib/wine/wine64"). A path is made absolute,
    since the run is in another folder; a bare name is left to the PATH."""
    if os.sep in program or (os.altsep and os.altsep in program) or os.path.exists(program):
        program = os.path.abspath(program)
    return shlex.split(launcher) + [program]


def take_program(test, launcher=False, argv=None):
    """Takes `--program PATH` (and, where `launcher`, `--launcher WORDS`)
    from a test module's command line. Gives the program's absolute path,
    the launcher ("" where none) and the other words, for unittest.main;
    ends with a message where no program is given."""
    words = list(sys.argv[1:] if argv is None else argv)
    program, launched, rest = None, "", []
    while words:
        word = words.pop(0)
        if word == "--program" and words:
            program = os.path.abspath(words.pop(0))
        elif launcher and word == "--launcher" and words:
            launched = words.pop(0)
        else:
            rest.append(word)
    if program is None:
        sys.exit("%s: --program PATH is required" % test)
    return program, launched, rest


def prepare(folder, files=()):
    """Makes `folder` an empty folder and writes the files into it: a
    mapping or (name, bytes) pairs."""
    if os.path.isdir(folder):
        for entry in os.listdir(folder):
            path = os.path.join(folder, entry)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
    else:
        os.makedirs(folder)
    put(folder, files)


def put(folder, files):
    """Writes the files (a mapping or (name, bytes) pairs) into `folder`; a
    name may lie in folders ("sub/name"), which are made where missing."""
    for name, data in (files.items() if hasattr(files, "items") else files):
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def files_left(folder):
    """Every entry of the folder by name: the bytes of a plain file, None
    for a folder, a link or anything else; the entries of a folder in it
    too, named "sub/name"."""
    left = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                left[name] = f.read()
        else:
            left[name] = None
            if os.path.isdir(path) and not os.path.islink(path):
                for inner, data in files_left(path).items():
                    left[name + "/" + inner] = data
    return left


def start(folder, words, files=None, env=None, stdout=subprocess.PIPE):
    """Starts the command in `folder`, after making the folder hold only
    `files` unless that is None; gives the running process."""
    if files is not None:
        prepare(folder, files)
    return subprocess.Popen(words, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=stdout, stderr=subprocess.PIPE)


def finish(process, folder, timeout=TIMEOUT_SECONDS):
    """Waits for a process started by start() and collects the outcome; one
    that runs past `timeout` seconds is killed and timed out."""
    try:
        out, err = process.communicate(timeout=timeout)
        status = process.returncode
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        status = None
    return Outcome(status, out or b"", err or b"", files_left(folder))


def run(folder, words, files=None, env=None, timeout=TIMEOUT_SECONDS):
    """Runs the command in `folder` (holding only `files` unless that is
    None) and gives the outcome."""
    return finish(start(folder, words, files, env), folder, timeout)


# The code sets in which a program's side gets names and arguments: the
# Linux build reads their bytes in code page 932, as the host's platform
# gives them on a Japanese Windows; wine takes the names on the Linux disk
# and its own arguments in UTF-8, and gives them to the Windows program in
# its code page (932 in a Japanese locale).
NATIVE_NAMES = "cp932"
WINE_NAMES = "utf-8"


def on_disk(text, names):
    """A name or an argument as the str whose bytes (os.fsencode) the
    program's side gets in the code set `names`."""
    return os.fsdecode(text.encode(names))


def from_disk(name, names):
    """The text of a name found on the disk in the code set `names`."""
    return os.fsencode(name).decode(names, errors="backslashreplace")


def run_scratch(words, files=(), env=None, timeout=TIMEOUT_SECONDS, prefix="segchain-",
                folders=(), names=None):
    """Runs the command in a new temporary folder holding only `files` and
    the `folders`; the folder is removed afterwards. With `names`, the names
    of files and folders are text, which the program's side gets in that
    code set (give its arguments through on_disk too), and the outcome names
    the files left in text again."""
    files = list(files.items() if hasattr(files, "items") else files)
    if names:
        files = [(on_disk(name, names), data) for name, data in files]
        folders = [on_disk(name, names) for name in folders]
    with tempfile.TemporaryDirectory(prefix=prefix) as folder:
        for name in folders:
            os.makedirs(os.path.join(folder, name))
        put(folder, files)
        outcome = run(folder, words, None, env, timeout)
    if names:
        outcome.files = {from_disk(name, names): data for name, data in outcome.files.items()}
    return outcome
