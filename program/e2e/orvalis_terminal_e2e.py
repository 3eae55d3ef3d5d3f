#!/usr/bin/env python3
"""The real executable without a screen, as a user starts it from a terminal or a script:

    orvalis_terminal_e2e.py EXECUTABLE --case prompt
    orvalis_terminal_e2e.py EXECUTABLE --case command-line
    orvalis_terminal_e2e.py EXECUTABLE --case no-display

prompt: the first start asks for the end-user agreement on the terminal (a pseudo-terminal that is the
program's controlling terminal, so that Ctrl+C typed there is a real SIGINT).  The end of the input
(Ctrl+D) declines it and ends the start with a failure status after one prompt; Ctrl+C and SIGTERM at
the prompt, and at the main screen, end the program cleanly.

command-line: an unknown option, or one without its argument, is named on standard error and the
program exits with status 2 before it makes its data folder; --help names every option and every
ORVALIS_ variable the program's code reads, and the README documents those variables too.

no-display: started with neither DISPLAY nor WAYLAND_DISPLAY nor SDL_VIDEODRIVER (nor the
XDG_RUNTIME_DIR a desktop session sets), the program says it runs headless and reaches its main screen.
"""

import os
import pty
import re
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

AGREEMENT_PROMPT = "Do you accept the end-user agreement? [Accept/Decline]"
HEADLESS_NOTICE = "No display: running headless (SDL offscreen driver)"
# A sanitizer build saving its settings on a loaded machine.
EXIT_TIMEOUT = 60

# Started by a session leader of its own whose controlling terminal is the pseudo-terminal named by the
# first argument, standard input read from it; then the program itself, in the same process.
ON_TERMINAL = """
import os, sys
os.setsid()
terminal = os.open(sys.argv[1], os.O_RDWR)
os.dup2(terminal, 0)
os.close(terminal)
os.execv(sys.argv[2], sys.argv[2:])
"""

# Every option of the program's option table, and the two it answers itself.
OPTIONS = ("-HideActive", "-personalDir", "-sandbox", "-StartInBG", "-SuppressMessages", "-Language",
           "-mute", "-wndposition", "--help", "--version")


class Terminal:
    """A pseudo-terminal: the program reads its slave end, and what is typed goes to its master end.

    The program's output goes to files, so only the echo of a few typed keys waits at the master."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        self.name = os.ttyname(self.slave)

    def type(self, data):
        os.write(self.master, data)

    def close(self):
        os.close(self.slave)
        os.close(self.master)


def stdout_of(program):
    with open(program.stdout_path, encoding="utf-8", errors="replace") as source:
        return source.read()


def wait_for_output(program, text, read=stdout_of, timeout=e2e.STAGE_TIMEOUT):
    deadline = time.monotonic() + timeout
    while text not in read(program):
        e2e.check(program.running(), f"{program.name} ended (code {program.process.returncode}) before it "
                                     f"wrote {text!r}\nstdout:\n{e2e.tail(stdout_of(program), 20)}\n"
                                     f"stderr:\n{e2e.tail(program.stderr(), 30)}")
        e2e.check(time.monotonic() < deadline, f"no {text!r} from {program.name} within {timeout} s")
        time.sleep(0.05)


def start_on_terminal(executable, root, name, terminal):
    return e2e.Program(executable, root, name, environment=e2e.HEADLESS,
                       prefix=(sys.executable, "-c", ON_TERMINAL, terminal.name))


def case_prompt(executable):
    # (what, settings, when it is done, keys typed or a signal sent, the exit code)
    cases = (
        ("Ctrl+D at the prompt", e2e.first_start_settings(), "prompt", b"\x04", 1),
        ("Ctrl+C at the prompt", e2e.first_start_settings(), "prompt", b"\x03", 0),
        ("SIGTERM at the prompt", e2e.first_start_settings(), "prompt", signal.SIGTERM, 0),
        ("Ctrl+C at the main screen", e2e.accepted_settings(), "ready", b"\x03", 0),
        # Standard input no terminal: the agreement waits on the screen nobody sees.
        ("SIGTERM while the agreement waits unseen", e2e.first_start_settings(), "unseen", signal.SIGTERM, 0),
    )
    for what, settings, moment, action, expected in cases:
        print(f"-- {what}")
        root = e2e.make_root(settings)
        terminal = Terminal()
        name = re.sub(r"\W+", "-", what).strip("-")
        if moment == "unseen":
            program = e2e.Program(executable, root, name, environment=e2e.HEADLESS)
        else:
            program = start_on_terminal(executable, root, name, terminal)
        try:
            log = e2e.Log(root)
            if moment == "prompt":
                wait_for_output(program, AGREEMENT_PROMPT)
            elif moment == "unseen":
                wait_for_output(program, "waiting for the end-user agreement", read=e2e.Program.stderr)
            else:
                print(log.wait_for_stage(e2e.STAGE_READY, program))
            if isinstance(action, bytes):
                terminal.type(action)
            else:
                program.process.send_signal(action)
            code = program.wait_exit(EXIT_TIMEOUT)
            e2e.check(code == expected, f"{what}: exit code {code}, not {expected}\n"
                                        f"stderr:\n{e2e.tail(program.stderr(), 30)}")
            program.check_no_leak()
            prompts = stdout_of(program).count(AGREEMENT_PROMPT)
            e2e.check(prompts == (1 if moment == "prompt" else 0),
                      f"{what}: the agreement was asked {prompts} times")
            if moment != "ready":
                e2e.check(e2e.stored_value(root, "ShowLicense") != "0", f"{what}: the agreement counts as accepted")
            if expected != 0:
                e2e.check("not accepted" in program.stderr(),
                          f"{what}: standard error does not say why the start ended:\n{program.stderr()}")
        finally:
            program.stop()
            terminal.close()
        shutil.rmtree(root, ignore_errors=True)


def variables_read():
    """The ORVALIS_ variables named in the program's own code (tests, test helpers, tools and benchmarks
    aside)."""
    found = set()
    areas = [name for name in os.listdir(REPO) if name not in ("tools", "bench", "scripts", "cmake")
             and not name.startswith((".", "build")) and os.path.isdir(os.path.join(REPO, name))]
    for area in areas:
        for folder, folders, names in os.walk(os.path.join(REPO, area)):
            folders[:] = [f for f in folders if f not in ("testing", "testdata", "e2e")]
            for name in names:
                if not name.endswith((".cpp", ".h")) or name.endswith(("_test.cpp", "_fuzz.cpp")):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as source:
                    found.update(re.findall(r'"(ORVALIS_[A-Z_]+)"', source.read()))
    return found


def case_command_line(executable):
    # (arguments, what standard error must name)
    refused = (
        (["--bogus"], "--bogus"),
        (["-sandbox", "-nosuch", "map.ym7"], "-nosuch"),
        (["-Language"], "-Language"),
    )
    for arguments, named in refused:
        print(f"-- {' '.join(arguments)}")
        root = e2e.make_root(e2e.accepted_settings())
        program = e2e.Program(executable, root, "refused", arguments=arguments, environment=e2e.HEADLESS)
        try:
            code = program.wait_exit(EXIT_TIMEOUT)
            e2e.check(code == 2, f"{arguments}: exit code {code}, not 2\n{e2e.tail(program.stderr(), 20)}")
            e2e.check(named.lower() in program.stderr().lower(),
                      f"{arguments}: standard error does not name {named}:\n{program.stderr()}")
            e2e.check(not os.path.exists(os.path.join(root, "Program")),
                      f"{arguments}: the refused start made the program's folder")
        finally:
            program.stop()
        shutil.rmtree(root, ignore_errors=True)

    root = e2e.make_root({})
    program = e2e.Program(executable, root, "help", arguments=["--help"], environment=e2e.HEADLESS)
    try:
        e2e.check(program.wait_exit(EXIT_TIMEOUT) == 0, "--help failed")
        help_text = stdout_of(program)
    finally:
        program.stop()
    shutil.rmtree(root, ignore_errors=True)
    variables = variables_read()
    e2e.check({"ORVALIS_ROOT", "ORVALIS_GPS", "ORVALIS_DEVELOPER"} <= variables,
              f"the scan of the code found only {sorted(variables)}")
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as source:
        readme = source.read()
    for name in OPTIONS + tuple(sorted(variables)) + ("SDL_VIDEODRIVER",):
        e2e.check(re.search(r"(^|[\s,])" + re.escape(name) + r"\b", help_text, re.MULTILINE),
                  f"--help does not name {name}:\n{help_text}")
    for name in sorted(variables):
        e2e.check(name in readme, f"the README does not document {name}")


def case_no_display(executable):
    root = e2e.make_root(e2e.accepted_settings())
    environment = {"SDL_VIDEODRIVER": None, "DISPLAY": None, "WAYLAND_DISPLAY": None, "XDG_RUNTIME_DIR": None}
    program = e2e.Program(executable, root, "no-display", environment=environment)
    try:
        log = e2e.Log(root)
        print(log.wait_for_stage(e2e.STAGE_READY, program))
        e2e.check(HEADLESS_NOTICE in stdout_of(program), f"no notice on standard output:\n{stdout_of(program)}")
        e2e.end_by_sigterm(program, "the run", EXIT_TIMEOUT)
        e2e.check("XDG_RUNTIME_DIR" not in program.stderr(),
                  f"a desktop driver was tried:\n{e2e.tail(program.stderr(), 30)}")
        program.check_no_leak()
    finally:
        program.stop()
    shutil.rmtree(root, ignore_errors=True)


CASES = {"prompt": case_prompt, "command-line": case_command_line, "no-display": case_no_display}


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, CASES, shots=False, needs_display=False))
