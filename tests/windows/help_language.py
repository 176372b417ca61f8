"""The Windows program's help in the language of the console, under wine.

Wine takes the Windows code pages from the Unix locale: under
LC_ALL=ja_JP.UTF-8 the OEM code page is 932, and so is the code page of a
console that wine gives the program; under LC_ALL=C they are 437.
Each run asks for the help (/?) in a scratch folder that holds an exchange
file, which must be left as it is, with nothing else made:

- output to a pipe: the program has no console, and the OEM code page
  decides. Under the Japanese locale standard output must be the Japanese
  usage, under C the English one, byte for byte with CR LF line ends, as
  the end-to-end case options/help.case gives them.
- output to a terminal: wine gives the program a console, whose output
  code page decides. Wine's console shows the program's bytes on the
  terminal as it likes (with cursor movements, and not as code page 932),
  so here it is enough that the Japanese usage was chosen under the
  Japanese locale and the English one under C.

Where the system has no ja_JP.UTF-8 locale (bash scripts/setup.sh makes
it) the Japanese runs are skipped, and under CI they fail.

Usage: python3 -m tests.windows.help_language --program EXE --launcher WINE
"""

from __future__ import annotations

import argparse
import locale
import os
import pty
import re
import sys
import tempfile

from tests.support import ci, scratch
from tests.support.names import EXCHANGE
from tests.support.cases import parse_case

# The usage in both languages, as the end-to-end case gives it: English,
# and in code page 932 for a console of that code page.
HELP_CASE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "cases",
                         "options", "help.case")
HOST_CONTENT = b" 0 0 10 0\r\n 10 10 10 0\r\n"
LOCALES = {"japanese": "ja_JP.UTF-8", "english": "C"}


def has_locale(name: str) -> bool:
    saved = locale.setlocale(locale.LC_CTYPE)
    try:
        locale.setlocale(locale.LC_CTYPE, name)
        return True
    except locale.Error:
        return False
    finally:
        locale.setlocale(locale.LC_CTYPE, saved)


def environment(language: str) -> dict[str, str]:
    return dict(os.environ, LC_ALL=LOCALES[language], WINEDEBUG="-all")


def on_a_pipe(command: list[str], language: str) -> scratch.Outcome:
    return scratch.run_scratch(command + ["/?"], {EXCHANGE: HOST_CONTENT}, environment(language))


def on_a_terminal(command: list[str], language: str) -> tuple[scratch.Outcome, str]:
    """Runs with standard output on a terminal; gives the outcome and what
    the terminal was sent, as text, without its cursor movements."""
    master, slave = pty.openpty()
    with tempfile.TemporaryDirectory(prefix="segchain-help-") as folder:
        process = scratch.start(folder, command + ["/?"], {EXCHANGE: HOST_CONTENT},
                                environment(language), stdout=slave)
        os.close(slave)
        sent = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:             # the terminal's last writer is gone
                break
            if not chunk:
                break
            sent += chunk
        os.close(master)
        outcome = scratch.finish(process, folder)
    text = sent.decode("utf-8", "replace")
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\r", "", text)
    return outcome, text


def untouched(outcome: scratch.Outcome) -> list[str]:
    problems = []
    if outcome.status != 0:
        problems.append(f"ended with status {outcome.status}")
    if outcome.stderr:
        problems.append(f"wrote {outcome.stderr!r} on standard error")
    if outcome.files != {EXCHANGE: HOST_CONTENT}:
        problems.append(f"left the files {sorted(outcome.files)}, the exchange file "
                        f"{'as it was' if outcome.files.get(EXCHANGE) == HOST_CONTENT else 'changed'}")
    return problems


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", required=True, help="segchain.exe")
    ap.add_argument("--launcher", required=True, help="wine's loader")
    a = ap.parse_args(argv)
    command = scratch.command(a.program, a.launcher)
    usage = parse_case(HELP_CASE)
    expected = {"japanese": usage.stdout_cp932.replace(b"\n", b"\r\n"),
                "english": usage.stdout.replace(b"\n", b"\r\n")}
    name_and_version = usage.stdout.split(b" - ")[0].decode("ascii") + " - "

    languages = ["english"]
    status = 0
    if has_locale(LOCALES["japanese"]):
        languages.insert(0, "japanese")
    else:
        status = ci.skip("help_language (Japanese)",
                         "the locale ja_JP.UTF-8 is missing (bash scripts/setup.sh makes it)")
    failures = []
    for language in languages:
        outcome = on_a_pipe(command, language)
        problems = untouched(outcome)
        if outcome.stdout != expected[language]:
            problems.append(f"printed {outcome.stdout[:80]!r}..., not the {language} usage")
        failures += [f"on a pipe, {LOCALES[language]}: {p}" for p in problems]

        outcome, shown = on_a_terminal(command, language)
        problems = untouched(outcome)
        chose_english = "route mode: order from the drawing" in shown
        if chose_english != (language == "english") or name_and_version not in shown:
            problems.append(f"showed {shown[:160]!r}..., not the {language} usage")
        failures += [f"on a terminal, {LOCALES[language]}: {p}" for p in problems]

    for failure in failures:
        print(f"FAIL help_language {a.program}: {failure}")
    print(f"help_language {a.program}: {'FAILED' if failures else 'ok'} "
          f"({', '.join(languages)}; on a pipe and on a terminal)")
    return 1 if failures else status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
