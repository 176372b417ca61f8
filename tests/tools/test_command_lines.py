"""The command lines of the tools: the host stand-in (tools/host.py), the
picture maker (tools/svg.py), the demo (scripts/demo.sh) and the writer of
the command files (tools/command_files.py).

Each case is a command line with the exit status and the one line on
standard error it must give (a failure never gives a traceback), and for
the host stand-in the words that reach segchain and whether the result is
saved.  Where the words matter, a small stand-in program takes segchain's
place: it notes the words it was given and writes a result.

  python3 -m tests.tools.test_command_lines --program PATH [unittest arguments]
"""

import os
import re
import sys
import tempfile
import unittest

from tests.support import commands, scratch
from tests.support.commands import run

HERE = os.path.dirname(os.path.abspath(__file__))

PROGRAM = None      # segchain, from --program

SLEEPER = "import time; time.sleep(30)\n"


class CommandLines(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        t = self.tmp.name
        self.names = {
            "tmp": t,
            "sel": os.path.join(t, "selection.txt"),       # an absolute path: begins with /
            "res": os.path.join(t, "result.txt"),
            "save": os.path.join(t, "saved.txt"),
            "out": os.path.join(t, "out.svg"),
            "stand": os.path.join(t, "stand_in.py"),
            "sleeper": os.path.join(t, "sleeper.py"),
            "py": sys.executable,
            "seg": PROGRAM,
        }
        with open(os.path.join(HERE, "fixtures", "selection.txt"), "rb") as f:
            self.selection = f.read()
        with open(self.names["sel"], "wb") as f:
            f.write(self.selection)
        with open(os.path.join(HERE, "fixtures", "result.txt"), "rb") as f:
            self.result = f.read()
        with open(self.names["res"], "wb") as f:
            f.write(self.result)
        commands.write_stand_in(self.names["stand"])
        with open(self.names["sleeper"], "w") as f:
            f.write(SLEEPER)

    def words(self, template):
        return [w.format(**self.names) for w in template]

    def check_failure_line(self, status, err, expected_status, pattern):
        self.assertEqual(status, expected_status, err)
        self.assertNotIn("Traceback", err)
        if pattern is None:
            self.assertEqual(err, "")
        else:
            lines = err.splitlines()
            self.assertEqual(len(lines), 1, err)
            self.assertRegex(lines[0], pattern)

    def test_host(self):
        stand = ["--launcher", "{py}", "--program", "{stand}"]
        # (what, words, status, standard error, words that reach segchain
        # (None: not run or not the stand-in), result saved)
        cases = [
            ("our options after the selection and segchain's",
             ["{sel}", "/m1", "--save", "{save}"] + stand, 0, None, "/m1", True),
            ("our options first, with =",
             ["--save={save}", "--launcher={py}", "--program={stand}", "{sel}", "-m1", "-h", "/x"],
             0, None, "-m1|-h|/x", True),
            ("our options between segchain's",
             ["{sel}", "-t0"] + stand + ["/m1", "--save", "{save}", "-x"], 0, None,
             "-t0|/m1|-x", True),
            ("every word after -- goes to segchain",
             stand + ["{sel}", "--", "--save", "{save}", "/m1", "--"], 0, None,
             "--save|{save}|/m1|--", False),
            ("segchain's -m1 is not ours: the marker line is written",
             ["--program", "{seg}", "{sel}", "-m1", "--save", "{save}"], 0, None, None, True),
            ("a test level: the work file is saved",
             ["--program", "{seg}", "{sel}", "/t1", "--save", "{save}"], 0, None, None, True),
            ("no selection", ["--program", "{seg}"], 2,
             r"^tools\.host: no SELECTION given .*\(see python3 -m tools\.host --help\)$",
             None, False),
            ("segchain's words only", ["--program", "{seg}", "--", "/m1"], 2,
             r"^tools\.host: no SELECTION given", None, False),
            ("a selection that is not there", ["--program", "{seg}", "{tmp}/missing.txt"], 2,
             r"^tools\.host: cannot read the selection .*/missing\.txt: No such file or directory$",
             None, False),
            ("a program that is not there", ["--program", "{tmp}/nowhere/segchain", "{sel}"], 2,
             r"^tools\.host: segchain not found: .*/nowhere/segchain$", None, False),
            ("a launcher that is not there",
             ["--launcher", "{tmp}/nowhere/wine", "--program", "{seg}", "{sel}"], 2,
             r"^tools\.host: cannot start segchain: .*/nowhere/wine: No such file or directory$",
             None, False),
            ("a misspelt option", ["--program", "{seg}", "{sel}", "--sav", "{save}"], 2,
             r"^tools\.host: no option --sav; a word for segchain that begins with -- goes "
             r"after --", None, False),
            ("an option without its value", ["--program", "{seg}", "{sel}", "--save"], 2,
             r"^tools\.host: --save needs a value", None, False),
            ("a timeout that is no number", ["--program", "{seg}", "{sel}", "--timeout", "soon"],
             2, r"^tools\.host: --timeout takes a number of seconds, not 'soon'", None, False),
            ("a result that cannot be saved",
             ["--program", "{seg}", "{sel}", "--save", "{tmp}/nowhere/saved.txt"], 2,
             r"^tools\.host: cannot save the result to .*/nowhere/saved\.txt: No such file",
             None, False),
            ("nothing to save: the stand-in leaves no work file at a test level",
             stand + ["{sel}", "/t2", "--save", "{save}"], 2,
             r"^tools\.host: nothing saved to .*saved\.txt: JWC_TEMP\.\$\$\$ is missing$",
             "/t2", False),
            ("segchain does not end in time",
             ["--launcher", "{py}", "--program", "{sleeper}", "--timeout", "0.5", "{sel}"], 2,
             r"^tools\.host: segchain did not end within 0\.5 s and was killed$", None, False),
        ]
        for number, (what, template, status, err_pattern, argv, saved) in enumerate(cases):
            with self.subTest(what):
                folder = os.path.join(self.tmp.name, "run%d" % number)
                words = self.words(template)
                if argv is not None:
                    words = ["--folder", folder] + words
                code, out, err = run([sys.executable, "-m", "tools.host"] + words)
                self.check_failure_line(code, err, status, err_pattern)
                if argv is not None:
                    with open(os.path.join(folder, "seen.txt")) as f:
                        self.assertEqual(f.read().splitlines()[1], argv.format(**self.names))
                self.assertEqual(os.path.exists(self.names["save"]), saved)
                if saved and "{seg}" in template:
                    with open(self.names["save"], "rb") as f:
                        back = f.read()
                    if "-m1" in template:
                        self.assertEqual(back, self.result.replace(b"lt2 \r\n", b"lt2 \r\npl\r\n"))
                    else:
                        self.assertTrue(back.startswith(self.result.split(b"#\r\n")[0]))
                        self.assertIn(b"main() Pattern1", back)      # level 1's comment line
                if os.path.exists(self.names["save"]):
                    os.remove(self.names["save"])

    def test_host_help_tells_what_is_required(self):
        code, out, err = run([sys.executable, "-m", "tools.host", "--help"])
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith("usage: python3 -m tools.host [--program PATH]"))
        self.assertRegex(out, r"\n  SELECTION +the selection, an exchange file \(required\)")
        self.assertIn("every word after -- goes to", out.replace("\n", " "))
        # --help among other words: the help, and nothing run.
        code, again, _ = run([sys.executable, "-m", "tools.host", self.names["sel"], "/m1",
                              "--program", self.names["tmp"] + "/nowhere", "--help"])
        self.assertEqual((code, again), (0, out))

    def test_svg(self):
        cases = [
            ("no command", [], 2, r"^python3 -m tools\.svg: the following arguments are "
             r"required: COMMAND \(see python3 -m tools\.svg --help\)$"),
            ("an unknown command", ["paint"], 2, r"^python3 -m tools\.svg: argument COMMAND: "
             r"invalid choice: 'paint'"),
            ("draw without its file", ["draw"], 2, r"^python3 -m tools\.svg draw: the following "
             r"arguments are required: FILE \(see python3 -m tools\.svg draw --help\)$"),
            ("a file that is not there", ["draw", "{tmp}/missing.txt"], 2,
             r"^tools\.svg: cannot read the file .*/missing\.txt: No such file or directory$"),
            ("a selection that is not there", ["draw", "{res}", "--input", "{tmp}/missing.txt"],
             2, r"^tools\.svg: cannot read the selection .*/missing\.txt: No such file"),
            ("a picture that cannot be written", ["draw", "{res}", "-o", "{tmp}/nowhere/x.svg"], 2,
             r"^tools\.svg: cannot write .*/nowhere/x\.svg: No such file or directory$"),
            ("compare without --out-dir", ["compare", "{sel}", "{res}"], 2,
             r"^python3 -m tools\.svg compare: the following arguments are required: --out-dir"),
            ("compare with a result that is not there",
             ["compare", "{sel}", "{tmp}/missing.txt", "--out-dir", "{tmp}/pictures"], 2,
             r"^tools\.svg: cannot read the result .*/missing\.txt: No such file"),
            ("a page that is not there", ["screenshot", "{tmp}/missing.html", "{tmp}/x.png"], 2,
             r"^tools\.svg: cannot read the page .*/missing\.html: No such file"),
            ("a size that is no size", ["screenshot", "{res}", "{tmp}/x.png", "--size", "big"], 2,
             r"^tools\.svg: --size takes WIDTH,HEIGHT in pixels, not 'big'$"),
            ("a picture written", ["draw", "{res}", "--input", "{sel}", "-o", "{out}"], 0, None),
        ]
        for what, template, status, err_pattern in cases:
            with self.subTest(what):
                code, out, err = run([sys.executable, "-m", "tools.svg"] + self.words(template))
                self.check_failure_line(code, err, status, err_pattern)
        with open(self.names["out"], encoding="utf-8") as f:
            self.assertIn("<svg", f.read())

    def test_svg_help_tells_what_is_required(self):
        code, out, _ = run([sys.executable, "-m", "tools.svg", "draw", "--help"])
        self.assertEqual(code, 0)
        self.assertRegex(out, r"\n  FILE +the exchange file to draw \(required\)")
        code, out, _ = run([sys.executable, "-m", "tools.svg", "compare", "--help"])
        self.assertEqual(code, 0)
        required = out.split("required option:", 1)[1]
        self.assertRegex(required.split("\n\n")[0], r"--out-dir DIR")
        self.assertRegex(out, r"\n  SELECTION +the selection \(required\)")

    def test_closed_output(self):
        """Standard output closed before the tool writes (as by | head): one
        line, status 2, and a result to be saved is saved all the same."""
        for tool, template in (
                ("tools.host", ["--program", "{seg}", "{sel}", "/m1", "--save", "{save}"]),
                ("tools.svg", ["draw", "{res}"])):
            with self.subTest(tool):
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    code, _, err = run([sys.executable, "-m", tool] + self.words(template),
                                       stdout=write_end)
                finally:
                    os.close(write_end)
                self.check_failure_line(code, err, 2, r"^%s: standard output was closed before "
                                        r"everything was written$" % re.escape(tool))
        self.assertTrue(os.path.exists(self.names["save"]))

    def test_command_files(self):
        """The writer of the command files: their names, the files written,
        and a table it cannot follow named in one line (the build stops on
        it rather than ship a file made from half an entry)."""
        good = "segchain.bat | /r | 線をつなぐ(/r) | 線を範囲選択してください\n"
        table = os.path.join(self.tmp.name, "table.txt")
        out = os.path.join(self.tmp.name, "out")
        # (what, table, words, status, standard error)
        cases = [
            ("the names", good, ["--names"], 0, None),
            ("the files written", good, ["--out", out], 0, None),
            ("three fields", "segchain.bat | /r | 線をつなぐ\n", ["--names"], 2,
             r"^command_files: .*table\.txt:1: not four fields apart by ' \| '$"),
            ("a name with a blank", "# the files\nseg chain.bat | /r | 説明 | 選択\n",
             ["--names"], 2, r"^command_files: .*table\.txt:2: 'seg chain\.bat' is no short "
             r"\.bat name of its own$"),
            ("a name twice", good + good, ["--names"], 2, r":2: 'segchain\.bat' is no short"),
            ("an option without its lead", "a.bat | r | 説明 | 選択\n", ["--names"], 2,
             r":1: 'r' are not option words$"),
            ("a description that code page 932 lacks", "a.bat | /r | 説明\U0001f600 | 選択\n",
             ["--names"], 2, r":1: the description is not all in code page 932$"),
            ("no prompt", "a.bat | /r | 説明 |  \n", ["--names"], 2, r":1: no prompt$"),
            ("no command file", "# nothing\n", ["--names"], 2, r"holds no command file$"),
            ("no table", None, ["--names"], 2, r"^command_files: cannot read the table "),
            ("neither --out nor --names", good, [], 2, r"one of the arguments"),
        ]
        for what, text, words, status, pattern in cases:
            with self.subTest(what):
                if os.path.exists(table):
                    os.remove(table)
                if text is not None:
                    with open(table, "w", encoding="utf-8") as f:
                        f.write(text)
                code, printed, err = run([sys.executable, "-m", "tools.command_files",
                                          "--table", table] + words)
                self.check_failure_line(code, err, status, pattern)
                if words == ["--names"] and status == 0:
                    self.assertEqual(printed, "segchain.bat\n")
        with open(os.path.join(out, "segchain.bat"), "rb") as f:
            self.assertEqual(f.read(), "\r\n".join([
                "REM 線をつなぐ(/r)", "@echo off", "REM #jww", "REM #cd", "REM #h1",
                "REM #hc 線を範囲選択してください", "REM #e", "segchain.exe /r",
                "if %errorlevel% neq 0 pause", ""]).encode("cp932"))
        self.assertEqual(os.listdir(out), ["segchain.bat"])

    def test_demo(self):
        cases = [
            (["--help"], 0, None),
            (["/m1", "-h"], 0, None),
            (["--save", "x"], 2, r"^demo: no option --save \(bash scripts/demo\.sh --help tells "
                                 r"what it takes\)$"),
            (["/m1", "--program", "x"], 2, r"^demo: no option --program "),
        ]
        for words, status, err_pattern in cases:
            with self.subTest(words=words):
                code, out, err = run(["bash", "scripts/demo.sh"] + words)
                self.check_failure_line(code, err, status, err_pattern)
                if status == 0:
                    # The help, from the script itself: nothing set up or built.
                    self.assertTrue(out.startswith("usage: bash scripts/demo.sh [--help] "
                                                   "[SEGCHAIN OPTIONS ...]"), out)
                    self.assertNotIn("building", out)


def main():
    global PROGRAM
    PROGRAM, _, rest = scratch.take_program("tests.tools.test_command_lines")
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
